// The desktop utility: the application object, its two windows and the
// message loop.
#pragma once

#include <string>
#include <vector>

namespace vormflip {

// Readies the application object, which must exist: its title from the
// executable's path, and the following of its active window.
void InitApplication(const char* program_path);

// Runs the desktop utility until its main window is closed and returns the
// exit status. The arguments are the files to convert at start, kept apart
// from the application object so that no path is ever taken for one of the
// toolkit's own options.
int RunDesktop(char* program_path, const std::vector<std::string>& arguments);

}  // namespace vormflip
