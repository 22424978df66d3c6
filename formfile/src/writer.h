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
  // The producer fills a fresh memory stream with the payload; only when it
  // has returned are the tag, the length and the bytes written.
  void EmitBinary(const std::function<void(TMemoryStream&)>& producer);
  void EmitBytes(const void* bytes, std::size_t count);

  // Hands the buffered bytes to the output: EWriteError "Stream write error"
  // when it takes fewer. Runs once.
  void Release();

 private:
  void Flush();

  TStream& output_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool released_ = false;
};

}  // namespace formfile
