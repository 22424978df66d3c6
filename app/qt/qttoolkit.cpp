#include "app/qt/qttoolkit.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <utility>

#include "app/core/formbuilder.h"
#include "app/qt/qtcontrols.h"
#include "app/qt/qtformport.h"
#include "app/qt/qtwindow.h"

namespace vormflip {

namespace {

void ShowMessageBox(const QString& caption, const QString& text) {
  // No parent: the box belongs to the application, and exec() makes it modal
  // for all of its windows.
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

QtToolkit::QtToolkit() : presenter_(ShowMessageBox) {
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qApp, [this](QWindow* window) {
    if (window == nullptr) return;  // the application went inactive: keep the last one
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() == window) last_active_ = widget;
    }
  });
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qApp,
                   [this](Qt::ApplicationState state) {
                     if (activation_handler_) activation_handler_(state == Qt::ApplicationActive);
                   });
}

std::unique_ptr<TWindow> QtToolkit::CreateForm(const TStoredObject& form,
                                               const TPublished& published,
                                               TWindowHandlers handlers) {
  auto window = std::make_unique<QtWindow>(!main_made_, std::move(handlers));
  main_made_ = true;
  window->setObjectName(LocalText(form.name));
  QtFormPort port(*window, published);
  const TFormSettings settings = BuildForm(form, published, port);
  window->on_show = settings.on_show;
  return window;
}

void QtToolkit::ShowErrorBox(const std::string& caption, const std::string& text) {
  presenter_(LocalText(caption), LocalText(text));
}

void QtToolkit::BringApplicationToFront() {
  QWidget* window = last_active_;
  if (window == nullptr || !window->isVisible() || !window->isEnabled()) return;
  window->raise();
  window->activateWindow();
}

int QtToolkit::Run() { return QApplication::exec(); }

void QtToolkit::SetActivationHandler(std::function<void(bool active)> handler) {
  activation_handler_ = std::move(handler);
}

QtToolkit::ErrorBoxPresenter QtToolkit::SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
  return std::exchange(presenter_, std::move(presenter));
}

}  // namespace vormflip
