// Folders through the wide API; names held as UTF-8.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/platform/folders.h"
#include "app/platform/shell.h"
#include "formfile/utf16.h"

namespace vormflip {

namespace {

using TVisit = std::function<void(const std::string& path, TWalkEntry entry)>;

struct TFound {
  std::string name;
  DWORD attributes;
};

// The entries of a folder ("." and ".." left out), sorted by name; nullopt
// when it cannot be listed. `folder` ends with a separator, or is empty for
// the current folder.
std::optional<std::vector<TFound>> Entries(const std::string& folder) {
  const std::optional<std::wstring> pattern = formfile::WidePath(folder + "*");
  if (!pattern) return std::nullopt;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<TFound>();
    return std::nullopt;
  }
  std::vector<TFound> entries;
  do {
    const std::string name = formfile::Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") entries.push_back({name, found.dwFileAttributes});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(entries.begin(), entries.end(),
            [](const TFound& a, const TFound& b) { return a.name < b.name; });
  return entries;
}

// The folder part of a path with its separator ("src\" of "src\*.dfm"), or
// empty.
std::string FolderPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string WithSeparator(const std::string& folder) {
  if (folder.empty()) return ".\\";
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder : folder + "\\";
}

// Reparse points (links, junctions) are never followed, so no folder is met
// twice and nothing outside the tree is reached.
void Walk(const std::string& folder, const TVisit& visit) {
  const std::optional<std::vector<TFound>> entries = Entries(WithSeparator(folder));
  if (!entries) {
    visit(folder, TWalkEntry::Unreadable);
    return;
  }
  const std::string prefix = WithSeparator(folder);
  for (const TFound& entry : *entries) {
    const std::string below = prefix + entry.name;
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      visit(below, TWalkEntry::Link);
    } else if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Walk(below, visit);
    } else if ((entry.attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      visit(below, TWalkEntry::Other);
    } else {
      visit(below, TWalkEntry::File);
    }
  }
}

}  // namespace

bool IsFolder(const std::string& path) {
  const std::optional<std::wstring> name = formfile::WidePath(path);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void WalkFolder(const std::string& folder, const TVisit& visit) { Walk(folder, visit); }

std::vector<std::string> ExpandWildcards(const std::string& path) {
  const std::string folder = FolderPart(path);
  const std::string pattern = path.substr(folder.size());
  if (pattern.find_first_of("*?") == std::string::npos) return {path};
  std::vector<std::string> paths;
  if (const std::optional<std::vector<TFound>> entries =
          Entries(folder.empty() ? std::string() : folder)) {
    for (const TFound& entry : *entries)
      if (MatchesWildcard(entry.name, pattern)) paths.push_back(folder + entry.name);
  }
  if (paths.empty()) paths.push_back(path);
  return paths;
}

}  // namespace vormflip
