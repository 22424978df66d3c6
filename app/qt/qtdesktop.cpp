#include "app/qt/qtdesktop.h"

#include <QApplication>
#include <cstdio>
#include <utility>

#include "app/core/commandline.h"
#include "app/core/desktop.h"
#include "app/platform/shell.h"
#include "app/qt/qtcontrols.h"
#include "app/qt/qtdisplay.h"
#include "app/qt/qttoolkit.h"

namespace vormflip {

int RunQtDesktop(const std::string& program, std::vector<std::string> paths,
                 const TSystemSettings& settings) {
  // A display that is named but not there gets the same answer as none.
  if (const std::string why = UnopenedDisplays(); !why.empty()) {
    std::fputs(NoDisplayMessage(why).c_str(), stderr);
    return kExitUsage;
  }

  // Only the program's name goes to the toolkit, so that no path is ever
  // taken for one of its own options.
  std::string name = program;
  int toolkit_argc = 1;
  char* toolkit_argv[] = {name.data(), nullptr};
  QApplication application(toolkit_argc, toolkit_argv);
  const std::string title = ApplicationTitle(program);
  QApplication::setApplicationName(LocalText(title));
  TQtToolkit toolkit;
  return RunDesktop(toolkit, title, std::move(paths), StartupShowState(), settings);
}

}  // namespace vormflip
