// The main window: a small stay-on-top panel that takes files dropped onto it
// and, once, the files named on the command line, and converts them one by one.
#pragma once

#include <QLabel>
#include <QMimeData>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/formloader.h"
#include "app/ureport.h"

namespace vormflip {

// The paths of a drop, in the order the drag source lists them, as bytes: the
// local files among its URLs. A path is taken whole, whatever its length.
std::vector<std::string> DroppedPaths(const QMimeData& data);

class TForm1 : public TForm {
  Q_OBJECT

 public:
  // Built from the stored settings; the outcome of every file goes to the log
  // window, and `arguments` are converted when the window is first shown.
  TForm1(TReportForm& report_form, std::vector<std::string> arguments, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;

 private:
  std::vector<std::string> arguments_;
  TConversionDispatch dispatch_;

 public:
  // The failure reason of the file being converted (the dispatch's own).
  std::string& ErrorText;

  // Puts the window at 15, 15 once its stored settings are loaded.
  void FormCreate();
  // Before the window is first drawn: takes drops from now on, lays out the
  // labels, sets their captions and converts the command-line files in order.
  void FormShow();
  // Converts the paths of one drop, in order.
  void FormDropFiles(const std::vector<std::string>& paths);

  // One path through the dispatch, its outcome to the log window.
  void ConvertFile(const std::string& path);
  bool ConvertToText(const std::string& path);
  bool ConvertToDfm(const std::string& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs FormDropFiles from the event loop, once the drop has been answered,
  // so that the drag source is not kept waiting by the conversions or by an
  // error box.
  void PostDroppedFiles(std::vector<std::string> paths);
};

}  // namespace vormflip
