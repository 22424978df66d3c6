// The main window: a small stay-on-top panel that takes files dropped onto it
// and, once, the files named on the command line, and converts them one by one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/application.h"
#include "app/core/toolkit.h"

namespace vormflip {

class TForm1 {
 public:
  // Built from its stored settings; the first window made, so the
  // application's main window. `arguments` are converted when it is first shown.
  TForm1(TApplication& application, std::vector<std::string> arguments);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;

  // The failure reason of the file converted last; empty after a success.
  std::string ErrorText;

  // Puts the window at 15, 15 once its stored settings are loaded.
  void FormCreate();
  // Before the window is first drawn: takes drops from now on, lays out the
  // labels, sets their captions and converts the command-line files in order.
  void FormShow();
  // Converts the paths of one drop, in order.
  void FormDropFiles(const std::vector<std::string>& paths);

  // One path through the dispatch; the application comes to the front and
  // the outcome goes to the log window. An error outside the stream family
  // leaves at once, without either.
  void ConvertFile(const std::string& path);

  TWindow& Window() { return *window_; }

 private:
  TApplication& application_;
  std::vector<std::string> arguments_;
  std::unique_ptr<TWindow> window_;
};

}  // namespace vormflip
