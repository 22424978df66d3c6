// Start-up only: the command-line mode when its options are given, else the
// desktop utility.
#include <clocale>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/desktop.h"
#include "formfile/settings.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  formfile::InitSettingsFromLocale();
  // A process may be started without even its own name.
  static char default_name[] = "vormflip";
  char* const program = argc > 0 ? argv[0] : default_name;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = vormflip::RunCommandLine(arguments)) return *status;
  // The paths after a "--" too, as the command-line mode takes them.
  return vormflip::RunDesktop(program, vormflip::ParseCommandLine(arguments).paths);
}
