// TReader takes a binary form stream apart value by value, reading its input
// through a buffer: the input is asked for data only when the buffer is used
// up, and a refill that delivers nothing raises "Stream read error".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "extended.h"
#include "formfile/errors.h"
#include "formfile/stream.h"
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
  static constexpr std::size_t kSkipChunk = 256;

  explicit TReader(TStream& input, std::size_t buffer_size = kBufferSize);
  ~TReader();  // releases, when Release has not run yet
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  void CheckSignature();
  ObjectPrefix FetchObjectPrefix();
  std::string FetchName();
  std::uint8_t FetchTag();
  std::uint8_t PeekTag();
  bool AtEndMarker();
  void ExpectTag(ValueTag tag);
  void ExpectListStart() { ExpectTag(ValueTag::List); }
  void ExpectEndMarker() { ExpectTag(ValueTag::Null); }
  std::int32_t FetchInteger();
  Extended FetchFloat();
  std::string FetchString();
  std::string FetchIdentifier();
  // A Set value: consumes its tag without looking at it (the caller has seen
  // Set, with or without the high bit), then hands each element name to
  // `element` as soon as it is read, up to the empty name that ends the set.
  void FetchSet(const std::function<void(std::string)>& element);
  void FetchBytes(void* bytes, std::size_t count);
  // Consumes one value of any kind, the tag's high bit ignored; a value nested
  // deeper than kMaxNestingDepth fails with EReadError "Nesting too deep".
  void SkipOneValue();

  // Gives the bytes read ahead but not consumed back to the input, so that it
  // stands just after the last byte consumed. Runs once; raises nothing.
  void Release();

  // The offset in the input of the next byte to consume; -1 when the input
  // cannot tell its position. It asks the input, so it is meant for failures.
  std::int64_t Offset() const;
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
  void SkipBytes(std::size_t count);
  void PlaceAt(Exception& error, std::size_t back) const;

  TStream& input_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t end_ = 0;       // valid bytes in the buffer
  std::size_t position_ = 0;  // next unconsumed byte
  int skip_depth_ = 0;        // values SkipOneValue is inside of
  bool released_ = false;
};

}  // namespace formfile
