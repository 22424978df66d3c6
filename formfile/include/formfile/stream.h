// Byte streams: a position, a size, plain reads and writes that report how
// much they handled, and checked ones that raise when they fall short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace formfile {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Plain read and write: return the count of bytes handled, raise nothing.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position and returns the new one (-1 when the stream cannot move).
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
  virtual std::int64_t Size();

  // Checked read and write: EReadError "Stream read error" / EWriteError
  // "Stream write error" when fewer bytes than `count` are handled.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
};

// A growable stream in memory. Its capacity grows in whole multiples of 8192
// bytes, a little ahead of what is written (at most 8 MB); when it cannot
// grow, EStreamError "Out of memory while expanding memory stream". Reading
// past the end delivers fewer bytes; writing past the end fills the gap with
// zeros.
class TMemoryStream : public TStream {
 public:
  static constexpr std::size_t kGrowthStep = 8192;
  static constexpr std::size_t kMaxGrowthAhead = 8 * 1024 * 1024;

  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }

  const char* Memory() const { return memory_; }
  std::size_t Capacity() const { return capacity_; }
  void SetSize(std::size_t size);

 protected:
  // Resizes the block to `capacity` bytes (0 frees it). Returns nullptr when
  // the memory cannot be had, leaving the old block valid. Tests override it
  // to cap the capacity.
  virtual void* Reallocate(void* memory, std::size_t capacity);

 private:
  void Reserve(std::size_t needed);

  char* memory_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t position_ = 0;
};

#ifdef _WIN32
// An open file of the system: a HANDLE of the Windows API.
using FileHandle = void*;
#else
// An open file of the system: a file descriptor.
using FileHandle = int;
#endif

// A stream on an open file of the system; the caller keeps the handle.
class THandleStream : public TStream {
 public:
  explicit THandleStream(FileHandle handle) : handle_(handle) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  FileHandle Handle() const { return handle_; }

 protected:
  FileHandle handle_;
};

// A stream on a named file, kept from others while it is open: nobody else
// can open it meanwhile, and the open fails when somebody else has it open.
// On Windows the file is opened without sharing; elsewhere an exclusive
// advisory lock (flock) is taken without waiting.
//   OpenRead: an existing file, for reading only; failures raise EFOpenError
//     "Cannot open file %s".
//   Create: created, or truncated once it is kept from others, for reading
//     and writing; failures raise EFCreateError "Cannot create file %s".
//     Because the file is kept before it is truncated, a name that leads to a
//     file we hold open already (a link to the input) fails and leaves that
//     file as it was. A read-only file is refused; on POSIX systems a file
//     without any write permission bit counts as read-only, also for the
//     superuser.
// On Windows the path is UTF-8 and the file is opened by its UTF-16 name
// (formfile/utf16.h), so that every name the system allows can be reached.
//
// A file opened for reading is read ahead in blocks of kReadAhead bytes, so
// that readers asking for small pieces cost one system call per block; the
// position and seeking behave as without it.
class TFileStream : public THandleStream {
 public:
  enum class Mode { OpenRead, Create };
  static constexpr std::size_t kReadAhead = 64 * 1024;

  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<char[]> ahead_;  // only in OpenRead mode
  std::size_t ahead_end_ = 0;      // bytes read ahead into ahead_
  std::size_t ahead_next_ = 0;     // the next of them to deliver
};

// What the system needs for a TReplacingFileStream until its file is put in
// place or discarded; defined with the stream's code for each system.
struct TPendingReplacement;

// A new file that takes the place of the file named `path` only once it is
// complete: it is written in the same folder, without any name where the
// file system allows (so that nothing is left when the process dies), else
// under a temporary name. Commit puts it under `path` in one step, with the
// permission bits of the file it replaces; destroyed without Commit, it
// leaves no file behind and `path` exactly as it was.
//
// The rules for the name are those of TFileStream's Create: a directory, a
// file without any write permission bit (also for the superuser), a file the
// process may not write, and a file that another holder keeps locked (the
// input itself, through any link, included) raise EFCreateError "Cannot
// create file %s" and stay untouched. A file to be replaced is kept locked
// from the start; so is the new file once it is in place, until the stream
// is destroyed. A path that is a symbolic link has the file it leads to
// replaced, so the link stays; a device or a pipe is written straight.
// On Windows the new file always has a temporary name until its commit, and
// takes the attributes of the file it replaces instead of permission bits;
// the file to be replaced, and the new file, can be read by others meanwhile,
// but not written.
class TReplacingFileStream : public THandleStream {
 public:
  explicit TReplacingFileStream(const std::string& path);
  ~TReplacingFileStream() override;

  // Puts the file written so far under the path. EFCreateError "Cannot
  // create file %s" when it cannot be put there; the file that was there
  // then stays as it was. Runs once.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  TReplacingFileStream(const std::string& path, std::unique_ptr<TPendingReplacement> pending);

  std::string path_;
  std::unique_ptr<TPendingReplacement> pending_;
  bool committed_ = false;
};

}  // namespace formfile
