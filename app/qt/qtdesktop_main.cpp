// The desktop utility on Qt: vormflip-desktop [--] PATH...
// The vormflip program starts it for its desktop mode, so that the
// command-line mode (which git may start once per file) never loads Qt.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/commandline.h"
#include "app/core/desktop.h"
#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "app/qt/qtcontrols.h"
#include "app/qt/qtdisplay.h"
#include "app/qt/qttoolkit.h"

int main(int argc, char** argv) {
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  // A process may be started without even its own name.
  static char default_name[] = "vormflip";
  char* const program = argc > 0 ? argv[0] : default_name;
  std::vector<std::string> paths(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!paths.empty() && paths.front() == "--") paths.erase(paths.begin());

  // A display that is named but not there gets the same answer as none.
  if (const std::string why = vormflip::UnopenedDisplays(); !why.empty()) {
    std::fputs(vormflip::NoDisplayMessage(why).c_str(), stderr);
    return vormflip::kExitUsage;
  }

  // Only the program's name goes to the toolkit, so that no path is ever
  // taken for one of its own options.
  int toolkit_argc = 1;
  char* toolkit_argv[] = {program, nullptr};
  QApplication application(toolkit_argc, toolkit_argv);
  const std::string title = vormflip::ApplicationTitle(program);
  QApplication::setApplicationName(vormflip::LocalText(title));
  vormflip::QtToolkit toolkit;
  return vormflip::RunDesktop(toolkit, title, std::move(paths), vormflip::StartupShowState(),
                              settings);
}
