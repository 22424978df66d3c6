// The Qt port of the toolkit interface: windows from stored forms, the error
// box, bringing the application to the front, and Qt's event loop. The
// QApplication must exist before it and outlive it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/core/toolkit.h"

namespace vormflip {

class QtToolkit : public TToolkit {
 public:
  // Puts up the error box and returns when it is dismissed.
  using ErrorBoxPresenter = std::function<void(const QString& caption, const QString& text)>;

  QtToolkit();
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  std::unique_ptr<TWindow> CreateForm(const TStoredObject& form, const TPublished& published,
                                      TWindowHandlers handlers) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void BringApplicationToFront() override;
  int Run() override;
  // From QGuiApplication::applicationStateChanged: active is Qt's
  // ApplicationActive; inactive, hidden (minimised) and suspended are not.
  void SetActivationHandler(std::function<void(bool active)> handler) override;

  // Replaces the presenter of the error box and returns the one before it.
  // The default shows a modal critical message box with one OK button, owned
  // by the application rather than by a window; tests record the box instead.
  ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

 private:
  bool main_made_ = false;
  QPointer<QWidget> last_active_;  // the top-level widget whose window had the focus last
  ErrorBoxPresenter presenter_;
  std::function<void(bool active)> activation_handler_;
};

}  // namespace vormflip
