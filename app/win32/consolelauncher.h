// vormflip.com, the console's way into vormflip.exe: a console program that
// starts the windowed vormflip.exe beside it with the same command line and
// the same standard streams, waits for it, and ends with its exit status. A
// console looks for NAME.com before NAME.exe, so "vormflip --batch ..." typed
// at a prompt waits for its lines and leaves its status in %ERRORLEVEL%, as
// a console program does; Explorer, a shortcut or a drop onto the icon start
// vormflip.exe itself, which opens no console window.
#pragma once

namespace vormflip {

// Starts vormflip.exe beside this program and waits for it; returns its exit
// status, or 2 when it cannot be started (said on standard error).
int RunConsoleLauncher();

}  // namespace vormflip
