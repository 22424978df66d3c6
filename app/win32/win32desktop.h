// The desktop utility on the Win32 port, in the program's own process.
#pragma once

#include <string>
#include <vector>

#include "app/platform/system.h"

namespace vormflip {

// Runs the desktop utility with the paths to convert at start, until its main
// window is closed; returns the exit status. The title comes from the
// program's file name, the show state from the start-up information; the
// files are converted with the settings read from the system. An error that
// ends it is shown in a message box, there being no console.
int RunWin32Desktop(std::vector<std::string> paths, const TSystemSettings& settings);

}  // namespace vormflip
