// TWriter encodes a binary form stream value by value into a byte sink: tags,
// names, integers in their smallest tag, strings, floats, binary values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bytesink.h"
#include "extended.h"
#include "formfile/stream.h"
#include "littleendian.h"
#include "valuetag.h"

namespace formfile {

class TWriter {
 public:
  explicit TWriter(TStream& output, std::size_t buffer_size = TByteSink::kBufferSize)
      : sink_(output, buffer_size) {}
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void EmitSignature();
  // Writes a prefix only when a flag is set; the position only with PositionFlag.
  void EmitObjectPrefix(std::uint8_t flags, std::int32_t position);
  void EmitName(std::string_view name) {  // cut to 255 bytes
    // The length byte and a short name that fit the room left: together.
    if (name.size() < TByteSink::kSmallPiece) {
      if (std::uint8_t* const room = sink_.Room(1 + name.size())) {
        room[0] = static_cast<std::uint8_t>(name.size());
        TByteSink::CopySmallPiece(room + 1, reinterpret_cast<const std::uint8_t*>(name.data()),
                                  name.size());
        sink_.Commit(1 + name.size());
        return;
      }
    }
    EmitLongName(name);
  }
  void EmitTag(ValueTag tag) { sink_.EmitByte(TagByte(tag)); }
  // A stretch of a form stream made by another writer, as it is.
  void EmitMadeBytes(const void* bytes, std::size_t count) { sink_.EmitBytes(bytes, count); }
  void EmitInteger(std::int32_t value) {  // the smallest integer tag that holds it
    if (std::uint8_t* const out = sink_.Room(5)) {
      if (value >= -128 && value <= 127) {
        out[0] = TagByte(ValueTag::Int8);
        out[1] = static_cast<std::uint8_t>(value);
        sink_.Commit(2);
      } else if (value >= -32768 && value <= 32767) {
        out[0] = TagByte(ValueTag::Int16);
        out[1] = static_cast<std::uint8_t>(value);
        out[2] = static_cast<std::uint8_t>(value >> 8);
        sink_.Commit(3);
      } else {
        out[0] = TagByte(ValueTag::Int32);
        PutLittleEndian32(out + 1, static_cast<std::uint32_t>(value));
        sink_.Commit(5);
      }
      return;
    }
    EmitIntegerPiecewise(value);
  }
  void EmitFloat(const Extended& value);
  void EmitString(std::string_view text);  // ShortString up to 255 bytes, else LongString
  void EmitIdentifier(
      std::string_view word);  // False, True, Nil in any letter case, else Identifier
  // The values of later versions (see valuetag.h). A Single; a Date or a
  // Double; a Currency (the amount times 10000) or an Int64.
  void EmitSingle(float value);
  void EmitDouble(ValueTag tag, double value);
  void EmitInt64(ValueTag tag, std::int64_t value);
  // A WString of UTF-16 units; a UTF8String of UTF-8 bytes.
  void EmitWideString(std::u16string_view units);
  void EmitUtf8String(std::string_view bytes);
  void EmitListStart() { EmitTag(ValueTag::List); }
  void EmitEndMarker() { EmitTag(ValueTag::Null); }
  // A Binary value: the producer writes the payload to the stream it is
  // given, and the length in front of it is the count it wrote. When the
  // output can be written over at its end, the payload goes straight
  // through, behind a length that is filled in afterwards, so that a value of
  // any size costs no memory; otherwise it is gathered in memory first. When
  // the producer fails, nothing of the value stays in the output.
  void EmitBinary(const std::function<void(TStream&)>& producer);

  // The bytes underneath, for what the encoder has no value for.
  TByteSink& Sink() { return sink_; }
  // Hands what is buffered to the output and flushes it (TByteSink::Release).
  void Release() { sink_.Release(); }

 private:
  void EmitLongName(std::string_view name);
  void EmitIntegerPiecewise(std::int32_t value);

  TByteSink sink_;
};

}  // namespace formfile
