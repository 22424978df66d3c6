// vormflip on POSIX systems: the command-line mode when its options are
// given, else the desktop utility, a program of its own beside this one
// (vormflip-desktop) that takes this process's place.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/cli.h"
#include "app/core/commandline.h"
#include "app/core/desktop.h"
#include "app/platform/console.h"
#include "app/platform/process.h"
#include "app/platform/system.h"

namespace {

// Where an installed desktop utility lies, relative to this program's
// folder (the build sets it from the install folders).
#ifndef VORMFLIP_DESKTOP_PROGRAM
#define VORMFLIP_DESKTOP_PROGRAM "vormflip-desktop"
#endif

// Whether the desktop utility can open its windows: an X or Wayland display,
// or a platform chosen for Qt (offscreen, say). Decided here, so that
// without one Qt is never loaded and cannot abort.
bool DisplayAvailable() {
  return vormflip::IsEnvironmentSet("DISPLAY") || vormflip::IsEnvironmentSet("WAYLAND_DISPLAY") ||
         vormflip::IsEnvironmentSet("QT_QPA_PLATFORM");
}

// The desktop utility that belongs to this program: the one beside it (in the
// build tree, or a folder that holds both), else the installed one. When
// neither is there, the one beside it, for the message.
std::string DesktopProgram() {
  const std::string self = vormflip::ExecutablePath();
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  std::string beside = folder + "vormflip-desktop";
  std::string installed = folder + VORMFLIP_DESKTOP_PROGRAM;
  if (!vormflip::IsExistingFile(beside) && vormflip::IsExistingFile(installed)) return installed;
  return beside;
}

// Replaces this process by the desktop utility with the paths; returns only
// when it cannot be started.
int StartDesktop(const std::string& program, const std::vector<std::string>& paths) {
  const std::string desktop = DesktopProgram();
  // The desktop utility keeps this program's name, which gives the
  // application its title; "--" keeps every path a path.
  std::vector<std::string> arguments{program, "--"};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  const std::string reason = vormflip::ReplaceProcess(desktop, arguments);
  std::fprintf(stderr, "vormflip: the desktop utility cannot be started: %s: %s\n", desktop.c_str(),
               reason.c_str());
  return vormflip::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  vormflip::HoldClosedStandardStreams();
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  // A process may be started without even its own name.
  const std::string program = argc > 0 ? argv[0] : "vormflip";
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
