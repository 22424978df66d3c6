#include "app/desktop.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/cli.h"
#include "app/mainform.h"
#include "app/platform.h"
#include "app/ureport.h"

namespace vormflip {

void InitApplication(const char* program_path) {
  QCoreApplication::setApplicationName(QFile::decodeName(ApplicationTitle(program_path).c_str()));
  TrackActiveWindow();
}

int RunDesktop(char* program_path, const std::vector<std::string>& arguments) {
  int toolkit_argc = 1;
  char* toolkit_argv[] = {program_path, nullptr};
  QApplication application(toolkit_argc, toolkit_argv);
  InitApplication(program_path);
  try {
    TReportForm report_form;
    TForm1 form1(report_form, arguments);
    switch (StartupShowState()) {
      case kShowMinNoActive:
        // Only the taskbar entry shows. Qt sends the show event of a window
        // shown minimised at once, so FormShow runs here and not at the first
        // restore.
        form1.showMinimized();
        break;
      case kShowMaximized:
        form1.showMaximized();
        break;
      default:
        form1.show();
        break;
    }
    QApplication::exec();
  } catch (const formfile::Exception& error) {
    // Only a window whose stored settings cannot be applied gets here.
    std::fprintf(stderr, "vormflip: %s\n", error.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace vormflip
