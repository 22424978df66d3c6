// What the program's arguments ask for: the desktop utility with the files to
// convert at start, or one of the command-line modes.
#pragma once

#include <string>
#include <vector>

#include "formfile/options.h"

namespace vormflip {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The most files -j converts at once.
inline constexpr int kMaxJobs = 256;

struct TCommandLine {
  enum class Mode { Desktop, Batch, ToText, ToDfm, TextConv, Help, Version, Usage };
  Mode mode = Mode::Desktop;
  std::vector<std::string> paths;  // the files, exactly as given
  int jobs = 1;                    // --batch: files converted at once (-j N)
  // --encoding: the tags text to binary writes (--batch, --to-dfm).
  formfile::Encoding encoding = formfile::Encoding::Classic;
  // --exact-numbers: floats without loss, both ways (--batch, --to-text,
  // --to-dfm, --textconv).
  bool exact_numbers = false;
  std::string problem;  // for Usage: what is wrong
};

// Reads the arguments after the program name. Options come first; "--" ends
// them, and so does the first argument that does not start with "-" (a lone
// "-" is a path: standard input). "-j N" (or "-jN") goes with --batch;
// "--encoding classic|wide|utf8" (or "--encoding=...") and "--exact-numbers"
// go with --batch, --to-text, --to-dfm and --textconv.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace vormflip
