#include "formfile/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formfile/errors.h"
#include "keptfile.h"
#include "replacingfile.h"
#include "workblocks.h"

namespace formfile {

std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, SeekOrigin::Current);
  const std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Begin);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EWriteError(std::string(messages::kStreamWriteError)); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError(std::string(messages::kStreamReadError));
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count)
    throw EWriteError(std::string(messages::kStreamWriteError));
}

// ---------------------------------------------------------------- memory

TMemoryStream::~TMemoryStream() { std::free(memory_); }

void* TMemoryStream::Reallocate(void* memory, std::size_t capacity) {
  if (capacity == 0) {
    std::free(memory);
    return nullptr;
  }
  return std::realloc(memory, capacity);
}

void TMemoryStream::Reserve(std::size_t needed) {
  if (needed <= capacity_) return;
  if (needed > std::numeric_limits<std::size_t>::max() - kGrowthStep)
    throw EStreamError(std::string(messages::kMemoryStreamError));
  auto whole_steps = [](std::size_t n) {
    return (n + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  };
  // A quarter of what there is ahead of what is needed, so that a stream
  // written in small pieces is copied a bounded number of times per byte in
  // all (its cost stays in proportion to its size); only what is needed when
  // memory is short.
  const std::size_t exact = whole_steps(needed);
  const std::size_t quarter = capacity_ / 4;
  const std::size_t ahead = capacity_ > std::numeric_limits<std::size_t>::max() / 2 - kGrowthStep
                                ? exact
                                : std::max(exact, whole_steps(capacity_ + quarter));
  void* grown = Reallocate(memory_, ahead);
  std::size_t capacity = ahead;
  if (grown == nullptr && ahead > exact) {
    grown = Reallocate(memory_, exact);
    capacity = exact;
  }
  if (grown == nullptr) throw EStreamError(std::string(messages::kMemoryStreamError));
  memory_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= size_ || count == 0) return 0;
  const std::size_t available = size_ - position_;
  if (count > available) count = available;
  std::memcpy(buffer, memory_ + position_, count);
  position_ += count;
  return count;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (count > std::numeric_limits<std::size_t>::max() - position_)
    throw EStreamError(std::string(messages::kMemoryStreamError));
  const std::size_t end = position_ + count;
  if (end > size_) {
    Reserve(end);
    if (position_ > size_) std::memset(memory_ + size_, 0, position_ - size_);
    size_ = end;
  }
  std::memcpy(memory_ + position_, buffer, count);
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(size_);
  std::int64_t target = base + offset;
  if (target < 0) target = 0;
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t new_size) {
  const auto size = static_cast<std::size_t>(new_size < 0 ? 0 : new_size);
  Reserve(size);
  if (size > size_) std::memset(memory_ + size_, 0, size - size_);
  size_ = size;
  if (position_ > size_) position_ = size_;
}

// ---------------------------------------------------------------- blocks

TBufferedHandleStream::~TBufferedHandleStream() { ReleaseBlocks(); }

void TBufferedHandleStream::ReleaseBlocks(bool give_back) noexcept {
  SendHeld();
  if (give_back && ahead_next_ != ahead_end_)
    SystemSeek(-static_cast<std::int64_t>(ahead_end_ - ahead_next_), SeekOrigin::Current);
  ahead_next_ = ahead_end_ = 0;
  at_end_ = false;
}

bool TBufferedHandleStream::SendHeld() noexcept {
  if (behind_used_ == 0) return !write_failed_;
  const std::size_t count = behind_used_;
  behind_used_ = 0;
  if (SystemWrite(behind_.get(), count) != count) write_failed_ = true;
  return !write_failed_;
}

std::size_t TBufferedHandleStream::SystemRead(void* buffer, std::size_t count) {
  const std::size_t got = THandleStream::Read(buffer, count);
  if (system_position_ >= 0) system_position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t TBufferedHandleStream::SystemWrite(const void* buffer, std::size_t count) {
  const std::size_t put = THandleStream::Write(buffer, count);
  if (system_position_ >= 0) system_position_ += static_cast<std::int64_t>(put);
  return put;
}

std::int64_t TBufferedHandleStream::SystemSeek(std::int64_t offset, SeekOrigin origin) {
  // Asking where it stands, or moving to where it stands, needs no call.
  if (system_position_ >= 0 && ((origin == SeekOrigin::Current && offset == 0) ||
                                (origin == SeekOrigin::Begin && offset == system_position_)))
    return system_position_;
  const std::int64_t position = THandleStream::Seek(offset, origin);
  system_position_ = keeps_position_ && position >= 0 ? position : -1;
  return position;
}

std::size_t TBufferedHandleStream::Read(void* buffer, std::size_t count) {
  SendHeld();
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (ahead_next_ == ahead_end_) {
      // Large pieces go straight to the caller; small ones through a block.
      // The block used up is forgotten then: it no longer lies just behind
      // the position, where a seek back would look for it.
      if (count - done >= kReadAhead) {
        ahead_next_ = ahead_end_ = 0;
        return done + SystemRead(out + done, count - done);
      }
      // A block that came short ended at the end of the file: no read more
      // until the position moves.
      if (at_end_) break;
      if (!ahead_) ahead_ = TakeWorkBlock(kReadAhead);
      ahead_next_ = 0;
      ahead_end_ = SystemRead(ahead_.get(), kReadAhead);
      at_end_ = ahead_end_ < kReadAhead;
      if (ahead_end_ == 0) break;
    }
    const std::size_t take = std::min(count - done, ahead_end_ - ahead_next_);
    std::memcpy(out + done, ahead_.get() + ahead_next_, take);
    ahead_next_ += take;
    done += take;
  }
  return done;
}

