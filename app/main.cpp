// Start-up only: the command-line mode when its options are given, else the
// desktop utility, a program of its own beside this one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/cli.h"
#include "app/core/commandline.h"
#include "app/core/desktop.h"
#include "app/platform/console.h"
#include "app/platform/system.h"

namespace {

// Where an installed desktop utility lies, relative to this program's
// folder (the build sets it from the install folders).
#ifndef VORMFLIP_DESKTOP_PROGRAM
#define VORMFLIP_DESKTOP_PROGRAM "vormflip-desktop"
#endif

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the desktop utility can open its windows: an X or Wayland display,
// or a platform chosen for Qt (offscreen, say). Decided here, so that
// without one Qt is never loaded and cannot abort.
bool DisplayAvailable() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

// The desktop utility that belongs to this program: the one beside it (in the
// build tree, or a folder that holds both), else the installed one. When
// neither is there, the one beside it, for the message.
std::string DesktopProgram() {
  const std::string self = vormflip::ExecutablePath();
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  const std::string beside = folder + "vormflip-desktop";
  const std::string installed = folder + VORMFLIP_DESKTOP_PROGRAM;
  struct stat status;
  if (::stat(beside.c_str(), &status) != 0 && ::stat(installed.c_str(), &status) == 0)
    return installed;
  return beside;
}

// Replaces this process by the desktop utility with the paths; returns only
// when it cannot be started.
int StartDesktop(char* program, const std::vector<std::string>& paths) {
  const std::string desktop = DesktopProgram();
  // The desktop utility keeps this program's name, which gives the
  // application its title; "--" keeps every path a path.
  std::vector<char*> argv{program, const_cast<char*>("--")};
  for (const std::string& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
  argv.push_back(nullptr);
  ::execv(desktop.c_str(), argv.data());
  std::fprintf(stderr, "vormflip: the desktop utility cannot be started: %s: %s\n", desktop.c_str(),
               std::strerror(errno));
  return vormflip::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  vormflip::HoldClosedStandardStreams();
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  static char default_name[] = "vormflip";
  char* const program = argc > 0 ? argv[0] : default_name;
  const vormflip::TCommandLine command =
      vormflip::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (command.mode != vormflip::TCommandLine::Mode::Desktop) {
    return vormflip::RunCommandLine(command, settings);
  }
  if (!DisplayAvailable()) {
    std::fputs(vormflip::NoDisplayMessage("neither DISPLAY nor WAYLAND_DISPLAY is set").c_str(),
               stderr);
    return vormflip::kExitUsage;
  }
  return StartDesktop(program, command.paths);
}
