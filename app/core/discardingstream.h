// A stream that takes what a conversion writes and keeps nothing of it, for
// a conversion run only to see whether it succeeds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formfile/stream.h"

namespace vormflip {

// Moves as a file would, for writers that come back to fill in a header.
class TDiscardingStream : public formfile::TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    position_ += static_cast<std::int64_t>(count);
    if (position_ > size_) size_ = position_;
    return count;
  }
  std::int64_t Seek(std::int64_t offset, formfile::SeekOrigin origin) override {
    const std::int64_t base = origin == formfile::SeekOrigin::Begin     ? 0
                              : origin == formfile::SeekOrigin::Current ? position_
                                                                        : size_;
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
  }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t size) override {
    size_ = size;
    if (position_ > size_) position_ = size_;
  }
  bool CanRewrite() override { return true; }

 private:
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

}  // namespace vormflip