std::size_t TBufferedHandleStream::Write(const void* buffer, std::size_t count) {
  if (ahead_next_ != ahead_end_) {
    // The descriptor stands after the bytes read ahead; the write belongs at
    // the stream's position.
    SystemSeek(-static_cast<std::int64_t>(ahead_end_ - ahead_next_), SeekOrigin::Current);
    ahead_next_ = ahead_end_ = 0;
  }
  at_end_ = false;
  if (write_failed_) return 0;
  if (count >= kWriteBehind) return SendHeld() ? SystemWrite(buffer, count) : 0;
  if (behind_used_ + count > kWriteBehind && !SendHeld()) return 0;
  if (!behind_) behind_ = TakeWorkBlock(kWriteBehind);
  std::memcpy(behind_.get() + behind_used_, buffer, count);
  behind_used_ += count;
  return count;
}

std::int64_t TBufferedHandleStream::Seek(std::int64_t offset, SeekOrigin origin) {
  if (behind_used_ != 0) {
    // Asking where the stream stands does not send the block.
    if (origin == SeekOrigin::Current && offset == 0)
      return SystemSeek(0, SeekOrigin::Current) + static_cast<std::int64_t>(behind_used_);
    SendHeld();
  }
  const auto unread = static_cast<std::int64_t>(ahead_end_ - ahead_next_);
  if (origin == SeekOrigin::Current) {
    // Within what was read ahead: no system call but the one for the position.
    const auto back = static_cast<std::int64_t>(ahead_next_);
    if (offset >= -back && offset <= unread) {
      ahead_next_ = static_cast<std::size_t>(static_cast<std::int64_t>(ahead_next_) + offset);
      return SystemSeek(0, SeekOrigin::Current) - (unread - offset);
    }
    offset -= unread;  // relative to the descriptor's own position, which is ahead
  }
  ahead_next_ = ahead_end_ = 0;
  at_end_ = false;
  return SystemSeek(offset, origin);
}

void TBufferedHandleStream::SetSize(std::int64_t size) {
  // A block that failed to go out does not keep the file from being cut: a
  // cut back is how a failed write is taken out again (a full disk). The
  // failure is reported once the cut is made.
  const bool sent = SendHeld();
  ReleaseBlocks();
  // Where the handle stands is asked again afterwards, whatever the system's
  // way of resizing did.
  system_position_ = -1;
  THandleStream::SetSize(size);
  if (!sent) throw EWriteError(std::string(messages::kStreamWriteError));
}

void TBufferedHandleStream::Flush() {
  if (!SendHeld()) throw EWriteError(std::string(messages::kStreamWriteError));
}

// ---------------------------------------------------------------- file

TFileStream::TFileStream(const std::string& path, Mode mode)
    : TBufferedHandleStream(kNoHandle), path_(path) {
  bool disk_file = false;
  if (!OpenKept(path, mode, handle_, disk_file)) {
    if (mode == Mode::Create) throw EFCreateError(FormatMessage(messages::kCannotCreateFile, path));
    throw EFOpenError(FormatMessage(messages::kCannotOpenFile, path));
  }
  if (disk_file) KeepsItsPosition();
}

TFileStream::~TFileStream() {
  // Before the file is closed: its handle may be another file's at once.
  // What was read ahead need not go back to a file about to close.
  ReleaseBlocks(false);
  CloseKept(handle_);
}

// ---------------------------------------------------------------- replacing file

TReplacingFileStream::TReplacingFileStream(const std::string& path, FileHandle source,
                                           Replaces replaces)
    : TBufferedHandleStream(kNoHandle),
      path_(path),
      pending_(BeginReplacement(path, source, replaces == Replaces::Source, handle_)) {
  if (!pending_) throw EFCreateError(FormatMessage(messages::kCannotCreateFile, path));
  KeepsItsPosition();
}

TReplacingFileStream::~TReplacingFileStream() {
  // Before the file is closed: its handle may be another file's at once.
  if (pending_) ReleaseBlocks(false);
}

void TReplacingFileStream::Commit() {
  if (committed_) return;
  Flush();
  if (!PutInPlace(*pending_))
    throw EFCreateError(FormatMessage(messages::kCannotCreateFile, path_));
  committed_ = true;
}

}  // namespace formfile
