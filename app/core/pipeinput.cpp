/*
 * Puts a window of remembered bytes in front of a source that is read only forwards. Fresh bytes
 * go through ReadSource, which files each one in the ring and the earliest also in start_, then
 * advances read_. Read and Seek move position_, which may lag behind read_; Kept decides whether a
 * lagging position can still be served from memory.
 */
#include "app/core/pipeinput.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vormflip {

namespace {

constexpr auto kKeptBytes = static_cast<std::int64_t>(TPipeInput::kKept);

}  // namespace

// The ring starts uninitialised; Kept admits only positions below read_, so no byte is taken from
// it before it is filled.
TPipeInput::TPipeInput(std::unique_ptr<formfile::TStream> source)
    : source_(std::move(source)), recent_(new char[kKept]) {}

// After 200000 bytes, positions 0 to 65535 and 134464 to 199999 are kept and those between are
// gone.
bool TPipeInput::Kept(std::int64_t position) const {
  return position >= 0 && position < read_ &&
         (position < static_cast<std::int64_t>(start_.size()) || position >= read_ - kKeptBytes);
}

std::size_t TPipeInput::ReadSource(char* buffer, std::size_t count) {
  const std::size_t got = source_->Read(buffer, count);
  const auto got_bytes = static_cast<std::int64_t>(got);
  if (start_.size() < kKept) start_.append(buffer, std::min(got, kKept - start_.size()));
  // Only the last kKept of the bytes can stay in the ring.
  for (std::size_t done = got > kKept ? got - kKept : 0; done < got;) {
    // The ring index comes from the absolute position, so read_ must still hold its old value
    // here. With read_ at 65000 and 1000 bytes got, 536 go to the ring's end and 464 to its front.
    const auto at =
        static_cast<std::size_t>((read_ + static_cast<std::int64_t>(done)) % kKeptBytes);
    const std::size_t piece = std::min(got - done, kKept - at);
    std::memcpy(recent_.get() + at, buffer + done, piece);
    done += piece;
  }
  read_ += got_bytes;
  return got;
}

std::size_t TPipeInput::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // First what was read before and is kept, then on from the source.
  while (done < count && position_ < read_) {
    // Bytes that have left both stores cannot be had again, so the read ends short here instead of
    // skipping over the gap.
    if (!Kept(position_)) return done;
    std::size_t piece = 0;
    if (position_ < static_cast<std::int64_t>(start_.size())) {
      const auto at = static_cast<std::size_t>(position_);
      piece = std::min(count - done, start_.size() - at);
      std::memcpy(out + done, start_.data() + at, piece);
    } else {
      const auto at = static_cast<std::size_t>(position_ % kKeptBytes);
      // A piece stops at the caller's count, at the ring's end, or at read_, beyond which the ring
      // holds older bytes.
      piece = std::min({count - done, kKept - at, static_cast<std::size_t>(read_ - position_)});
      std::memcpy(out + done, recent_.get() + at, piece);
    }
    done += piece;
    position_ += static_cast<std::int64_t>(piece);
  }
  if (done < count) {
    const std::size_t got = ReadSource(out + done, count - done);
    done += got;
    position_ += static_cast<std::int64_t>(got);
  }
  return done;
}

std::int64_t TPipeInput::Seek(std::int64_t offset, formfile::SeekOrigin origin) {
  // The length of the source is unknown until it runs out, so no position can be reckoned from the
  // end.
  if (origin == formfile::SeekOrigin::End) return -1;
  const std::int64_t target = origin == formfile::SeekOrigin::Current ? position_ + offset : offset;
  if (target == position_) return position_;
  if (target < read_) {
    if (!Kept(target)) return -1;
    position_ = target;
    return position_;
  }
  // Ahead: read on to it, keeping what goes by.
  position_ = read_;
  char block[4096];
  while (position_ < target) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(target - position_, static_cast<std::int64_t>(sizeof block)));
    const std::size_t got = ReadSource(block, want);
    position_ += static_cast<std::int64_t>(got);
    // A short read counts as the end of the source; the position returned is then below the one
    // asked for.
    if (got < want) break;
  }
  return position_;
}

}  // namespace vormflip
