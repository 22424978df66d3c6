// Folders as the command line meets them: whether a path is one, the walk
// through a tree of them, and on Windows the wildcards in a path, which the
// program expands itself there. One implementation per platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vormflip {

// Whether the path leads to a folder (through a link, as the user named it).
bool IsFolder(const std::string& path);

// What a walk meets in a folder.
enum class TWalkEntry {
  File,        // a regular file
  Link,        // a symbolic link (on Windows any reparse point): never followed
  Other,       // a pipe, a socket, a device
  Unreadable,  // a folder that could not be read: nothing below it is known
};

// Walks the folder at `folder` and every folder below it, and hands each entry
// to `visit` with its path (`folder`, a separator and the names below it). The
// entries of each folder come in the order of their names' bytes, a folder's
// own entries at the place of its name. Links are reported, never followed, so
// that a walk stays in the tree and cannot loop; a folder met again through
// another name (a bind mount) is not walked twice. Only a folder is walked:
// `folder` itself is taken through a link, as the user named it.
void WalkFolder(const std::string& folder,
                const std::function<void(const std::string& path, TWalkEntry entry)>& visit);

// On Windows, a path with "*" or "?" in its last part becomes the paths of the
// entries whose names match it (MatchesWildcard, shell.h), sorted, in the
// folder it names; one that matches nothing stays as it is (so that it is
// reported as not found). Everywhere else, and for other paths, the path
// itself: the shell expands wildcards there.
std::vector<std::string> ExpandWildcards(const std::string& path);

}  // namespace vormflip
