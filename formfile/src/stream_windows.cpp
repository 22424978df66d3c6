// The byte streams on files of Windows: handles of the file API, and files
// kept from others by opening them without sharing.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "formfile/stream.h"
#include "formfile/utf16.h"
#include "keptfile.h"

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

bool OpenKept(const std::string& path, TFileStream::Mode mode, FileHandle& handle) {
  const std::optional<std::wstring> name = WidePath(path);
  if (!name) return false;
  const bool create = mode == TFileStream::Mode::Create;
  // No sharing: the open fails while anybody else has the file open, and
  // nobody else can open it meanwhile. A name that leads to a file we hold
  // ourselves, through any link, fails the same way, since sharing belongs to
  // the file and not to the name. A folder cannot be opened without a flag
  // for it.
  const HANDLE file =
      ::CreateFileW(name->c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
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
  return true;
}

void CloseKept(FileHandle handle) { ::CloseHandle(handle); }

}  // namespace formfile
