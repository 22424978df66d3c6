#include "segments.h"

#include <algorithm>
#include <cstring>

namespace formfile {

bool HasAtLeast(TStream& input, std::int64_t bytes) {
  const std::int64_t position = input.Position();
  if (position < 0) return false;
  const std::int64_t size = input.Size();
  return size >= 0 && size - position >= bytes;
}

std::size_t TSegmentInput::Read(void* buffer, std::size_t count) {
  const std::size_t piece = std::min(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, piece);
  position_ += piece;
  return piece;
}

std::size_t TSegmentInput::Write(const void*, std::size_t) { return 0; }

std::int64_t TSegmentInput::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t target = offset;
  if (origin == SeekOrigin::Current) target += static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) target += static_cast<std::int64_t>(bytes_.size());
  if (target < 0 || target > static_cast<std::int64_t>(bytes_.size())) return -1;
  position_ = static_cast<std::size_t>(target);
  return target;
}

}  // namespace formfile
