// The result log window: one coloured line for every file the program has
// finished, the only record of what it did.
#pragma once

#include <memory>
#include <string>

#include "app/core/application.h"
#include "app/core/toolkit.h"

namespace vormflip {

class TReportForm {
 public:
  // Built hidden from its stored settings, with an empty log; becomes the
  // application's log window.
  explicit TReportForm(TApplication& application);
  TReportForm(const TReportForm&) = delete;
  TReportForm& operator=(const TReportForm&) = delete;

  TRichEdit* Editor = nullptr;
  TButton* ClearBtn = nullptr;
  TButton* CloseBtn = nullptr;

  // Shows the window when it is hidden, then inserts the line of one file at
  // the caret, over the selection if there is one: "PATH: " in the default
  // colour, then the success text in green or the failure text with "niet"
  // and the reason in red, then the line break in the colour set last.
  void ReportResult(const std::string& path, bool success, const std::string& reason);

  // Empties the log; the caret goes to the start and the window stays.
  void ClearBtnClick();
  // Hides the window, which keeps its text, caret and selection.
  void CloseBtnClick();

  TWindow& Window() { return *window_; }

 private:
  std::unique_ptr<TWindow> window_;
};

}  // namespace vormflip
