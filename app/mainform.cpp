/*
 * Sends files named at start-up or dropped onto the window through dispatch_, one path after
 * another, with each outcome handed to the report form. The constructor loads the stored form,
 * which fills the label pointers FormShow relies on. Dropped paths are queued by dropEvent and
 * converted later from the event loop.
 */
#include "app/mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QUrl>
#include <array>
#include <utility>

#include "app/errorbox.h"
#include "app/platform.h"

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

// The callback holds report_form by reference, so that form must outlive this window. ErrorText
// refers into dispatch_, which is declared earlier and therefore already constructed.
TForm1::TForm1(TReportForm& report_form, std::vector<std::string> arguments, QWidget* parent)
    : TForm(parent),
      arguments_(std::move(arguments)),
      dispatch_(
          [&report_form](const std::string& path, bool success, const std::string& reason) {
            report_form.ReportResult(path, success, reason);
          },
          BringApplicationToFront),
      ErrorText(dispatch_.ErrorText) {
  TPublished published("TForm1");
  published.Field("Label1", Label1);
  published.Field("Label2", Label2);
  published.Field("Label3", Label3);
  published.Field("Label4", Label4);
  published.Method("FormCreate", [this] { FormCreate(); });
  published.Method("FormShow", [this] { FormShow(); });
  // Everything has to be published before this call, which fills the labels through the references
  // registered above.
  LoadForm(FormResource("mainform"), published);
}

void TForm1::FormCreate() { move(15, 15); }

void TForm1::FormShow() {
  setAcceptDrops(true);
  // Leaves 2 pixels free on both sides: in a window 200 wide, a label becomes 196 wide and starts
  // at 2.
  const std::array labels = {Label1, Label2, Label3, Label4};
  // The client width is read anew for each label.
  for (QLabel* label : labels) label->resize(width() - 4, label->height());
  for (QLabel* label : labels) label->move(2, label->y());
  Label1->setText(QStringLiteral("Pleur en sleur hier"));
  Label2->setText(QStringLiteral("Delphi 3 Form bestanden"));
  Label3->setText(QStringLiteral("voor conversie"));
  Label4->setText(QStringLiteral("DFM naar TXT en vice versa"));
  for (const std::string& argument : arguments_) ConvertFile(argument);
}

void TForm1::FormDropFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) ConvertFile(path);
}

void TForm1::ConvertFile(const std::string& path) { dispatch_.ConvertFile(path); }

bool TForm1::ConvertToText(const std::string& path) { return dispatch_.ConvertToText(path); }

bool TForm1::ConvertToDfm(const std::string& path) { return dispatch_.ConvertToDfm(path); }

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(*event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  PostDroppedFiles(DroppedPaths(*event->mimeData()));
  event->acceptProposedAction();
}

void TForm1::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Quits without waiting for other windows, such as the log window, to be closed.
  QCoreApplication::quit();
}

void TForm1::PostDroppedFiles(std::vector<std::string> paths) {
  // The closure owns the paths, since the drop's data may be gone when it runs. With the window as
  // context object, Qt discards the call if the window is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)] { RunHandler([&] { FormDropFiles(paths); }); },
      Qt::QueuedConnection);
}

}  // namespace vormflip
