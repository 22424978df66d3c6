// The desktop utility on a toolkit: the application object, its two windows
// and the message loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/toolkit.h"
#include "app/platform/system.h"

namespace vormflip {

// The line on standard error when the desktop utility has no display to open
// its windows on; `why` says which display was looked for.
std::string NoDisplayMessage(std::string_view why);

// Makes the main window and then the hidden log window, shows the main window
// as the start-up show state asks (kShowMaximized, kShowMinNoActive, or any
// other for plain), and runs the message loop until the main window is closed;
// returns the exit status, leaving a conversion still under way for the end
// of the process to cut short. `paths` are converted when the main window is
// first shown, and every file with the system's settings. When a window's
// stored settings cannot be applied, says so on standard error and returns
// kExitFailure.
int RunDesktop(TToolkit& toolkit, const std::string& title, std::vector<std::string> paths,
               int show_state, const TSystemSettings& settings);

}  // namespace vormflip
