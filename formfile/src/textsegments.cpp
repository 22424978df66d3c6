#include "textsegments.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "formfile/errors.h"
#include "textname.h"

namespace formfile {

namespace {

// Bytes taken from the input at a time while the end of a segment is looked
// for, and how far it is looked for at most.
constexpr std::size_t kSearchPiece = 4096;
constexpr std::size_t kSearchBytes = 16 * 1024;

// The line from `start` to the line feed at `feed`, without a carriage
// return before the feed.
std::string_view LineBetween(std::string_view text, std::size_t start, std::size_t feed) {
  std::size_t end = feed;
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// The count of blanks that begin `line`.
std::size_t Indentation(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

// Whether `line`, after `indent` blanks, begins with one of the keywords
// that open an object, followed by a blank.
bool OpensObject(std::string_view line, std::size_t indent) {
  const std::string_view rest = line.substr(indent);
  const std::size_t word = rest.find(' ');
  if (word == std::string_view::npos) return false;
  const std::string_view first = rest.substr(0, word);
  return SameAsKeyword(first, kObjectKeyword) || SameAsKeyword(first, kInheritedKeyword) ||
         SameAsKeyword(first, kInlineKeyword);
}

}  // namespace

TTextSegments::TTextSegments(TStream& input, std::size_t segment_bytes)
    : input_(input),
      segment_bytes_(std::max<std::size_t>(segment_bytes, 1)),
      capacity_(segment_bytes_ + segment_bytes_ / 4 + kSearchPiece) {}

std::shared_ptr<const TSegment> TTextSegments::At(std::size_t index) {
  if (index < first_index_) return nullptr;
  while (index - first_index_ >= kept_.size())
    if (!CutNext()) return nullptr;
  return kept_[index - first_index_];
}

bool TTextSegments::CutNext() {
  std::unique_ptr<char[]> room;
  if (spare_.empty()) {
    room = std::make_unique_for_overwrite<char[]>(capacity_);
  } else {
    room = std::move(spare_.back());
    spare_.pop_back();
  }
  // What was read behind the last cut comes first.
  std::size_t size = ahead_size_;
  if (size != 0) std::memcpy(room.get(), ahead_.get(), size);
  ahead_size_ = 0;
  const auto fill = [&](std::size_t up_to) {
    while (!input_ended_ && size < up_to) {
      const std::size_t got = input_.Read(room.get() + size, up_to - size);
      if (got == 0) input_ended_ = true;
      size += got;
      read_end_ += static_cast<std::int64_t>(got);
    }
  };
  fill(segment_bytes_);
  if (size == 0) {
    spare_.push_back(std::move(room));
    return false;
  }

  auto segment = std::make_shared<TSegment>();
  segment->start = kept_.empty() ? position_ : kept_.back()->End();
  segment->first_object = next_first_object_;
  segment->open = next_open_;
  next_first_object_ = -1;
  next_open_ = 0;

  // The first fitting line start from the segment's size on; at the end of
  // the text, the rest; with none within kSearchBytes (or a quarter of the
  // size) more, the last line start: the text is most likely in a large
  // value there.
  const std::size_t limit = segment_bytes_ + std::min(segment_bytes_ / 4, kSearchBytes);
  // From the line that holds the segment's last byte, which may be the
  // "end" line before a cut.
  std::size_t from = segment_bytes_ - 1;
  if (from >= 1 && from <= size) {
    const std::size_t feed = std::string_view(room.get(), size).rfind('\n', from - 1);
    if (feed != std::string_view::npos) from = feed;
  }
  std::size_t cut = 0;
  for (;;) {
    if (input_ended_) {
      cut = size;
      break;
    }
    cut = FindCut(room.get(), size, from, segment->start);
    if (cut != 0) break;
    if (size >= limit) {
      const std::string_view text(room.get(), size);
      const std::size_t feed = text.rfind('\n');
      cut = feed != std::string_view::npos && feed >= segment_bytes_ ? feed + 1 : size;
      break;
    }
    fill(std::min(size + kSearchPiece, limit));
  }
  if (cut < size) {
    if (!ahead_) ahead_ = std::make_unique_for_overwrite<char[]>(capacity_);
    ahead_size_ = size - cut;
    std::memcpy(ahead_.get(), room.get() + cut, ahead_size_);
  }
  segment->data = std::move(room);
  segment->size = cut;
  kept_.push_back(std::move(segment));
  return true;
}

std::size_t TTextSegments::FindCut(const char* data, std::size_t size, std::size_t& from,
                                   std::int64_t start) {
  const std::string_view text(data, size);
  for (;;) {
    // The line after the line feed at or after `from`, when it is an "end"
    // line, and the line after it: both must be there whole.
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos) return 0;
    const std::size_t line_start = feed + 1;
    const std::size_t line_feed = text.find('\n', line_start);
    if (line_feed == std::string_view::npos) return 0;
    const std::string_view line = LineBetween(text, line_start, line_feed);
    const std::size_t indent = Indentation(line);
    if (indent >= 2 && SameAsKeyword(line.substr(indent), kEndKeyword)) {
      const std::size_t next_start = line_feed + 1;
      const std::size_t next_feed = text.find('\n', next_start);
      if (next_feed == std::string_view::npos) return 0;
      const std::string_view next = LineBetween(text, next_start, next_feed);
      if (Indentation(next) == indent && OpensObject(next, indent)) {
        next_first_object_ = start + static_cast<std::int64_t>(next_start + indent);
        next_open_ = static_cast<int>(indent / 2);
        return next_start;
      }
    }
    from = line_start;
  }
}

void TTextSegments::DropPassed() {
  // The reader may move back over what it holds in its buffer.
  constexpr std::int64_t kKeptBehind = 16 * 1024;
  while (kept_.size() > 1 && kept_.front()->End() + kKeptBehind <= position_) {
    // A segment that another thread still holds keeps its room.
    if (kept_.front().use_count() == 1) spare_.push_back(std::move(kept_.front()->data));
    kept_.pop_front();
    ++first_index_;
  }
}

std::size_t TTextSegments::Read(void* buffer, std::size_t count) {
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

std::size_t TTextSegments::Write(const void*, std::size_t) { return 0; }

std::int64_t TTextSegments::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t target = offset;
  if (origin == SeekOrigin::Current) target += position_;
  if (origin == SeekOrigin::End) return -1;
  // Back before the segments kept too: the tokenizer, released in a long
  // hex block, moves back to the block's "{", and nothing reads after that
  // but the input, which Release moves there as well.
  const std::int64_t last = kept_.empty() ? position_ : kept_.back()->End();
  if (target < 0 || target > last) return -1;
  position_ = target;
  DropPassed();
  return position_;
}

void TTextSegments::Release() {
  // The input stands where the bytes read from it end.
  input_.Seek(position_ - read_end_, SeekOrigin::Current);
}

}  // namespace formfile
