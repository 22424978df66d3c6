// The application object of the desktop utility: its title, the toolkit it
// runs on, the boundary at which every event handler runs, the error box, and
// the stay-on-top rules of its windows.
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
  // Hears from the toolkit whether the application is active, for the
  // stay-on-top rules.
  TApplication(TToolkit& toolkit, std::string title);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  TToolkit& Toolkit() const { return toolkit_; }
  // The text of the task-bar entry and the caption of the error box.
  const std::string& Title() const { return title_; }

  // The log window, which the dispatch of every file reports to; set when it
  // is created.
  TReportForm* ReportForm = nullptr;

  // A stay-on-top window of the application, in the topmost band now; the
  // first one added is the main window. The rules: while the error box is
  // open none of them keeps its place in the band, so that none covers the
  // box; otherwise the main window always does, and the others only while the
  // application is active (not while another application is, nor while it is
  // minimised), so that they do not cover the windows of the one the user
  // went on to. The window must outlive the application object's use of it.
  void AddStayOnTopWindow(TWindow& window) { stay_on_top_.push_back({&window, true}); }

  // The application became active or inactive (or minimised).
  void ApplicationActivated(bool active);

  // The handler as it runs at a boundary: any error that escapes it is shown
  // in the error box and goes no further, so the application carries on.
  std::function<void()> AtBoundary(std::function<void()> handler);
  // Runs a handler at a boundary; whether it ran to its end.
  bool RunHandler(const std::function<void()>& handler);

  // Shows the error box for a message: captioned with the title, its text
  // by ErrorBoxText. The stay-on-top windows give up their place while it is
  // open and take it back afterwards, as the rules above say.
  void ShowErrorBox(std::string_view message);

 private:
  struct TStayOnTop {
    TWindow* window;
    bool on_top;
  };

  // Puts every stay-on-top window in or out of the topmost band as the rules
  // say, telling only those that change.
  void PlaceStayOnTopWindows();

  TToolkit& toolkit_;
  std::string title_;
  std::vector<TStayOnTop> stay_on_top_;
  bool active_ = true;  // started by the user, so in front
  int open_boxes_ = 0;
};

}  // namespace vormflip
