#include "app/qt/qtwindow.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QShowEvent>
#include <QUrl>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace vormflip {

std::vector<std::string> DroppedPaths(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    // Deliberately not cut to 259 characters as a fixed 260-byte buffer would
    // cut it: a cut path could name another file.
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

TQtWindow::TQtWindow(bool main, TWindowHandlers handlers)
    : main_(main), handlers_(std::move(handlers)) {
  // Closing a window that is not the main one only hides it.
  setAttribute(Qt::WA_QuitOnClose, main);
}

void TQtWindow::Show() {
  show();
  raise();
  activateWindow();
}

void TQtWindow::ShowMaximized() { showMaximized(); }

// Only the task-bar entry shows. Qt sends the show event of a window shown
// minimised at once, so OnShow runs here and not at the first restore.
void TQtWindow::ShowMinimized() { showMinimized(); }

void TQtWindow::SetStayOnTop(bool on_top) {
  on_top_ = on_top;
  PlaceInTopBand();
}

void TQtWindow::PlaceInTopBand() {
  if (!on_top_ || !isVisible() || windowHandle() == nullptr || !windowHandle()->isExposed()) return;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == *on_top_) return;
  const Qt::WindowFlags flags = windowFlags() ^ Qt::WindowStaysOnTopHint;
  // Changed on the window system's window as it stands: setWindowFlags
  // would hide the window and make it anew, without what the window
  // manager was told about it.
  overrideWindowFlags(flags);
  windowHandle()->setFlags(flags);
  DeclareTransientForOwner();
}

bool TQtWindow::InTopBand() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void TQtWindow::BelongTo(TQtWindow& main) {
  // Native windows now, so that the relation stands before the first show.
  main.winId();
  winId();
  windowHandle()->setTransientParent(main.windowHandle());
  owner_ = &main;
}

namespace {

// The X connection of the application and one of its atoms; nothing off X11.
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return result;
}

}  // namespace

void TQtWindow::DeclareOwnerToX11() {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || windowHandle() == nullptr) return;
  DeclareTransientForOwner();
  const auto window = static_cast<xcb_window_t>(winId());
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state != XCB_ATOM_NONE && skip != XCB_ATOM_NONE) {
    // Added to the states of the unmapped window, which Qt keeps when it adds
    // its own as the window is mapped; the window manager drops them all when
    // the window is hidden, so this is done before every show.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1,
                        &skip);
  }
  xcb_flush(connection);
}

void TQtWindow::DeclareTransientForOwner() {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr || windowHandle() == nullptr || owner_ == nullptr) return;
  const auto window = static_cast<xcb_window_t>(winId());
  const auto owner = static_cast<xcb_window_t>(owner_->winId());
  // Only while the window is in the topmost band: a window manager keeps a
  // transient window in its owner's layer (openbox does), so that, out of
  // the band, it would still lie above the windows of other applications
  // with the main window. Qt clears WM_TRANSIENT_FOR of a plain window as it
  // maps it, and when its flags change; window managers follow a change of
  // it on a mapped window, so it is set or taken away once Qt is done.
  const bool transient = InTopBand();
  QMetaObject::invokeMethod(
      this,
      [connection, window, owner, transient] {
        if (transient) {
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                              XCB_ATOM_WINDOW, 32, 1, &owner);
        } else {
          xcb_delete_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
        }
        xcb_flush(connection);
      },
      Qt::QueuedConnection);
}

void TQtWindow::AlignControls() {
  int top = 0;
  for (QWidget* control : top_aligned) {
    control->setGeometry(0, top, width(), control->height());
    top += control->height();
  }
}

bool TQtWindow::eventFilter(QObject* watched, QEvent* event) {
  // Once the window is on screen, from the event loop: the window system
  // window is not changed while it tells of its exposure.
  if (watched == windowHandle() && event->type() == QEvent::Expose && on_top_)
    QMetaObject::invokeMethod(
        this, [this] { PlaceInTopBand(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void TQtWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once; installing again only moves the filter to the front.
  if (windowHandle() != nullptr) windowHandle()->installEventFilter(this);
  if (owner_ != nullptr && !event->spontaneous()) DeclareOwnerToX11();
  if (on_show && !event->spontaneous()) on_show();
}

void TQtWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls();
}

void TQtWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(*event->mimeData()).empty()) event->acceptProposedAction();
}

void TQtWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = DroppedPaths(*event->mimeData());
  // The files come from the drag source only now; when they do not (a source
  // that is slow to answer, or gone), the drop is refused, so that the source
  // does not take it for done.
  if (paths.empty()) {
    event->ignore();
    return;
  }
  // The drop is answered first and its files converted from the event loop,
  // so that the drag source is not kept waiting by the conversions or by an
  // error box.
  QMetaObject::invokeMethod(
      this,
      [this, paths = std::move(paths)] {
        if (handlers_.drop_files) handlers_.drop_files(paths);
      },
      Qt::QueuedConnection);
  event->acceptProposedAction();
}

void TQtWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (main_) QCoreApplication::quit();
}

}  // namespace vormflip
