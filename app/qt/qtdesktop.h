// The desktop utility on the Qt port.
#pragma once

#include <string>
#include <vector>

#include "app/platform/system.h"

namespace vormflip {

// Runs the desktop utility with the paths to convert at start, until its main
// window is closed; returns the exit status. The title comes from `program`,
// the name the process was started with; the files are converted with the
// settings read from the system. Without a display that answers, says so on
// standard error and returns kExitUsage before Qt is loaded.
int RunQtDesktop(const std::string& program, std::vector<std::string> paths,
                 const TSystemSettings& settings);

}  // namespace vormflip
