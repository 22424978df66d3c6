/*
 * Walks a folder tree depth first through open descriptors and reports what it finds to a
 * callback. WalkFolder opens the root and WalkOpenFolder recurses, sharing one set of folder
 * identities across the whole walk. Folders that are read get no visit of their own, so an empty
 * one yields nothing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "app/platform/folders.h"

namespace vormflip {

namespace {

using TVisit = std::function<void(const std::string& path, TWalkEntry entry)>;
using TFolderId = std::pair<dev_t, ino_t>;

// Walks the open folder `fd` (closed here) named `path`.
void WalkOpenFolder(int fd, const std::string& path, std::set<TFolderId>& seen,
                    const TVisit& visit) {
  struct stat info {};
  // Device and inode together identify a folder whatever its path, so one already in the set is
  // left without a visit.
  if (::fstat(fd, &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second) {
    ::close(fd);
    return;
  }
  // On success the listing owns fd and closedir releases it; on failure fd must still be closed
  // here.
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    visit(path, TWalkEntry::Unreadable);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Byte order puts "Z" before "a", independent of the locale.
  std::sort(names.begin(), names.end());
  // Avoids a doubled separator: "/" and "etc" give "/etc", not "//etc".
  const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
  for (const std::string& name : names) {
    const std::string below = prefix + name;
    struct stat entry {};
    if (::fstatat(::dirfd(listing), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      visit(below, TWalkEntry::Unreadable);  // a folder that may be read but not searched
    } else if (S_ISLNK(entry.st_mode)) {
      visit(below, TWalkEntry::Link);
    } else if (S_ISREG(entry.st_mode)) {
      visit(below, TWalkEntry::File);
    } else if (!S_ISDIR(entry.st_mode)) {
      visit(below, TWalkEntry::Other);
    } else {
      // Opened from its parent, never through a link put there since.
      const int inner = ::openat(::dirfd(listing), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (inner < 0) {
        visit(below, TWalkEntry::Unreadable);
      } else {
        // The parent's listing stays open during the recursion, so each level of depth holds a
        // descriptor.
        WalkOpenFolder(inner, below, seen, visit);
      }
    }
  }
  ::closedir(listing);
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void WalkFolder(const std::string& folder, const TVisit& visit) {
  std::set<TFolderId> seen;
  // Without O_NOFOLLOW, unlike the folders below, so the root may be a link.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    visit(folder, TWalkEntry::Unreadable);
    return;
  }
  WalkOpenFolder(fd, folder, seen, visit);
}

std::vector<std::string> ExpandWildcards(const std::string& path) { return {path}; }

}  // namespace vormflip
