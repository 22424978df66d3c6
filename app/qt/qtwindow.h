// A top-level window of the Qt port, made from stored settings: shows, hides,
// takes drops and keeps its top-aligned controls at the full client width.
#pragma once

#include <QMimeData>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/toolkit.h"

namespace vormflip {

// The paths of a drop, in the order the drag source lists them, as bytes: the
// local files among its URLs. A path is taken whole, whatever its length.
std::vector<std::string> DroppedPaths(const QMimeData& data);

class TQtWindow : public QWidget, public TWindow {
  Q_OBJECT

 public:
  // `main`: closing this window ends the application; any other only hides.
  TQtWindow(bool main, TWindowHandlers handlers);

  bool Visible() const override { return isVisible(); }
  void Show() override;
  void ShowMaximized() override;
  void ShowMinimized() override;
  void Close() override { close(); }
  TBounds ClientArea() const override { return {0, 0, width(), height()}; }
  void MoveTo(int left, int top) override { move(left, top); }
  void AcceptDrops() override { setAcceptDrops(true); }
  // Joins or leaves the topmost band while the window is on screen. A window
  // that is not yet (shown, but not mapped by the window system) or no longer
  // keeps its place until it is: Qt makes the window system window of a
  // window not yet mapped anew when its flags change, without what the
  // window manager was told about it.
  void SetStayOnTop(bool on_top) override;

  // Makes this window belong to the main window for the window manager:
  // transient for it while in the topmost band, and out of the task bar.
  void BelongTo(TQtWindow& main);

  // Set by the form builder.
  std::function<void()> on_show;
  std::vector<QWidget*> top_aligned;
  void AlignControls();

 protected:
  // OnShow runs when the window is shown by the program, before it is drawn;
  // not when the window system shows it again after a minimise.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Hears when the window system window comes on screen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tells an X11 window manager what BelongTo asks: WM_TRANSIENT_FOR the
  // main window (which Qt sets only for dialogs and tool windows) and
  // _NET_WM_STATE_SKIP_TASKBAR. Elsewhere the transient parent says it.
  void DeclareOwnerToX11();
  // WM_TRANSIENT_FOR alone, again after a change of the window's flags; it
  // holds only while the window is in the topmost band.
  void DeclareTransientForOwner();
  bool InTopBand() const;

  // Puts the window in or out of the topmost band as asked last, when it is
  // on screen and not there yet.
  void PlaceInTopBand();

  bool main_;
  std::optional<bool> on_top_;  // asked by SetStayOnTop, last
  TQtWindow* owner_ = nullptr;  // the main window this one belongs to
  TWindowHandlers handlers_;
};

}  // namespace vormflip
