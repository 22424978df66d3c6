#include "app/errorbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>
#include <new>
#include <utility>

#include "formfile/errors.h"

namespace vormflip {

namespace {

void ShowMessageBox(const QString& caption, const QString& text) {
  // No parent: the box belongs to the application, and exec() makes it modal
  // for all of its windows. It takes the top band itself, so that the
  // stay-on-top windows cannot cover it.
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

ErrorBoxPresenter& Presenter() {
  static ErrorBoxPresenter presenter = ShowMessageBox;
  return presenter;
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
  return std::exchange(Presenter(), std::move(presenter));
}

void ShowErrorBox(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  Presenter()(QCoreApplication::applicationName(),
              QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

bool RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const formfile::Exception& error) {
    ShowErrorBox(error.Message());
  } catch (const std::bad_alloc&) {
    ShowErrorBox(formfile::messages::kOutOfMemory);
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
  return false;
}

}  // namespace vormflip
