/*
 * Answers the program's questions with stat, readlink and the C locale, handing paths over as the
 * bytes they are. A failed call gives an empty string, or in IsExistingFile a yes unless nothing
 * can be there. EntryIdentity builds on FileIdentity and keeps its answers in the caller's map.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "formfile/settings.h"

namespace vormflip {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  // ENOTDIR means that a file stands where the path needs a folder, as in "a.dfm/b".
  return errno != ENOENT && errno != ENOTDIR;
}

std::string FileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::string EntryIdentity(const std::string& path,
                          std::unordered_map<std::string, std::string>& folders) {
  const std::size_t slash = path.rfind('/');
  // "a.dfm" gives ".", "/a.dfm" gives "/" and "src/a.dfm" gives "src"; without its own case the
  // root would become an empty path, which stat refuses.
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  auto [entry, added] = folders.try_emplace(folder);
  // A failure is kept too, as an empty string, so that folder is not looked at again.
  if (added) entry->second = FileIdentity(folder);
  if (entry->second.empty()) return {};
  return entry->second + "/" + name;
}

int StartupShowState() { return kShowDefault; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc <= 0) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target silently, so a full buffer counts as failure.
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
