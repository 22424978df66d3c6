#include "bytesink.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formfile/errors.h"
#include "workblocks.h"

namespace formfile {

TByteSink::TByteSink(TStream& output, std::size_t buffer_size)
    : output_(output), buffer_(TakeWorkBlock(buffer_size)), capacity_(buffer_size) {}

TByteSink::~TByteSink() {
  if (released_) return;
  try {
    Release();
  } catch (const Exception&) {
    // Only reached when nobody called Release, that is while a failure
    // passes; that failure is the one the caller gets to see.
  }
}

void TByteSink::Flush() {
  if (used_ == 0) return;
  const std::size_t count = used_;
  used_ = 0;
  handed_ += count;
  if (output_.Write(buffer_.get(), count) != count)
    throw EWriteError(std::string(messages::kStreamWriteError));
}

void TByteSink::Release() {
  if (released_) return;
  released_ = true;
  Flush();
  output_.Flush();
}

void TByteSink::EmitPiece(const void* bytes, std::size_t count) {
  // A piece as large as the buffer goes out whole, after what is buffered,
  // instead of through the buffer in parts.
  if (count >= capacity_) {
    Flush();
    handed_ += count;
    if (output_.Write(bytes, count) != count)
      throw EWriteError(std::string(messages::kStreamWriteError));
    return;
  }
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    if (used_ == capacity_) Flush();
    const std::size_t take = std::min(count, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, in, take);
    used_ += take;
    in += take;
    count -= take;
  }
}

bool TByteSink::CanGoBack() {
  if (rewrite_ == Rewrite::Unknown) {
    const std::int64_t position = output_.CanRewrite() ? output_.Position() : -1;
    rewrite_ = position >= 0 && position == output_.Size() ? Rewrite::Yes : Rewrite::No;
    if (rewrite_ == Rewrite::Yes) origin_ = position - static_cast<std::int64_t>(handed_);
  }
  return rewrite_ == Rewrite::Yes;
}

void TByteSink::Overwrite(std::int64_t position, const std::uint8_t* bytes, std::size_t count) {
  const std::int64_t buffer_start = origin_ + static_cast<std::int64_t>(handed_);
  // The part before the buffer went out already; the output goes back for it.
  if (position < buffer_start) {
    const auto before = std::min(count, static_cast<std::size_t>(buffer_start - position));
    output_.Seek(position, SeekOrigin::Begin);
    output_.WriteBuffer(bytes, before);
    output_.Seek(buffer_start, SeekOrigin::Begin);
    position += static_cast<std::int64_t>(before);
    bytes += before;
    count -= before;
  }
  if (count > 0) std::memcpy(buffer_.get() + (position - buffer_start), bytes, count);
}

void TByteSink::CutBack(std::int64_t position) {
  const std::int64_t buffer_start = origin_ + static_cast<std::int64_t>(handed_);
  if (position >= buffer_start) {
    used_ = static_cast<std::size_t>(position - buffer_start);
    return;
  }
  used_ = 0;
  handed_ = static_cast<std::uint64_t>(position - origin_);
  output_.SetSize(position);
  output_.Seek(position, SeekOrigin::Begin);
}

}  // namespace formfile
