// What the program's arguments ask for: the desktop utility with the files to
// convert at start, or one of the command-line modes.
#pragma once

#include <string>
#include <vector>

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
  std::string problem;             // for Usage: what is wrong
};

// Reads the arguments after the program name. Options come first; "--" ends
// them, and so does the first argument that does not start with "-" (a lone
// "-" is a path: standard input). "-j N" (or "-jN") goes with --batch.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace vormflip
