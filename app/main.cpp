// Start-up only: the command-line mode when its options are given, else the
// desktop utility, which lives in a module beside the program.
#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "formfile/settings.h"

namespace {

using RunDesktopFunction = int (*)(char*, int, const char* const*);

// The folder of the running program, from the kernel's link to it.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return ".";
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

int RunDesktop(char* program, const std::vector<std::string>& paths) {
  const std::string module = ProgramFolder() + "/vormflip-desktop.so";
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto run = handle != nullptr
                 ? reinterpret_cast<RunDesktopFunction>(::dlsym(handle, "VormflipRunDesktop"))
                 : nullptr;
  if (run == nullptr) {
    std::fprintf(stderr, "vormflip: the desktop utility cannot be loaded: %s\n", ::dlerror());
    return vormflip::kExitUsage;
  }
  std::vector<const char*> arguments;
  for (const std::string& path : paths) arguments.push_back(path.c_str());
  return run(program, static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  formfile::InitSettingsFromLocale();
  // A process may be started without even its own name.
  static char default_name[] = "vormflip";
  char* const program = argc > 0 ? argv[0] : default_name;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = vormflip::RunCommandLine(arguments)) return *status;
  // The paths after a "--" too, as the command-line mode takes them.
  return RunDesktop(program, vormflip::ParseCommandLine(arguments).paths);
}
