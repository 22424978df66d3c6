// The main window: a small stay-on-top panel that takes files dropped onto it
// and, once, the files named on the command line, and converts them one by one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/core/application.h"
#include "app/core/dispatch.h"
#include "app/core/toolkit.h"
#include "app/platform/system.h"

namespace vormflip {

class TForm1 {
 public:
  // Built from its stored settings; the first window made, so the
  // application's main window. `arguments` are converted when it is first
  // shown; every file is converted with `settings`.
  TForm1(TApplication& application, std::vector<std::string> arguments,
         const TSystemSettings& settings);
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
  // Takes the paths of one drop; they are converted in order, after the
  // files of the drops before it, each in the background while the windows
  // keep answering. An error outside the stream family shows the error box
  // and skips the rest of its own drop only.
  void FormDropFiles(const std::vector<std::string>& paths);

  // One path through the dispatch; the application comes to the front and
  // the outcome goes to the log window. An error outside the stream family
  // leaves at once, without either.
  void ConvertFile(const std::string& path);

  TWindow& Window() { return *window_; }

 private:
  struct TPendingFile {
    std::string path;
    std::uint64_t drop;  // which drop it came with
  };

  // Starts the next pending file unless one is being converted.
  void ConvertPending();
  // The outcome of one file: the reason kept, the application to the front,
  // the line in the log.
  void Report(const std::string& path, const TOutcome& outcome);

  TApplication& application_;
  std::vector<std::string> arguments_;
  const TSystemSettings settings_;
  std::unique_ptr<TWindow> window_;
  std::deque<TPendingFile> pending_;
  std::uint64_t drops_ = 0;  // drops taken so far
  bool converting_ = false;  // a file is in the background
  bool starting_ = false;    // ConvertPending is running
};

}  // namespace vormflip
