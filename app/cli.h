// The command-line mode of vormflip: conversions for scripts and pipelines,
// without any window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vormflip {

// Exit statuses of the command-line mode.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What the arguments ask for.
struct CommandLine {
  enum class Mode { Desktop, Batch, ToText, ToDfm, Help, Version, Usage };
  Mode mode = Mode::Desktop;
  std::vector<std::string> paths;  // the files, exactly as given
  std::string problem;             // for Usage: what is wrong
};

// Reads the arguments after the program name. "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Runs a command-line mode with the process's standard streams and returns
// the exit status; std::nullopt when the arguments ask for the desktop utility.
std::optional<int> RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace vormflip
