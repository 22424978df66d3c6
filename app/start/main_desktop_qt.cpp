// vormflip-desktop, the desktop utility on Qt: vormflip-desktop [--] PATH...
// The vormflip program starts it for its desktop mode, so that the
// command-line mode (which git may start once per file) never loads Qt.
#include <string>
#include <utility>
#include <vector>

#include "app/platform/system.h"
#include "app/qt/qtdesktop.h"

int main(int argc, char** argv) {
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  // A process may be started without even its own name.
  const std::string program = argc > 0 ? argv[0] : "vormflip";
  std::vector<std::string> paths(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!paths.empty() && paths.front() == "--") paths.erase(paths.begin());
  return vormflip::RunQtDesktop(program, std::move(paths), settings);
}
