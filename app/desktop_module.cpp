// The entry point of the desktop module. The program loads the module only
// for the desktop utility, so that the command-line mode runs without the
// window toolkit in memory (a git text conversion starts it once per file).
#include <clocale>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "formfile/settings.h"

extern "C" __attribute__((visibility("default"))) int VormflipRunDesktop(char* program_path,
                                                                         int count,
                                                                         const char* const* paths) {
  // The module has its own copy of the library's settings.
  std::setlocale(LC_ALL, "");
  formfile::InitSettingsFromLocale();
  return vormflip::RunDesktop(program_path, std::vector<std::string>(paths, paths + count));
}
