// Byte streams: a position, a size, plain reads and writes that report how
// much they handled, and checked ones that raise when they fall short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace formfile {

enum class SeekOrigin { Begin, Current, End };

// A working buffer of the library's own (a file stream's blocks, a reader's
// buffer): when let go, it goes back to the calling thread's keep of such
// blocks, for its next conversion, or to the allocator when that keep is full.
struct TWorkBlockReturn {
  std::size_t size = 0;
  void operator()(std::uint8_t* block) const noexcept;
};
using TWorkBlock = std::unique_ptr<std::uint8_t[], TWorkBlockReturn>;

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
  // Cuts the stream to `size` bytes, or lengthens it with zeros; the position
  // stays, but not beyond the new end. EWriteError "Stream write error" when
  // the stream cannot be resized.
  virtual void SetSize(std::int64_t size);
  // Whether bytes written earlier can be written over after a seek back, and
  // the stream cut back with SetSize: true for memory and for regular files
  // not opened for appending, false for pipes, terminals and the like.
  virtual bool CanRewrite() { return false; }
  // Hands whatever the stream still holds back on to where it goes (a file
  // written in large blocks); EWriteError "Stream write error" when that
  // falls short. Writers call it on success, so that a full disk is reported.
  virtual void Flush() {}

  // Checked read and write: EReadError "Stream read error" / EWriteError
  // "Stream write error" when fewer bytes than `count` are handled.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
};

// A growable stream in memory. Its capacity grows in whole multiples of 8192
// bytes, a quarter of what it holds ahead of what is written, so that a
// stream written in small pieces costs time in proportion to its size; when
// it cannot grow, EStreamError "Out of memory while expanding memory stream".
// Reading past the end delivers fewer bytes; writing past the end fills the
// gap with zeros.
class TMemoryStream : public TStream {
 public:
  static constexpr std::size_t kGrowthStep = 8192;

  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t size) override;
  bool CanRewrite() override { return true; }

  const char* Memory() const { return memory_; }
  std::size_t Capacity() const { return capacity_; }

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
// No open file (INVALID_HANDLE_VALUE).
inline const FileHandle kNoHandle = reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(-1));
#else
// An open file of the system: a file descriptor.
using FileHandle = int;
// No open file.
inline constexpr FileHandle kNoHandle = -1;
#endif

// Whether two open handles stand for one and the same file on a disk: a
// regular file, the same device and inode (on Windows: a disk file, the same
// volume and file index). False for pipes, terminals and devices, and for a
// handle that is no open file.
bool SameDiskFile(FileHandle first, FileHandle second);

// A stream on an open file of the system; the caller keeps the handle. Every
// read and write is a system call.
class THandleStream : public TStream {
 public:
  explicit THandleStream(FileHandle handle) : handle_(handle) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  bool CanRewrite() override;
  FileHandle Handle() const { return handle_; }

 protected:
  FileHandle handle_;
};

// A stream on an open file of the system that goes to the system in large
// blocks: small reads are served from blocks of kReadAhead bytes read ahead,
// small writes gather in a block of kWriteBehind bytes that goes out when it
// is full, before any seek or read, at Flush and at release. Positions,
// seeking and sizes behave as without the blocks; a failure of a write that
// was held back shows at the next write, Flush or resize (which resizes all
// the same, so that a failed write can be cut back out). The caller keeps
// the handle; what is still held goes out when the stream is released,
// and a failure there is swallowed (call Flush to see it).
class TBufferedHandleStream : public THandleStream {
 public:
  static constexpr std::size_t kReadAhead = 64 * 1024;
  static constexpr std::size_t kWriteBehind = 256 * 1024;

  explicit TBufferedHandleStream(FileHandle handle) : THandleStream(handle) {}
  ~TBufferedHandleStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  void Flush() override;
  // A file that keeps its own position can be: it is one on a disk, opened
  // here without appending.
  bool CanRewrite() override { return keeps_position_ || THandleStream::CanRewrite(); }

 protected:
  // Sends what is held back and, with `give_back`, gives the bytes read ahead
  // but not delivered back to the file, so that its own position is the
  // stream's. Raises nothing.
  void ReleaseBlocks(bool give_back = true) noexcept;
  // For a file this stream opened itself, just now: nothing else moves its
  // position, and appending does not, so the position is kept here from
  // its start on instead of asked of the system each time.
  void KeepsItsPosition() noexcept {
    system_position_ = 0;
    keeps_position_ = true;
  }

