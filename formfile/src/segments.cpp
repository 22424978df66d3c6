#include "segments.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace formfile {

std::shared_ptr<const TSegment> TKeptSegments::At(std::size_t index) {
  if (index < first_index_) return nullptr;
  while (index - first_index_ >= kept_.size())
    if (!CutNext()) return nullptr;
  return kept_[index - first_index_];
}

std::unique_ptr<char[]> TKeptSegments::TakeRoom(std::size_t capacity) {
  if (spare_.empty()) return std::make_unique_for_overwrite<char[]>(capacity);
  std::unique_ptr<char[]> room = std::move(spare_.back());
  spare_.pop_back();
  return room;
}

void TKeptSegments::DropPassed() {
  // The reader may move back over what it holds in its buffer.
  constexpr std::int64_t kKeptBehind = 16 * 1024;
  while (kept_.size() > 1 && kept_.front()->End() + kKeptBehind <= position_) {
    // A segment that another thread still holds keeps its room.
    if (kept_.front().use_count() == 1) spare_.push_back(std::move(kept_.front()->data));
    kept_.pop_front();
    ++first_index_;
  }
}

std::size_t TKeptSegments::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // The kept segment that holds the read position, cutting more as needed.
    const TSegment* holder = nullptr;
    for (const auto& segment : kept_) {
      if (segment->start <= position_ && position_ < segment->End()) {
        holder = segment.get();
        break;
      }
    }
    if (holder == nullptr) {
      if ((!kept_.empty() && position_ < kept_.back()->End()) || !CutNext()) break;
      continue;
    }
    const auto from = static_cast<std::size_t>(position_ - holder->start);
    const std::size_t piece = std::min(count - done, holder->size - from);
    std::memcpy(out + done, holder->data.get() + from, piece);
    done += piece;
    position_ += static_cast<std::int64_t>(piece);
  }
  DropPassed();
  return done;
}

std::size_t TKeptSegments::Write(const void*, std::size_t) { return 0; }

std::int64_t TKeptSegments::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t target = 0;
  switch (origin) {
    case SeekOrigin::Begin:
      target = offset - origin_;
      break;
    case SeekOrigin::Current:
      target = position_ + offset;
      break;
    case SeekOrigin::End:
      return -1;
  }
  // Back before the segments kept too: a tokenizer released in a long hex
  // block moves back to the block's "{", and nothing reads after that but
  // the input, which Release moves there as well.
  if (target < 0 || target > NextSegmentStart()) return -1;
  position_ = target;
  DropPassed();
  return origin_ + position_;
}

void TKeptSegments::Release() {
  // The input stands where the bytes read from it end.
  input_.Seek(position_ - read_end_, SeekOrigin::Current);
}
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
