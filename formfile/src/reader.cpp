/*
 * Reads a binary form value by value from a stream through one buffer, where a tag byte chooses
 * how the bytes after it are taken. Fetches either take bytes straight from the buffer or go
 * through FetchBytes, which refills whenever the buffer runs out, so a value may straddle two
 * buffers. The count of bytes before the buffer, the read position and the buffer's end move
 * together, and both failure places and SkipTo depend on them. Views returned here point into
 * reused storage, so later reads may overwrite them. Release finally moves the input back over
 * whatever was buffered but not consumed.
 */
#include "reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "formfile/errors.h"
#include "littleendian.h"
#include "unicodetext.h"
#include "workblocks.h"

namespace formfile {

namespace {

// Long strings are read in pieces of this size, so that a declared length
// costs memory only as its bytes actually arrive.
constexpr std::size_t kStringPiece = 64 * 1024;

}  // namespace

// Reads nothing yet. The input must outlive the reader, because the destructor may still seek in
// it.
TReader::TReader(TStream& input, std::size_t buffer_size)
    : input_(input), buffer_(TakeWorkBlock(buffer_size)), capacity_(buffer_size) {}

TReader::~TReader() { Release(); }

void TReader::Release() {
  if (released_) return;
  // Set before the seek, so that a seek that throws is not tried again by the destructor.
  released_ = true;
  if (position_ < end_)
    input_.Seek(-static_cast<std::int64_t>(end_ - position_), SeekOrigin::Current);
  base_ += static_cast<std::int64_t>(position_);
  end_ = position_ = 0;
}

// The input stands at the end of the buffered bytes, so the unread ones are subtracted: input at
// 4096 with 3996 bytes unread gives 100. Gives -1 when the input cannot tell its position.
std::int64_t TReader::Offset() const {
  const std::int64_t position = input_.Position();
  if (position < 0) return -1;
  return position - static_cast<std::int64_t>(end_ - position_);
}

// Places the error `back` bytes before the read position. An unknown offset (-1) or one smaller
// than `back` leaves the error without a place.
void TReader::PlaceAt(Exception& error, std::size_t back) const {
  const std::int64_t offset = Offset();
  if (offset >= static_cast<std::int64_t>(back))
    error.SetPlace(TFailurePlace::Byte(offset - static_cast<std::int64_t>(back)));
}

// Keeps a place set earlier, which is closer to the cause than the point where reading stopped.
void TReader::PlaceWhereStopped(Exception& error) const {
  if (!error.Place().Known()) PlaceAt(error, 0);
}

// Has to try a read once the buffer is used up, but unlike Refill it reports the end instead of
// throwing. Bytes it reads stay unconsumed for the next fetch.
bool TReader::AtInputEnd() {
  if (position_ < end_) return false;
  base_ += static_cast<std::int64_t>(end_);
  end_ = input_.Read(buffer_.get(), capacity_);
  position_ = 0;
  return end_ == 0;
}

void TReader::SkipTo(std::int64_t consumed) {
  // The input stands where the bytes read into the buffer end.
  if (input_.Seek(consumed - (base_ + static_cast<std::int64_t>(end_)), SeekOrigin::Current) < 0)
    throw EReadError(std::string(messages::kStreamReadError));
  // Updated only after the seek succeeded; the emptied buffer makes the next fetch read at the new
  // place.
  base_ = consumed;
  end_ = position_ = 0;
}

// Call only with the buffer used up: its whole length is counted as consumed, and bytes still
// unread would be lost.
void TReader::Refill() {
  base_ += static_cast<std::int64_t>(end_);
  end_ = input_.Read(buffer_.get(), capacity_);
  position_ = 0;
  if (end_ == 0) throw EReadError(std::string(messages::kStreamReadError));
}

void TReader::FetchBytes(void* bytes, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(bytes);
  while (count > 0) {
    if (position_ == end_) Refill();
    const std::size_t take = std::min(count, end_ - position_);
    std::memcpy(out, buffer_.get() + position_, take);
    position_ += take;
    out += take;
    count -= take;
  }
}

void TReader::SkipBytes(std::size_t count) {
  while (count > 0) {
    if (position_ == end_) Refill();
    const std::size_t take = std::min(count, end_ - position_);
    position_ += take;
    count -= take;
  }
}

void TReader::CheckSignature() {
  char signature[4];
  FetchBytes(signature, sizeof signature);
  // A mismatch is placed four bytes back, at the signature's first byte.
  if (std::memcmp(signature, kFormSignature, sizeof signature) != 0)
    Fail(messages::kInvalidStreamFormat, sizeof signature);
}

// Without a prefix byte nothing is consumed and the defaults are returned. The low four bits hold
// the flags, and the position follows only when its flag is set.
ObjectPrefix TReader::FetchObjectPrefix() {
  ObjectPrefix prefix;
  if (IsPrefixByte(PeekTag())) {
    prefix.flags = FetchTag() & 0x0F;
    if (prefix.flags & PositionFlag) prefix.position = FetchInteger();
  }
  return prefix;
}

// Points into the buffer when all the bytes are there, otherwise gathers them in scratch_.
// `length` must therefore not exceed the size of scratch_.
std::string_view TReader::FetchShortView(std::size_t length) {
  if (length <= end_ - position_) {
    const auto* start = reinterpret_cast<const char*>(buffer_.get() + position_);
    position_ += length;
    return std::string_view(start, length);
  }
  FetchBytes(scratch_, length);
  return std::string_view(scratch_, length);
}

std::string TReader::FetchName() { return std::string(FetchNameView()); }

void TReader::ExpectTag(ValueTag tag) {
  if (FetchTag() == TagByte(tag)) return;
  // Puts the tag back, so that the offset is that of the value and SkipOneValue sees it whole. The
  // error is thrown only after the skip, which leaves the reader behind the unwanted value.
  --position_;
  const std::int64_t value_start = Offset();
  SkipOneValue();
  EReadError error{std::string(messages::kInvalidPropertyValue)};
  if (value_start >= 0) error.SetPlace(TFailurePlace::Byte(value_start));
  throw error;
}

std::int32_t TReader::FetchIntegerPiecewise() {
  std::uint8_t bytes[4];
  switch (FetchTag()) {
    case TagByte(ValueTag::Int8):
      FetchBytes(bytes, 1);
      // The signed casts extend the sign: the byte 0xFF becomes -1.
      return static_cast<std::int8_t>(bytes[0]);
    case TagByte(ValueTag::Int16):
      FetchBytes(bytes, 2);
      return static_cast<std::int16_t>(LittleEndian16(bytes));
    case TagByte(ValueTag::Int32):
      FetchBytes(bytes, 4);
      return LittleEndian32(bytes);
    default:
      Fail(messages::kInvalidPropertyValue, 1);  // at the tag just read
  }
}

Extended TReader::FetchFloat() {
  if (FetchTag() == TagByte(ValueTag::Extended)) {
    std::uint8_t bytes[Extended::kByteCount];
    FetchBytes(bytes, sizeof bytes);
    return Extended::FromBytes(bytes);
  }
  // Any other tag is put back and read as an integer, so a whole number is accepted where a float
  // is wanted.
  --position_;
  return Extended::FromInt32(FetchInteger());
}

std::uint32_t TReader::FetchStringLength() {
  switch (FetchTag()) {
    case TagByte(ValueTag::ShortString):
      return FetchTag();
    case TagByte(ValueTag::LongString): {
      std::uint8_t bytes[4];
      FetchBytes(bytes, 4);
      const auto length = static_cast<std::uint32_t>(LittleEndian32(bytes));
      // A length of 2^31 or more is no real string: the form is damaged.
      if (length >= 0x80000000u) throw EReadError(std::string(messages::kStreamReadError));
      return length;
    }
    default:
      Fail(messages::kInvalidPropertyValue, 1);  // at the tag just read
  }
}

// A length of 150000 is read as 65536, 65536 and 18928 bytes.
void TReader::FetchLongText(std::string& text, std::uint32_t length) {
  text.clear();
  try {
    // Grow with the bytes that arrive, never by the declared length at once:
    // a damaged length then ends in "Stream read error" when the input runs dry.
    while (text.size() < length) {
      const std::size_t have = text.size();
      const std::size_t take = std::min<std::size_t>(length - have, kStringPiece);
      text.resize(have + take);
      FetchBytes(text.data() + have, take);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(std::string(messages::kOutOfMemory));
  }
}

std::string TReader::FetchString() {
  std::string text;
  FetchLongText(text, FetchStringLength());
  return text;
}

std::string_view TReader::FetchStringView() {
  const std::uint32_t length = FetchStringLength();
  // Longer strings go to long_text_, which the next long string overwrites.
  if (length <= sizeof scratch_) return FetchShortView(length);
  FetchLongText(long_text_, length);
  return long_text_;
}

// The caller must have checked the tag: anything but WString is taken as UTF-8 with a four-byte
// length.
void TReader::FetchUnits(std::u16string& units) {
  const bool wide = FetchTag() == TagByte(ValueTag::WString);
  std::uint8_t bytes[4];
  FetchBytes(bytes, 4);
  // Held in 64 bits so that doubling cannot wrap: 0x80000000 units become 0x100000000 bytes and
  // fail the check below, where 32 bits would give 0.
  std::uint64_t length = static_cast<std::uint32_t>(LittleEndian32(bytes));
  if (wide) length *= 2;
  // As for a LongString: no real string is that long, the form is damaged.
  if (length >= 0x80000000u) throw EReadError(std::string(messages::kStreamReadError));
  std::string_view payload;
  if (length <= sizeof scratch_) {
    payload = FetchShortView(static_cast<std::size_t>(length));
  } else {
    FetchLongText(long_text_, static_cast<std::uint32_t>(length));
    payload = long_text_;
  }
  units.clear();
  try {
    if (wide) {
      units.resize(payload.size() / 2);
      const auto* const pairs = reinterpret_cast<const std::uint8_t*>(payload.data());
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(LittleEndian16(pairs + 2 * i));
      return;
    }
    // Enough for any text, since UTF-8 never yields more units than it has bytes.
    units.reserve(payload.size());
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(std::string(messages::kOutOfMemory));
  }
  // The payload has been consumed, so the bad byte is found by counting back: byte 3 of 10 lies 7
  // before the read position.
  if (const std::size_t bad = AppendUtf16FromUtf8(payload, units); bad != kValidText)
    Fail(messages::kInvalidUtf8, payload.size() - bad);
}

// False, True and nil are tags without a name behind them, so their text comes from literals.
std::string_view TReader::FetchIdentifierView() {
  switch (FetchTag()) {
    case TagByte(ValueTag::Identifier):
      return FetchNameView();
    case TagByte(ValueTag::False):
      return "False";
    case TagByte(ValueTag::True):
      return "True";
    case TagByte(ValueTag::Nil):
      return "nil";
    default:
      Fail(messages::kInvalidPropertyValue, 1);  // at the tag just read
  }
}

std::string TReader::FetchIdentifier() { return std::string(FetchIdentifierView()); }

void TReader::SkipOneValue() {
  // Every value counts as a level, the leaves too.
  const NestingGuard level(skip_depth_,
                           [] { throw EReadError(std::string(messages::kNestingTooDeep)); });
  std::uint8_t bytes[4];
  switch (static_cast<ValueTag>(FetchTag() & 0x7F)) {
    case ValueTag::List:
      while (!AtEndMarker()) SkipOneValue();
      ExpectEndMarker();
      break;
    case ValueTag::Int8:
      SkipBytes(1);
      break;
    case ValueTag::Int16:
      SkipBytes(2);
      break;
    case ValueTag::Int32:
      SkipBytes(4);
      break;
    case ValueTag::Extended:
      SkipBytes(Extended::kByteCount);
      break;
    case ValueTag::ShortString:
    case ValueTag::Identifier:
      // FetchTag serves here to read the length byte.
      SkipBytes(FetchTag());
      break;
    case ValueTag::Binary:
    case ValueTag::LongString: {
      FetchBytes(bytes, 4);
      const std::int32_t length = LittleEndian32(bytes);
      if (length > 0) SkipBytes(static_cast<std::size_t>(length));
      break;
    }
    // Names follow one another, each behind its length byte, until a length of zero ends the set.
    case ValueTag::Set:
      while (const std::uint8_t length = FetchTag()) SkipBytes(length);
      break;
    case ValueTag::Collection:
      while (!AtEndMarker()) {
        // An item may begin with an integer value before its list start.
        if (IsIntegerTag(PeekTag())) SkipOneValue();
        FetchTag();  // the item's list start, whatever it holds
        while (!AtEndMarker()) {
          SkipBytes(FetchTag());  // property name
          SkipOneValue();
        }
        ExpectEndMarker();
      }
      ExpectEndMarker();
      break;
    default:  // Null, False, True, Nil and the unassigned tags: the tag alone
      break;
  }
}

}  // namespace formfile
