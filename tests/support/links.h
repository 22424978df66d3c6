// Links between files, made as the system makes them, for the tests of names
// that lead to a file we hold open already.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "formfile/utf16.h"
#endif

#include "temp_folder.h"

namespace testing_support {

// A second name for the same file.
inline void MakeHardLink(const std::string& target, const std::string& link) {
  std::filesystem::create_hard_link(FsPath(target), FsPath(link));
}

// A symbolic link to `target`; false when the system makes none. (Wine 8
// reports success for CreateSymbolicLinkW and makes nothing; links made by
// the host system are followed by it.)
inline bool MakeSymbolicLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  ::CreateSymbolicLinkW(formfile::WidePath(link).value().c_str(),
                        formfile::WidePath(target).value().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = ::GetFileAttributesW(formfile::WidePath(link).value().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::filesystem::create_symlink(target, link);
  return true;
#endif
}

}  // namespace testing_support
