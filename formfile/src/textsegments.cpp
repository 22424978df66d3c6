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
    : TKeptSegments(input, 0),
      segment_bytes_(std::max<std::size_t>(segment_bytes, 1)),
      capacity_(segment_bytes_ + segment_bytes_ / 4 + kSearchPiece) {}

bool TTextSegments::CutNext() {
  std::unique_ptr<char[]> room = TakeRoom(capacity_);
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
    return false;
  }

  auto segment = std::make_shared<TSegment>();
  segment->start = NextSegmentStart();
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

}  // namespace formfile
