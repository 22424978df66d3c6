// TWriter builds a binary form stream value by value through a buffer: the
// output receives whole buffers and, at release, the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "extended.h"
#include "formfile/stream.h"
#include "valuetag.h"

namespace formfile {

class TWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit TWriter(TStream& output, std::size_t buffer_size = kBufferSize);
  // Hands what is still buffered to the output when Release has not run;
  // a failure there is swallowed, because an error may already be passing.
  ~TWriter();
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void EmitSignature();
  // Writes a prefix only when a flag is set; the position only with PositionFlag.
  void EmitObjectPrefix(std::uint8_t flags, std::int32_t position);
  void EmitName(std::string_view name);  // cut to 255 bytes
  void EmitTag(ValueTag tag);
  void EmitInteger(std::int32_t value);  // the smallest integer tag that holds it
  void EmitFloat(const Extended& value);
  void EmitString(std::string_view text);  // ShortString up to 255 bytes, else LongString
  void EmitIdentifier(
      std::string_view word);  // False, True, Nil in any letter case, else Identifier
  void EmitListStart() { EmitTag(ValueTag::List); }
  void EmitEndMarker() { EmitTag(ValueTag::Null); }
  // A Binary value: the producer writes the payload to the stream it is
  // given, and the length in front of it is the count it wrote. When the
  // output can be written over at its end, the payload goes straight
  // through, behind a length that is filled in afterwards, so that a value of
  // any size costs no memory; otherwise it is gathered in memory first. When
  // the producer fails, nothing of the value stays in the output.
  void EmitBinary(const std::function<void(TStream&)>& producer);
  void EmitBytes(const void* bytes, std::size_t count);

  // Hands the buffered bytes to the output and flushes it: EWriteError
  // "Stream write error" when it takes fewer. Runs once.
  void Release();

 private:
  void Flush();
  // Where the next byte emitted will stand in the output.
  std::int64_t OutputPosition() const {
    return origin_ + static_cast<std::int64_t>(handed_ + used_);
  }
  // Writes over bytes emitted earlier, in the buffer or, already handed on,
  // in the output.
  void Overwrite(std::int64_t position, const std::uint8_t* bytes, std::size_t count);
  // Drops everything emitted from `position` on.
  void CutBack(std::int64_t position);
  bool CanStreamBinary();

  TStream& output_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint64_t handed_ = 0;  // bytes handed to the output so far
  std::int64_t origin_ = 0;   // the output's position at the first byte emitted
  enum class Rewrite : std::uint8_t { Unknown, Yes, No } rewrite_ = Rewrite::Unknown;
  bool released_ = false;
};

}  // namespace formfile
