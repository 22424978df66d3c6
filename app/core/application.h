// The application object of the desktop utility: its title, the toolkit it
// runs on, the boundary at which every event handler runs, and the error box
// with the stay-on-top rules that go with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/toolkit.h"

namespace vormflip {

class TReportForm;

class TApplication {
 public:
  TApplication(TToolkit& toolkit, std::string title)
      : toolkit_(toolkit), title_(std::move(title)) {}
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  TToolkit& Toolkit() const { return toolkit_; }
  // The text of the task-bar entry and the caption of the error box.
  const std::string& Title() const { return title_; }

  // The log window, which the dispatch of every file reports to; set when it
  // is created.
  TReportForm* ReportForm = nullptr;

  // A stay-on-top window of the application, for the rules below. The
  // window must outlive the application object's use of it.
  void AddStayOnTopWindow(TWindow& window) { stay_on_top_.push_back(&window); }

  // The handler as it runs at a boundary: any error that escapes it is shown
  // in the error box and goes no further, so the application carries on.
  std::function<void()> AtBoundary(std::function<void()> handler);
  // Runs a handler at a boundary; whether it ran to its end.
  bool RunHandler(const std::function<void()>& handler);

  // Shows the error box for a message: captioned with the title, its text
  // by ErrorBoxText. While it is open the stay-on-top windows give up their
  // place, so that none of them covers it; they take it back afterwards.
  void ShowErrorBox(std::string_view message);

 private:
  TToolkit& toolkit_;
  std::string title_;
  std::vector<TWindow*> stay_on_top_;
};

}  // namespace vormflip
