// The byte streams on files of a POSIX system: file descriptors, files kept
// from others with an exclusive advisory lock, and new files that replace
// others by a rename (made without a name where Linux allows).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#include "formfile/errors.h"
#include "formfile/stream.h"
#include "keptfile.h"
#include "replacingfile.h"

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

void THandleStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(handle_, static_cast<off_t>(size)) != 0)
    throw EWriteError(std::string(messages::kStreamWriteError));
  if (Seek(0, SeekOrigin::Current) > size) Seek(size, SeekOrigin::Begin);
}

bool THandleStream::CanRewrite() {
  struct stat info {};
  if (::fstat(handle_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Appended writes land at the end whatever the position.
  const int flags = ::fcntl(handle_, F_GETFL);
  return flags != -1 && (flags & O_APPEND) == 0;
}

bool SameDiskFile(FileHandle first, FileHandle second) {
  struct stat a {};
  struct stat b {};
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && S_ISREG(a.st_mode) &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OpenKept(const std::string& path, TFileStream::Mode mode, FileHandle& handle,
              bool& disk_file) {
  const bool create = mode == TFileStream::Mode::Create;
  const bool regular = mode == TFileStream::Mode::OpenReadRegular;
  int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  // Never through a link at the name, and never waiting for a pipe's writer.
  if (regular) flags |= O_NOFOLLOW | O_NONBLOCK;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  if (usable && regular) usable = S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0;
  if (usable && create && (info.st_mode & 0222) == 0) usable = false;  // read-only
  if (usable && ::flock(fd, LOCK_EX | LOCK_NB) != 0) usable = false;   // held elsewhere
  if (usable && create && S_ISREG(info.st_mode) && info.st_size != 0 && ::ftruncate(fd, 0) != 0)
    usable = false;
  if (!usable) {
    ::close(fd);
    return false;
  }
  handle = fd;
  disk_file = S_ISREG(info.st_mode);
  return true;
}

void CloseKept(FileHandle handle) { ::close(handle); }  // closing drops the lock

// ---------------------------------------------------------------- replacing file

// The new file and the file it is to replace. What was not put in place by
// the time it is destroyed is discarded.
struct TPendingReplacement {
  TPendingReplacement() = default;
  TPendingReplacement(const TPendingReplacement&) = delete;
  TPendingReplacement& operator=(const TPendingReplacement&) = delete;
  ~TPendingReplacement();

  int handle = -1;        // the new file
  std::string target;     // the name it goes under
  std::string folder;     // the folder of that name
  std::string name;       // the name in it
  std::string temporary;  // the new file's temporary name, while it has one
  int replaced = -1;      // the file to replace, kept locked
  mode_t mode = 0;        // the new file's permission bits, where they are not a new file's
  bool taken = false;     // the name is there (a file or a link): replaced by a rename
  bool unnamed = false;   // made with O_TMPFILE: no name until it is put in place
};

namespace {

bool unnamed_replacements = true;

// A fresh name in the folder for a file on its way to `name`: hidden, and
// marked as ours ("Main.dfm.txt" -> ".Main.dfm.txt.vormflip-3fa9c1").
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static std::random_device random;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "%06x", random() & 0xFFFFFFu);
  return folder + "/." + name.substr(0, 200) + ".vormflip-" + suffix;
}

// Gives the unnamed file `handle` the name `path`; fails (EEXIST) when the
// name is taken. The link through /proc needs no privilege; AT_EMPTY_PATH
// does, but works where /proc is not mounted.
bool LinkUnnamed(int handle, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(handle, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the regular file at `path` that lstat found as `info`, to be
// replaced: kept locked, and only when it is still that file, may be written
// by us, and nobody else holds it. -1 when any of that fails.
int OpenToReplace(const std::string& path, const struct stat& info) {
  // Read-only also for the superuser, and no file that we may not write
  // ourselves is replaced just because its folder lets us.
  if ((info.st_mode & 0222) == 0) return -1;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return -1;
  // Never through a link, and never blocking on what may have taken the
  // name since (a pipe).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, info) ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TPendingReplacementPtr BeginReplacement(const std::string& path, FileHandle source, bool of_source,
                                        FileHandle& handle) {
  TPendingReplacementPtr pending(new TPendingReplacement);  // closes what it holds on a refusal
  TPendingReplacement& p = *pending;
  p.target = path;
  // The bits that group and others may have: at most those of the source.
  mode_t allowed = 0777;
  struct stat source_info {};
  const bool have_source = source != kNoHandle && ::fstat(source, &source_info) == 0;
  if (have_source) allowed = 0700 | (source_info.st_mode & 0077);
  // The name itself, never what a link there leads to.
  struct stat info {};
  if (of_source) {
    // The source itself, by its own name; its own lock keeps it from others,
    // and stays with the copy of its handle until the new file is in place.
    if (!have_source || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !SameFile(info, source_info) || (info.st_mode & 0222) == 0 ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return nullptr;
    p.taken = true;
    p.replaced = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
    if (p.replaced < 0) return nullptr;
    p.mode = info.st_mode & 0777;
  } else if (::lstat(path.c_str(), &info) == 0) {
    p.taken = true;
    if (S_ISLNK(info.st_mode)) {
      // A link is replaced, not followed; but one that leads to the source
      // would give the output the input's name.
      struct stat led_to {};
      if (have_source && ::stat(path.c_str(), &led_to) == 0 && SameFile(led_to, source_info))
        return nullptr;
    } else if (!S_ISREG(info.st_mode)) {
      return nullptr;  // a folder, a pipe, a socket, a device
    } else {
      if (have_source && SameFile(info, source_info)) return nullptr;
      p.replaced = OpenToReplace(path, info);
      if (p.replaced < 0) return nullptr;
      p.mode = info.st_mode & 0777 & allowed;
    }
  } else if (errno != ENOENT) {
    return nullptr;
  }
  const std::size_t slash = p.target.rfind('/');
  p.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.target.substr(0, slash);
  p.name = slash == std::string::npos ? p.target : p.target.substr(slash + 1);

  // Made with at most the bits it ends with (and the umask), so that nobody
  // whom they keep out can open it meanwhile.
  const mode_t creation = 0666 & allowed & (p.replaced >= 0 ? p.mode : 0777);
  if (unnamed_replacements)
    p.handle = ::open(p.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, creation);
  p.unnamed = p.handle >= 0;
  for (int attempt = 0; p.handle < 0 && attempt < 100; ++attempt) {
    // A file system without unnamed files: a temporary name, removed again
    // on every path but the commit.
    p.temporary = TemporaryName(p.folder, p.name);
    p.handle =
        ::open(p.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, creation);
    if (p.handle < 0 && errno != EEXIST) break;
  }
  if (p.handle < 0) {
    p.temporary.clear();
    return nullptr;
  }
  ::flock(p.handle, LOCK_EX | LOCK_NB);  // our own new file: nobody else holds it
  handle = p.handle;
  return pending;
}

bool PutInPlace(TPendingReplacement& p) {
  if (p.replaced >= 0 && ::fchmod(p.handle, p.mode) != 0) return false;
  if (p.unnamed) {
    // A link cannot replace a name that exists: a new name is given at once,
    // a taken one is replaced through a temporary name. A name taken since
    // the check is replaced alike.
    if (!p.taken && LinkUnnamed(p.handle, p.target)) return true;
    for (int attempt = 0; p.temporary.empty() && attempt < 100; ++attempt) {
      const std::string temporary = TemporaryName(p.folder, p.name);
      if (LinkUnnamed(p.handle, temporary))
        p.temporary = temporary;
      else if (errno != EEXIST)
        return false;
    }
    if (p.temporary.empty()) return false;
  }
  // The rename replaces the name itself, whatever it is now: a link there is
  // replaced, never followed.
  if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) return false;
  p.temporary.clear();
  return true;
}

void SetUnnamedReplacements(bool allowed) { unnamed_replacements = allowed; }

// Removes what is not wanted (a temporary name) and closes both files, which
// drops their locks; an unnamed new file goes with its last handle.
TPendingReplacement::~TPendingReplacement() {
  if (!temporary.empty()) ::unlink(temporary.c_str());
  if (handle >= 0) ::close(handle);
  if (replaced >= 0) ::close(replaced);
}

void TPendingReplacementDeleter::operator()(TPendingReplacement* pending) const noexcept {
  delete pending;
}

}  // namespace formfile