 private:
  // Sends the block held back; false when this or an earlier one went out
  // short.
  bool SendHeld() noexcept;
  // The handle's own reads, writes and seeks, which keep system_position_.
  std::size_t SystemRead(void* buffer, std::size_t count);
  std::size_t SystemWrite(const void* buffer, std::size_t count);
  std::int64_t SystemSeek(std::int64_t offset, SeekOrigin origin);

  TWorkBlock ahead_;
  std::size_t ahead_end_ = 0;   // bytes read ahead into ahead_
  std::size_t ahead_next_ = 0;  // the next of them to deliver
  bool at_end_ = false;         // the last block came short: the end is reached
  TWorkBlock behind_;
  std::size_t behind_used_ = 0;  // bytes held back in behind_
  bool write_failed_ = false;    // a block went out short: later writes fail
  bool keeps_position_ = false;
  std::int64_t system_position_ = -1;  // where the handle stands; -1: ask
};

// A stream on a named file, kept from others while it is open: nobody else
// can open it meanwhile, and the open fails when somebody else has it open.
// On Windows the file is opened without sharing; elsewhere an exclusive
// advisory lock (flock) is taken without waiting.
//   OpenRead: an existing file, for reading only; failures raise EFOpenError
//     "Cannot open file %s".
//   OpenReadRegular: as OpenRead, but only a regular file under its own
//     name: a symbolic link at the name (on Windows any reparse point), a
//     folder, a pipe, a socket or a device is refused, without waiting for a
//     pipe's writer. For names found by walking a folder that others can
//     write to.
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
// Reads and writes go to the system in large blocks (TBufferedHandleStream),
// so that readers and writers working in small pieces cost one system call
// per block.
class TFileStream : public TBufferedHandleStream {
 public:
  enum class Mode { OpenRead, OpenReadRegular, Create };

  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// What the system needs for a TReplacingFileStream until its file is put in
// place or discarded, and how it is discarded; both defined with the
// system's part of the stream.
struct TPendingReplacement;
struct TPendingReplacementDeleter {
  void operator()(TPendingReplacement* pending) const noexcept;
};

// A new file that takes the place of the file named `path` only once it is
// complete: it is written in the same folder, without any name where the
// file system allows (so that nothing is left when the process dies), else
// under a temporary name. Commit puts it under `path` in one step, with the
// permission bits of the file it replaces; destroyed without Commit, it
// leaves no file behind and `path` exactly as it was.
//
// The name itself is replaced, never what it leads to: a symbolic link there
// gives way to the new file, as in the atomic save of an editor, and the file
// it led to is not written. The rules for the name are otherwise those of
// TFileStream's Create: a directory, a file without any write permission bit
// (also for the superuser), a file the process may not write, and a file
// that another holder keeps locked raise EFCreateError "Cannot create file
// %s" and stay untouched; so do a pipe, a socket and a device, which a
// replacement cannot take the place of. A file to be replaced is kept locked
// from the start; so is the new file once it is in place, until the stream
// is destroyed.
//
// `source`, when given, is the open file the new one is made from (the input
// of a conversion). A name that is that file, or a link that leads to it, is
// refused alike; and the new file is open to nobody whom the source keeps
// out: its group and other permission bits are at most the source's (then
// the umask applies to a new file, and a replaced file's bits are narrowed
// the same way).
//
// On Windows the new file always has a temporary name until its commit, and
// takes the attributes of the file it replaces instead of permission bits;
// the file to be replaced, and the new file, can be read by others meanwhile,
// but not written. A new file's access there follows its folder's rules,
// which the source does not narrow.
//
// With Replaces::Source the new file is to take the place of `source`
// itself, converted in place: the name must be that file under its own name
// (not a link to it), a regular file that may be written, and the source's
// own lock keeps it from others. On Windows, where the source is open without
// sharing, the source must be closed before Commit.
//
// It is written in large blocks as TBufferedHandleStream says; Commit sends
// what is still held first.
class TReplacingFileStream : public TBufferedHandleStream {
 public:
  enum class Replaces { Other, Source };

  explicit TReplacingFileStream(const std::string& path, FileHandle source = kNoHandle,
                                Replaces replaces = Replaces::Other);
  ~TReplacingFileStream() override;

  // Puts the file written so far under the path. EWriteError "Stream write
  // error" when what was held back does not go out whole, EFCreateError
  // "Cannot create file %s" when the file cannot be put there; the file that
  // was there then stays as it was. Runs once.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<TPendingReplacement, TPendingReplacementDeleter> pending_;
  bool committed_ = false;
};

}  // namespace formfile
