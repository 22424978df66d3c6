// The Qt port of the toolkit interface: windows from stored forms, the error
// box, bringing the application to the front, and Qt's event loop. The
// QApplication must exist before it and outlive it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/core/toolkit.h"

namespace vormflip {

class TQtWindow;

class TQtToolkit : public TToolkit {
 public:
  // Puts up the error box and returns when it is dismissed.
  using ErrorBoxPresenter = std::function<void(const QString& caption, const QString& text)>;

  TQtToolkit();
  // Waits for background work still running; its `done` is then dropped.
  ~TQtToolkit() override;
  TQtToolkit(const TQtToolkit&) = delete;
  TQtToolkit& operator=(const TQtToolkit&) = delete;

  std::unique_ptr<TWindow> CreateForm(const TStoredObject& form, const TPublished& published,
                                      TWindowHandlers handlers) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void BringApplicationToFront() override;
  // `work` on a thread of its own; `done` from the event loop once it ends.
  void RunInBackground(std::function<void()> work, std::function<void()> done) override;
  int Run() override;
  // The threads of the work under way are left running, never waited for
  // nor deleted: the end of the process ends them.
  void AbandonBackgroundWork() override;
  // From QGuiApplication::applicationStateChanged: active is Qt's
  // ApplicationActive; inactive, hidden (minimised) and suspended are not.
  void SetActivationHandler(std::function<void(bool active)> handler) override;

  // Replaces the presenter of the error box and returns the one before it.
  // The default shows a modal critical message box with one OK button, owned
  // by the application rather than by a window; tests record the box instead.
  ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

 private:
  bool main_made_ = false;
  QPointer<TQtWindow> main_window_;  // the first window made, while it lives
  QPointer<QWidget> last_active_;    // the top-level widget whose window had the focus last
  ErrorBoxPresenter presenter_;
  // Receives what the application tells (the focus, its state) and the ends
  // of background work while the toolkit lives.
  QObject context_;
  std::vector<QThread*> workers_;
  std::function<void(bool active)> activation_handler_;
};

}  // namespace vormflip
