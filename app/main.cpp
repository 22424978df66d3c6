// Start-up only: the command-line mode when its options are given, else the
// desktop utility.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "formfile/settings.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  formfile::InitSettingsFromLocale();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto status = vormflip::RunCommandLine(arguments)) return *status;
  std::fputs("vormflip: the desktop utility is not part of this build yet; "
             "use --batch, --to-text or --to-dfm (see --help)\n", stderr);
  return vormflip::kExitUsage;
}
