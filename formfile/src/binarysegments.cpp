#include "binarysegments.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "extended.h"
#include "formfile/errors.h"
#include "littleendian.h"
#include "nesting.h"
#include "valuetag.h"

namespace formfile {

namespace {

// Bytes taken from the input at a time, at least.
constexpr std::size_t kReadPiece = 64 * 1024;

// The four bytes of a length, least significant first.
std::uint32_t FetchLength(TReader& reader) {
  return static_cast<std::uint32_t>(
      LittleEndian32(reinterpret_cast<const std::uint8_t*>(reader.FetchView(4).data())));
}

// Passes over one value of any tag, the later versions' too, the tag's high
// bit ignored; `depth` values hold it.
void PassValue(TReader& reader, int depth) {
  if (depth >= kMaxNestingDepth) throw EReadError(std::string(messages::kNestingTooDeep));
  switch (static_cast<ValueTag>(reader.FetchTag() & 0x7F)) {
    case ValueTag::List:
      while (!reader.AtEndMarker()) PassValue(reader, depth + 1);
      reader.ExpectEndMarker();
      break;
    case ValueTag::Int8:
      reader.Skip(1);
      break;
    case ValueTag::Int16:
      reader.Skip(2);
      break;
    case ValueTag::Int32:
    case ValueTag::Single:
      reader.Skip(4);
      break;
    case ValueTag::Currency:
    case ValueTag::Date:
    case ValueTag::Int64:
    case ValueTag::Double:
      reader.Skip(8);
      break;
    case ValueTag::Extended:
      reader.Skip(Extended::kByteCount);
      break;
    case ValueTag::ShortString:
    case ValueTag::Identifier:
      reader.Skip(reader.FetchTag());
      break;
    case ValueTag::Binary:
    case ValueTag::LongString:
    case ValueTag::Utf8String:
      reader.Skip(FetchLength(reader));
      break;
    case ValueTag::WString:
      reader.Skip(2 * static_cast<std::size_t>(FetchLength(reader)));
      break;
    case ValueTag::Set:
      while (const std::uint8_t length = reader.FetchTag()) reader.Skip(length);
      break;
    case ValueTag::Collection:
      while (!reader.AtEndMarker()) {
        if (IsIntegerTag(reader.PeekTag())) PassValue(reader, depth + 1);
        reader.ExpectListStart();
        while (!reader.AtEndMarker()) {
          reader.FetchNameView();
          PassValue(reader, depth + 1);
        }
        reader.ExpectEndMarker();
      }
      reader.ExpectEndMarker();
      break;
    default:  // Null, False, True, Nil and the unassigned tags: the tag alone
      break;
  }
}

}  // namespace

TBinarySegments::TBinarySegments(TStream& input, std::size_t segment_bytes)
    : TKeptSegments(input, std::max<std::int64_t>(input.Position(), 0)),
      segment_bytes_(std::max<std::size_t>(segment_bytes, 1)),
      capacity_(4 * segment_bytes_),
      scan_input_(*this) {}

TBinarySegments::~TBinarySegments() = default;

void TBinarySegments::Fill(std::size_t up_to) {
  if (!room_) room_ = TakeRoom(capacity_);
  up_to = std::min(capacity_, std::max(up_to, room_size_ + kReadPiece));
  while (!input_ended_ && room_size_ < up_to) {
    const std::size_t got = input_.Read(room_.get() + room_size_, up_to - room_size_);
    if (got == 0) input_ended_ = true;
    room_size_ += got;
    read_end_ += static_cast<std::int64_t>(got);
  }
}

bool TBinarySegments::CutNext() {
  Fill(0);
  std::int64_t at = -1;
  int open = 0;
  std::size_t cut = 0;
  if (ScanTo(room_start_ + static_cast<std::int64_t>(segment_bytes_), at, open)) {
    cut = static_cast<std::size_t>(at - room_start_);
  } else {
    Fill(capacity_);
    cut = room_size_;
  }
  if (cut == 0) return false;

  auto segment = std::make_shared<TSegment>();
  segment->start = room_start_;
  segment->size = cut;
  segment->first_object = next_first_object_;
  segment->open = next_open_;
  next_first_object_ = at;
  next_open_ = open;
  // What lies behind the cut begins the next room.
  const std::size_t rest = room_size_ - cut;
  std::unique_ptr<char[]> next = TakeRoom(capacity_);
  if (rest != 0) std::memcpy(next.get(), room_.get() + cut, rest);
  segment->data = std::exchange(room_, std::move(next));
  room_start_ += static_cast<std::int64_t>(cut);
  room_size_ = rest;
  kept_.push_back(std::move(segment));
  return true;
}

bool TBinarySegments::ScanTo(std::int64_t from, std::int64_t& at, int& open) {
  if (!scanning_) return false;
  try {
    if (!scan_) {
      scan_ = std::make_unique<TReader>(scan_input_);
      scan_->CheckSignature();
    }
    for (;;) {
      if (scan_in_properties_) {
        while (!scan_->AtEndMarker()) {
          scan_->FetchNameView();
          PassValue(*scan_, 0);
        }
        scan_->ExpectEndMarker();
        scan_in_properties_ = false;
      }
      // Among the children of the innermost open object, or before the root.
      if (scan_open_ > 0 && scan_->AtEndMarker()) {
        scan_->ExpectEndMarker();
        if (--scan_open_ == 0) break;  // the root has ended
        continue;
      }
      const std::int64_t here = scan_->Consumed();
      if (scan_open_ > 0 && here >= from) {
        at = here;
        open = scan_open_;
        return true;
      }
      scan_->FetchObjectPrefix();
      scan_->FetchNameView();
      scan_->FetchNameView();
      ++scan_open_;
      scan_in_properties_ = true;
    }
  } catch (...) {
    // A value larger than a room, the end of the input, or damage: the rest
    // is cut into plain segments, and the conversion finds what is wrong.
  }
  scanning_ = false;
  return false;
}

std::size_t TBinarySegments::TScanInput::Read(void* buffer, std::size_t count) {
  TBinarySegments& owner = owner_;
  const auto end = [&owner] {
    return owner.room_start_ + static_cast<std::int64_t>(owner.room_size_);
  };
  if (position_ >= end()) {
    // A full room and more to come: the scan goes no further.
    if (owner.room_size_ == owner.capacity_ && !owner.input_ended_)
      throw EReadError(std::string(messages::kStreamReadError));
    owner.Fill(owner.room_size_ + count);
  }
  const std::int64_t available = end() - position_;
  if (available <= 0) return 0;
  const std::size_t piece = std::min(count, static_cast<std::size_t>(available));
  std::memcpy(buffer, owner.room_.get() + (position_ - owner.room_start_), piece);
  position_ += static_cast<std::int64_t>(piece);
  return piece;
}

std::size_t TBinarySegments::TScanInput::Write(const void*, std::size_t) { return 0; }

std::int64_t TBinarySegments::TScanInput::Seek(std::int64_t offset, SeekOrigin origin) {
  // Only asked where it stands (and moved back by its reader at the end).
  if (origin == SeekOrigin::Current && offset == 0) return position_;
  return -1;
}

}  // namespace formfile
