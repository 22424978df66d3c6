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
  // Directed: --to-text or --to-dfm (to_text tells which) over files and
  // folders, by their content, as soon as any of the options of that work
  // (-r, --in-place, --check, --quiet, --progress) is given; --check alone
  // is --to-text --check. Without them the two keep their meaning of one
  // FILE to standard output.
  enum class Mode { Desktop, Batch, ToText, ToDfm, TextConv, Directed, Help, Version, Usage };
  Mode mode = Mode::Desktop;
  std::vector<std::string> paths;  // the files, exactly as given
  int jobs = 1;                    // --batch and Directed: files converted at once (-j N)
  bool to_text = true;             // Directed: the direction
  bool recursive = false;          // -r, --recursive: folders among the paths are walked
  bool in_place = false;           // --in-place (Directed): results under the files' own names
  bool check = false;              // --check (Directed): nothing converted, only reported
  bool quiet = false;              // --quiet: only failures printed
  bool progress = false;           // --progress: progress and summary also off a terminal
  // --encoding: the tags text to binary writes (--batch, --to-dfm and the
  // directed work).
  formfile::Encoding encoding = formfile::Encoding::Classic;
  // --exact-numbers: floats without loss, both ways (--batch, --to-text,
  // --to-dfm, --textconv and the directed work).
  bool exact_numbers = false;
  std::string problem;  // for Usage: what is wrong
};

// Reads the arguments after the program name. Options come first; "--" ends
// them, and so does the first argument that does not start with "-" (a lone
// "-" is a path: standard input). "-j N" (or "-jN") goes with --batch and the
// directed work, as do -r, --quiet and --progress; --in-place and --check
// only with the directed work. "--encoding classic|wide|utf8" (or
// "--encoding=...") and "--exact-numbers" go with --batch, --to-text,
// --to-dfm, --textconv and the directed work.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace vormflip
