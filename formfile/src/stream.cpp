#include "formfile/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formfile/errors.h"
#include "keptfile.h"

namespace formfile {

std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, SeekOrigin::Current);
  const std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Begin);
  return size;
}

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
  if (needed > std::numeric_limits<std::size_t>::max() - kMaxGrowthAhead - kGrowthStep)
    throw EStreamError(std::string(messages::kMemoryStreamError));
  auto whole_steps = [](std::size_t n) {
    return (n + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  };
  // Ahead of what is needed by a quarter of what there is, at most 8 MB, so
  // that a stream written in small pieces is not copied at every step and
  // never holds more than 8 MB it does not use; only what is needed when
  // memory is short.
  const std::size_t exact = whole_steps(needed);
  const std::size_t ahead =
      std::max(exact, whole_steps(capacity_ + std::min(capacity_ / 4, kMaxGrowthAhead)));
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

void TMemoryStream::SetSize(std::size_t size) {
  Reserve(size);
  if (size > size_) std::memset(memory_ + size_, 0, size - size_);
  size_ = size;
  if (position_ > size_) position_ = size_;
}

// ---------------------------------------------------------------- file

TFileStream::TFileStream(const std::string& path, Mode mode) : THandleStream({}), path_(path) {
  if (!OpenKept(path, mode, handle_)) {
    if (mode == Mode::Create) throw EFCreateError(FormatMessage(messages::kCannotCreateFile, path));
    throw EFOpenError(FormatMessage(messages::kCannotOpenFile, path));
  }
  if (mode == Mode::OpenRead) ahead_.reset(new char[kReadAhead]);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (!ahead_) return THandleStream::Read(buffer, count);
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (ahead_next_ == ahead_end_) {
      // Large pieces go straight to the caller; small ones through a block.
      if (count - done >= kReadAhead) return done + THandleStream::Read(out + done, count - done);
      ahead_next_ = 0;
      ahead_end_ = THandleStream::Read(ahead_.get(), kReadAhead);
      if (ahead_end_ == 0) break;
    }
    const std::size_t take = std::min(count - done, ahead_end_ - ahead_next_);
    std::memcpy(out + done, ahead_.get() + ahead_next_, take);
    ahead_next_ += take;
    done += take;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const auto unread = static_cast<std::int64_t>(ahead_end_ - ahead_next_);
  if (origin == SeekOrigin::Current) {
    // Within what was read ahead: no system call at all.
    const auto back = static_cast<std::int64_t>(ahead_next_);
    if (offset >= -back && offset <= unread) {
      ahead_next_ = static_cast<std::size_t>(static_cast<std::int64_t>(ahead_next_) + offset);
      return THandleStream::Seek(0, SeekOrigin::Current) - (unread - offset);
    }
    offset -= unread;  // relative to the file's own position, which is ahead
  }
  ahead_next_ = ahead_end_ = 0;
  return THandleStream::Seek(offset, origin);
}

TFileStream::~TFileStream() { CloseKept(handle_); }

}  // namespace formfile
