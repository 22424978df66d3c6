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

TQtToolkit::TQtToolkit() : presenter_(ShowMessageBox) {
  // Heard through context_, so that a toolkit gone hears no more.
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &context_,
                   [this](QWindow* window) {
                     if (window == nullptr)
                       return;  // the application went inactive: keep the last one
                     for (QWidget* widget : QApplication::topLevelWidgets()) {
                       if (widget->windowHandle() == window) last_active_ = widget;
                     }
                   });
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &context_,
                   [this](Qt::ApplicationState state) {
                     if (activation_handler_) activation_handler_(state == Qt::ApplicationActive);
                   });
}

TQtToolkit::~TQtToolkit() {
  for (QThread* worker : workers_) {
    worker->wait();
    delete worker;
  }
}

std::unique_ptr<TWindow> TQtToolkit::CreateForm(const TStoredObject& form,
                                                const TPublished& published,
                                                TWindowHandlers handlers) {
  const bool main = !main_made_;
  main_made_ = true;
  auto window = std::make_unique<TQtWindow>(main, std::move(handlers));
  window->setObjectName(LocalText(form.name));
  TQtFormPort port(*window, published);
  const TFormSettings settings = BuildForm(form, published, port);
  window->on_show = settings.on_show;
  if (main) {
    main_window_ = window.get();
  } else if (main_window_ != nullptr) {
    // The other windows belong to the main one: transient for it and kept
    // out of the task bar, so that the application has one entry there.
    // After the settings, which make the window system's window anew.
    window->BelongTo(*main_window_);
  }
  return window;
}

void TQtToolkit::ShowErrorBox(const std::string& caption, const std::string& text) {
  presenter_(LocalText(caption), LocalText(text));
}

void TQtToolkit::BringApplicationToFront() {
  QWidget* window = last_active_;
  if (window == nullptr || !window->isVisible() || !window->isEnabled()) return;
  window->raise();
  window->activateWindow();
}

void TQtToolkit::RunInBackground(std::function<void()> work, std::function<void()> done) {
  QThread* worker = QThread::create(std::move(work));
  workers_.push_back(worker);
  QObject::connect(worker, &QThread::finished, &context_, [this, worker, done = std::move(done)] {
    worker->wait();
    std::erase(workers_, worker);
    delete worker;
    done();
  });
  worker->start();
}

int TQtToolkit::Run() { return QApplication::exec(); }

void TQtToolkit::AbandonBackgroundWork() {
  for (QThread* worker : workers_) QObject::disconnect(worker, nullptr, &context_, nullptr);
  workers_.clear();
}

void TQtToolkit::SetActivationHandler(std::function<void(bool active)> handler) {
  activation_handler_ = std::move(handler);
}

TQtToolkit::ErrorBoxPresenter TQtToolkit::SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
  return std::exchange(presenter_, std::move(presenter));
}

}  // namespace vormflip
