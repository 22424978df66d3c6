// The byte streams on files of Windows: handles of the file API, files kept
// from others by opening them without sharing, and new files that replace
// others by a rename through their own handle.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "formfile/errors.h"
#include "formfile/stream.h"
#include "formfile/utf16.h"
#include "keptfile.h"
#include "replacingfile.h"

namespace formfile {

namespace {

// ReadFile and WriteFile take a 32-bit count; larger pieces go in parts.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

}  // namespace

std::size_t THandleStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
    DWORD got = 0;
    // The end of a file reads as 0 bytes; that of a pipe as a broken pipe.
    if (!::ReadFile(handle_, static_cast<char*>(buffer) + done, piece, &got, nullptr) || got == 0)
      break;
    done += got;
  }
  return done;
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const auto piece = static_cast<DWORD>(std::min(count - done, kLargestPiece));
    DWORD put = 0;
    if (!::WriteFile(handle_, static_cast<const char*>(buffer) + done, piece, &put, nullptr) ||
        put == 0)
      break;
    done += put;
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, SeekOrigin origin) {
  DWORD method = FILE_BEGIN;
  if (origin == SeekOrigin::Current) method = FILE_CURRENT;
  if (origin == SeekOrigin::End) method = FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(handle_, distance, &position, method)) return -1;  // a pipe, say
  return position.QuadPart;
}

void THandleStream::SetSize(std::int64_t size) {
  const std::int64_t position = Seek(0, SeekOrigin::Current);
  if (size < 0 || position < 0 || Seek(size, SeekOrigin::Begin) != size || !::SetEndOfFile(handle_))
    throw EWriteError(std::string(messages::kStreamWriteError));
  Seek(std::min(position, size), SeekOrigin::Begin);
}

bool THandleStream::CanRewrite() {
  // A file on a disk; a console, a pipe or a device cannot go back.
  return ::GetFileType(handle_) == FILE_TYPE_DISK;
}

