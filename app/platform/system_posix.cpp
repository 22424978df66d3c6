#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "formfile/settings.h"

namespace vormflip {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int StartupShowState() { return kShowDefault; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

TSystemSettings ReadSystemSettings() {
  std::setlocale(LC_ALL, "");
  const formfile::TLocaleSettings locale = formfile::CurrentLocaleSettings();
  TSystemSettings settings;
  settings.decimal_point = locale.decimal_point;
  settings.options.lead_bytes = locale.lead_bytes;
  settings.path_lead_bytes = locale.lead_bytes;  // paths are bytes in the locale's code page
  return settings;
}

}  // namespace vormflip
