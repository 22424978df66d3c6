// The byte streams on files of a POSIX system: file descriptors, and files
// kept from others with an exclusive advisory lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "formfile/stream.h"
#include "keptfile.h"

namespace formfile {

std::size_t THandleStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(handle_, static_cast<char*>(buffer) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(handle_, static_cast<const char*>(buffer) + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, SeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == SeekOrigin::Current) whence = SEEK_CUR;
  if (origin == SeekOrigin::End) whence = SEEK_END;
  return static_cast<std::int64_t>(::lseek(handle_, static_cast<off_t>(offset), whence));
}

bool OpenKept(const std::string& path, TFileStream::Mode mode, FileHandle& handle) {
  const bool create = mode == TFileStream::Mode::Create;
  const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  if (usable && create && (info.st_mode & 0222) == 0) usable = false;  // read-only
  if (usable && ::flock(fd, LOCK_EX | LOCK_NB) != 0) usable = false;   // held elsewhere
  if (usable && create && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) usable = false;
  if (!usable) {
    ::close(fd);
    return false;
  }
  handle = fd;
  return true;
}

void CloseKept(FileHandle handle) { ::close(handle); }  // closing drops the lock

}  // namespace formfile