bool SameDiskFile(FileHandle first, FileHandle second) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return ::GetFileType(first) == FILE_TYPE_DISK && ::GetFileType(second) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(first, &a) && ::GetFileInformationByHandle(second, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool OpenKept(const std::string& path, TFileStream::Mode mode, FileHandle& handle,
              bool& disk_file) {
  const std::optional<std::wstring> name = WidePath(path);
  if (!name) return false;
  const bool create = mode == TFileStream::Mode::Create;
  // No sharing: the open fails while anybody else has the file open, and
  // nobody else can open it meanwhile. A name that leads to a file we hold
  // ourselves, through any link, fails the same way, since sharing belongs to
  // the file and not to the name. A folder cannot be opened without a flag
  // for it.
  // A regular file only: a link (a reparse point) is opened as itself, and
  // refused below with a device or a pipe.
  const bool regular = mode == TFileStream::Mode::OpenReadRegular;
  const HANDLE file =
      ::CreateFileW(name->c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | (regular ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (regular) {
    BY_HANDLE_FILE_INFORMATION information;
    const bool usable = ::GetFileType(file) == FILE_TYPE_DISK &&
                        ::GetFileInformationByHandle(file, &information) &&
                        (information.dwFileAttributes &
                         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    if (!usable) {
      ::CloseHandle(file);
      return false;
    }
  }
  if (create) {
    // Truncated only now that it is ours. A read-only file is refused here
    // too, which the open does only for a user without the right to write
    // it anyway (Wine run by the superuser opens it).
    BY_HANDLE_FILE_INFORMATION information;
    const bool usable = ::GetFileInformationByHandle(file, &information) &&
                        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 &&
                        ::SetEndOfFile(file);
    if (!usable) {
      ::CloseHandle(file);
      return false;
    }
  }
  handle = file;
  disk_file = ::GetFileType(file) == FILE_TYPE_DISK;
  return true;
}

void CloseKept(FileHandle handle) { ::CloseHandle(handle); }

// ---------------------------------------------------------------- replacing file

// The new file and the file it is to replace. What was not put in place by
// the time it is destroyed is discarded.
struct TPendingReplacement {
  TPendingReplacement() = default;
  TPendingReplacement(const TPendingReplacement&) = delete;
  TPendingReplacement& operator=(const TPendingReplacement&) = delete;
  ~TPendingReplacement();

  HANDLE handle = INVALID_HANDLE_VALUE;      // the new file
  std::wstring target;                       // the name it goes under
  std::wstring temporary;                    // the new file's name until it is put in place
  HANDLE replaced = INVALID_HANDLE_VALUE;    // what has the name now, kept from writers
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the attributes the new file takes
};

namespace {

// Others may read, and the file may be renamed or replaced (by our own
// rename), but nobody else may write it or open it without sharing.
constexpr DWORD kShareWhileReplacing = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The folder part of a path, with its separator; empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// A fresh name in the folder for a file on its way to `name`, marked as ours
// ("Main.dfm.txt" -> ".Main.dfm.txt.vormflip-3fa9c1").
std::wstring TemporaryName(const std::wstring& folder, const std::wstring& name) {
  static std::random_device random;
  wchar_t suffix[8];
  ::swprintf(suffix, 8, L"%06x", random() & 0xFFFFFFu);
  return folder + L"." + name.substr(0, 200) + L".vormflip-" + suffix;
}

// Whether the name, through any link, leads to the open file `source`.
// Opened for no access at all, which no sharing mode keeps out.
bool LeadsTo(const std::wstring& name, HANDLE source) {
  const HANDLE file =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool same = SameDiskFile(file, source);
  ::CloseHandle(file);
  return same;
}

}  // namespace

TPendingReplacementPtr BeginReplacement(const std::string& path, FileHandle source, bool of_source,
                                        FileHandle& handle) {
  const std::optional<std::wstring> name = WidePath(path);
  if (!name) return nullptr;
  TPendingReplacementPtr pending(new TPendingReplacement);  // closes what it holds on a refusal
  TPendingReplacement& p = *pending;
  p.target = *name;
  if (of_source) {
    // The source itself, by its own name (no link), kept from others by the
    // source's own open, which shares nothing; it passes its attributes on.
    BY_HANDLE_FILE_INFORMATION information;
    const DWORD named = ::GetFileAttributesW(name->c_str());
    if (source == kNoHandle || named == INVALID_FILE_ATTRIBUTES ||
        (named & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                  FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !LeadsTo(*name, source) || !::GetFileInformationByHandle(source, &information))
      return nullptr;
    p.attributes =
        information.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (p.attributes == 0) p.attributes = FILE_ATTRIBUTE_NORMAL;
  }
  // What has the name now, kept from writers from here on: the name itself,
  // so that a link (a reparse point) is opened as the link, not followed. A
  // file that somebody holds without sharing (our own input, by whatever
  // name) cannot be opened, and is refused.
  if (!of_source)
    p.replaced =
        ::CreateFileW(name->c_str(), GENERIC_READ | GENERIC_WRITE, kShareWhileReplacing, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (of_source) {
    // Nothing more to open: the source holds the name's file.
  } else if (p.replaced == INVALID_HANDLE_VALUE) {
    // Held, read-only, a folder, no such folder.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
  } else {
    // A device or a pipe: nothing a replacement can take the place of.
    if (::GetFileType(p.replaced) != FILE_TYPE_DISK) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(p.replaced, &information)) return nullptr;
    // Read-only is refused even where the open succeeded (Wine run by the
    // superuser).
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return nullptr;
    if (source != kNoHandle && (SameDiskFile(p.replaced, source) || LeadsTo(*name, source)))
      return nullptr;
    // A link gives way to a plain file; a file passes its attributes on.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      p.attributes = information.dwFileAttributes &
                     (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (p.attributes == 0) p.attributes = FILE_ATTRIBUTE_NORMAL;
    }
  }
  const std::wstring folder = FolderOf(p.target);
  const std::wstring base = p.target.substr(folder.size());
  for (int attempt = 0; p.handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    p.temporary = TemporaryName(folder, base);
    p.handle =
        ::CreateFileW(p.temporary.c_str(), GENERIC_READ | GENERIC_WRITE, kShareWhileReplacing,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (p.handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (p.handle == INVALID_HANDLE_VALUE) {
    p.temporary.clear();
    return nullptr;
  }
  handle = p.handle;
  return pending;
}

// The new file stays open, and so kept from writers, under its new name.
bool PutInPlace(TPendingReplacement& p) {
  FILE_BASIC_INFO basic{};  // times of 0: left as they are
  basic.FileAttributes = p.attributes;
  if (!::SetFileInformationByHandle(p.handle, FileBasicInfo, &basic, sizeof basic)) return false;
  // What has the name is let go only now, for the rename to take its name;
  // MoveFileExW replaces the name itself, a link included.
  if (p.replaced != INVALID_HANDLE_VALUE) {
    ::CloseHandle(p.replaced);
    p.replaced = INVALID_HANDLE_VALUE;
  }
  if (!::MoveFileExW(p.temporary.c_str(), p.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  p.temporary.clear();
  return true;
}

// Windows has no files without a name: every new file has a temporary one.
void SetUnnamedReplacements(bool) {}

// Removes what is not wanted (a temporary name) and closes both files.
TPendingReplacement::~TPendingReplacement() {
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
  if (replaced != INVALID_HANDLE_VALUE) ::CloseHandle(replaced);
}

void TPendingReplacementDeleter::operator()(TPendingReplacement* pending) const noexcept {
  delete pending;
}

}  // namespace formfile
