// vormflip.exe on Windows: the command-line mode when its options are given, else
// the desktop utility, in this same process. The program is a windowed one,
// so that it opens no console window when started from Explorer, a shortcut
// or a drop onto its icon; in the command-line mode it writes to the console
// it was started from (AttachParentConsole), or wherever its standard
// streams were redirected.
#include <string>
#include <vector>

#include "app/core/cli.h"
#include "app/core/commandline.h"
#include "app/platform/console.h"
#include "app/platform/system.h"
#include "app/win32/win32desktop.h"

int main() {
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  const vormflip::TCommandLine command =
      vormflip::ParseCommandLine(vormflip::ProgramArguments(0, nullptr));
  if (command.mode != vormflip::TCommandLine::Mode::Desktop) {
    vormflip::AttachParentConsole();
    return vormflip::RunCommandLine(command, settings);
  }
  return vormflip::RunWin32Desktop(command.paths, settings);
}
