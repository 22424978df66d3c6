#include "app/qt/qtwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QShowEvent>
#include <QUrl>
#include <QWindow>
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

QtWindow::QtWindow(bool main, TWindowHandlers handlers)
    : main_(main), handlers_(std::move(handlers)) {
  // Closing a window that is not the main one only hides it.
  setAttribute(Qt::WA_QuitOnClose, main);
}

void QtWindow::Show() {
  show();
  raise();
  activateWindow();
}

void QtWindow::ShowMaximized() { showMaximized(); }

// Only the task-bar entry shows. Qt sends the show event of a window shown
// minimised at once, so OnShow runs here and not at the first restore.
void QtWindow::ShowMinimized() { showMinimized(); }

void QtWindow::SetStayOnTop(bool on_top) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on_top) return;
  const Qt::WindowFlags flags = windowFlags() ^ Qt::WindowStaysOnTopHint;
  if (windowHandle() == nullptr) {
    setWindowFlags(flags);
  } else {
    // Changed on the window system's window as it stands: setWindowFlags
    // would hide a visible window and make it anew.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
  }
}

void QtWindow::AlignControls() {
  int top = 0;
  for (QWidget* control : top_aligned) {
    control->setGeometry(0, top, width(), control->height());
    top += control->height();
  }
}

void QtWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (on_show && !event->spontaneous()) on_show();
}

void QtWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls();
}

void QtWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(*event->mimeData()).empty()) event->acceptProposedAction();
}

void QtWindow::dropEvent(QDropEvent* event) {
  // The drop is answered first and its files converted from the event loop,
  // so that the drag source is not kept waiting by the conversions or by an
  // error box.
  QMetaObject::invokeMethod(
      this,
      [this, paths = DroppedPaths(*event->mimeData())] {
        if (handlers_.drop_files) handlers_.drop_files(paths);
      },
      Qt::QueuedConnection);
  event->acceptProposedAction();
}

void QtWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (main_) QCoreApplication::quit();
}

}  // namespace vormflip
