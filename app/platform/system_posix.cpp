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

void InitSettingsFromSystem() {
  std::setlocale(LC_ALL, "");
  formfile::InitSettingsFromLocale();
}

const formfile::LeadBytes& PathLeadBytes() { return formfile::LeadByteTable(); }

}  // namespace vormflip
