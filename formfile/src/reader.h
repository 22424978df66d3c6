// TReader takes a binary form stream apart value by value, reading its input
// through a buffer: the input is asked for data only when the buffer is used
// up, and a refill that delivers nothing raises "Stream read error".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "extended.h"
#include "formfile/errors.h"
#include "formfile/stream.h"
#include "littleendian.h"
#include "nesting.h"
#include "valuetag.h"

namespace formfile {

// The flags of an object prefix (0 when the record has none) and the child
// position, which is set only when PositionFlag is among the flags.
struct ObjectPrefix {
  std::uint8_t flags = 0;
  std::int32_t position = 0;
};

class TReader {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit TReader(TStream& input, std::size_t buffer_size = kBufferSize);
  ~TReader();  // releases, when Release has not run yet
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  void CheckSignature();
  ObjectPrefix FetchObjectPrefix();
  std::string FetchName();
  // The same as a view, into the reader's buffer or, for a name that crosses
  // a refill, into a scratch area; valid until the next call on the reader.
  std::string_view FetchNameView() {
    // A name wholly in the buffer is shown where it stands.
    if (end_ - position_ > 0 && buffer_[position_] < end_ - position_) {
      const auto* start = reinterpret_cast<const char*>(buffer_.get() + position_ + 1);
      const std::size_t length = buffer_[position_];
      position_ += 1 + length;
      return std::string_view(start, length);
    }
    return FetchShortView(FetchTag());
  }
  std::uint8_t FetchTag() {
    if (position_ == end_) Refill();
    return buffer_[position_++];
  }
  std::uint8_t PeekTag() {
    if (position_ == end_) Refill();
    return buffer_[position_];
  }
  bool AtEndMarker() { return PeekTag() == TagByte(ValueTag::Null); }
  void ExpectTag(ValueTag tag);
  void ExpectListStart() { ExpectTag(ValueTag::List); }
  void ExpectEndMarker() { ExpectTag(ValueTag::Null); }
  std::int32_t FetchInteger() {
    // Tag and value wholly in the buffer: read where they stand.
    if (end_ - position_ >= 5) {
      const std::uint8_t* at = buffer_.get() + position_;
      switch (at[0]) {
        case TagByte(ValueTag::Int8):
          position_ += 2;
          return static_cast<std::int8_t>(at[1]);
        case TagByte(ValueTag::Int16):
          position_ += 3;
          return static_cast<std::int16_t>(LittleEndian16(at + 1));
        case TagByte(ValueTag::Int32):
          position_ += 5;
          return LittleEndian32(at + 1);
        default:
          break;
      }
    }
    return FetchIntegerPiecewise();
  }
  Extended FetchFloat();
  std::string FetchString();
  // The same as a view, valid until the next call on the reader: a short
  // string in the buffer or in a scratch area, a long one held whole in the
  // reader (grown as its bytes arrive, as FetchString does).
  std::string_view FetchStringView();
  // The value of a WString (its UTF-16 units, two bytes each, least
  // significant first) or a UTF8String (its UTF-8 bytes), whose tag the
  // caller has seen and this consumes, into `units` as UTF-16 units. A count
  // of 2^31 bytes or more is damage ("Stream read error"); UTF-8 that is not
  // valid fails with EReadError "Invalid UTF-8 string" at its first byte
  // that goes wrong (see AppendUtf16FromUtf8).
  void FetchUnits(std::u16string& units);
  // The next 4 or 8 bytes as one number, least significant byte first: the
  // payload of a Single, or of a Currency, Date, Int64 or Double.
  std::uint32_t FetchBits32() {
    return static_cast<std::uint32_t>(
        LittleEndian32(reinterpret_cast<const std::uint8_t*>(FetchView(4).data())));
  }
  std::uint64_t FetchBits64() {
    return LittleEndian64(reinterpret_cast<const std::uint8_t*>(FetchView(8).data()));
  }
  std::string FetchIdentifier();
  // The same as a view, valid until the next call on the reader.
  std::string_view FetchIdentifierView();
  // A Set value: consumes its tag without looking at it (the caller has seen
  // Set, with or without the high bit), then hands each element name to
  // `element` as soon as it is read, up to the empty name that ends the set:
  // as a std::string_view (valid for that call) where `element` takes one,
  // else as a std::string.
  template <typename Element>
  void FetchSet(Element&& element) {
    FetchTag();
    for (std::string_view name = FetchNameView(); !name.empty(); name = FetchNameView()) {
      if constexpr (std::is_invocable_v<Element, std::string_view>) {
        element(name);
      } else {
        element(std::string(name));
      }
    }
  }
  void FetchBytes(void* bytes, std::size_t count);
  // The same for at most 255 bytes, as a view into the buffer or, for bytes
  // that cross a refill, into a scratch area; valid until the next call.
  std::string_view FetchView(std::size_t count) { return FetchShortView(count); }
  // Passes over the next `count` bytes; EReadError "Stream read error" when
  // the input ends first.
  void Skip(std::size_t count) {
    if (count <= end_ - position_) {
      position_ += count;
    } else {
      SkipBytes(count);
    }
  }
  // Consumes one value of any kind, the tag's high bit ignored; a value nested
  // deeper than kMaxNestingDepth fails with EReadError "Nesting too deep".
  void SkipOneValue();

  // Gives the bytes read ahead but not consumed back to the input, so that it
  // stands just after the last byte consumed. Runs once; raises nothing.
  void Release();

  // The offset in the input of the next byte to consume; -1 when the input
  // cannot tell its position. It asks the input, so it is meant for failures.
  std::int64_t Offset() const;
  // The count of bytes consumed since the reader began, without asking the
  // input.
  std::int64_t Consumed() const { return base_ + static_cast<std::int64_t>(position_); }
  // Whether the input has no byte left to consume (it reads ahead to tell).
  bool AtInputEnd();
  // Goes on at `consumed` (counted as Consumed counts, not before it): the
  // bytes before it are left unread, the input moved there.
  void SkipTo(std::int64_t consumed);
  // Raises `Error` with `message`, placed at the byte `back` bytes before the
  // next one to consume (the tag or name just read, say).
  template <typename Error = EReadError>
  [[noreturn]] void Fail(std::string_view message, std::size_t back = 0) const {
    Error error{std::string(message)};
    PlaceAt(error, back);
    throw error;
  }
  // Places an error that has no place yet where reading stopped: at the next
  // byte to consume.
  void PlaceWhereStopped(Exception& error) const;

 private:
  void Refill();
  std::int32_t FetchIntegerPiecewise();
  void SkipBytes(std::size_t count);
  // The length of the string value whose tag comes next (ShortString or
  // LongString, else "Invalid property value").
  std::uint32_t FetchStringLength();
  // Replaces `text` by `length` bytes from the input, grown as they arrive.
  void FetchLongText(std::string& text, std::uint32_t length);
  // `length` bytes as a view into the buffer when they are all in it, else
  // copied into the scratch area (which has room for 255).
  std::string_view FetchShortView(std::size_t length);
  void PlaceAt(Exception& error, std::size_t back) const;

  TStream& input_;
  TWorkBlock buffer_;  // from this thread's keep (workblocks.h)
  std::size_t capacity_;
  std::int64_t base_ = 0;     // bytes consumed before the buffer's first
  std::size_t end_ = 0;       // valid bytes in the buffer
  std::size_t position_ = 0;  // next unconsumed byte
  int skip_depth_ = 0;        // values SkipOneValue is inside of
  char scratch_[255];         // a name or short string that crosses a refill
  std::string long_text_;     // the last long string, for FetchStringView
  bool released_ = false;
};

}  // namespace formfile
