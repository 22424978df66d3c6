// TWriter builds a binary form stream value by value through a buffer: the
// output receives whole buffers and, at release, the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "extended.h"
#include "formfile/stream.h"
#include "littleendian.h"
#include "valuetag.h"

namespace formfile {

class TWriter {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // Pieces up to this size are copied without a call.
  static constexpr std::size_t kSmallPiece = 64;
  // The buffer of a whole conversion: as large as a file stream's
  // write-behind block, so that each full buffer goes straight to the file
  // instead of being copied into that block first.
  static constexpr std::size_t kConversionBuffer = TBufferedHandleStream::kWriteBehind;

  explicit TWriter(TStream& output, std::size_t buffer_size = kBufferSize);
  // Hands what is still buffered to the output when Release has not run;
  // a failure there is swallowed, because an error may already be passing.
  ~TWriter();
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void EmitSignature();
  // Writes a prefix only when a flag is set; the position only with PositionFlag.
  void EmitObjectPrefix(std::uint8_t flags, std::int32_t position);
  void EmitName(std::string_view name) {  // cut to 255 bytes
    // The length byte and a short name that fit the room left: together.
    if (name.size() < kSmallPiece && name.size() < capacity_ - used_) {
      buffer_[used_] = static_cast<std::uint8_t>(name.size());
      CopySmallPiece(buffer_.get() + used_ + 1, reinterpret_cast<const std::uint8_t*>(name.data()),
                     name.size());
      used_ += 1 + name.size();
      return;
    }
    EmitLongName(name);
  }
  void EmitTag(ValueTag tag) {
    if (used_ < capacity_) {
      buffer_[used_++] = TagByte(tag);
    } else {
      const std::uint8_t byte = TagByte(tag);
      EmitPiece(&byte, 1);
    }
  }
  void EmitInteger(std::int32_t value) {  // the smallest integer tag that holds it
    if (capacity_ - used_ >= 5) {
      std::uint8_t* const out = buffer_.get() + used_;
      if (value >= -128 && value <= 127) {
        out[0] = TagByte(ValueTag::Int8);
        out[1] = static_cast<std::uint8_t>(value);
        used_ += 2;
      } else if (value >= -32768 && value <= 32767) {
        out[0] = TagByte(ValueTag::Int16);
        out[1] = static_cast<std::uint8_t>(value);
        out[2] = static_cast<std::uint8_t>(value >> 8);
        used_ += 3;
      } else {
        out[0] = TagByte(ValueTag::Int32);
        PutLittleEndian32(out + 1, static_cast<std::uint32_t>(value));
        used_ += 5;
      }
      return;
    }
    EmitIntegerPiecewise(value);
  }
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
  void EmitBytes(const void* bytes, std::size_t count) {
    // Most pieces are small and fit the room left: a few moves, no call.
    if (count <= kSmallPiece && count <= capacity_ - used_) {
      CopySmallPiece(buffer_.get() + used_, static_cast<const std::uint8_t*>(bytes), count);
      used_ += count;
      return;
    }
    EmitPiece(bytes, count);
  }

  // Room for `count` more bytes in the buffer, to be filled in place and then
  // taken with Commit(count); nullptr when the buffer has less room left
  // (EmitBytes then).
  std::uint8_t* Room(std::size_t count) {
    return count <= capacity_ - used_ ? buffer_.get() + used_ : nullptr;
  }
  void Commit(std::size_t count) { used_ += count; }

  // Copies up to kSmallPiece bytes with two overlapping moves of a fixed
  // size, which compilers turn into a few loads and stores, where a copy of a
  // variable size would be a call or a slow string instruction. Public for
  // callers that fill Room in place.
  static void CopySmallPiece(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count >= 16) {
      if (count > 32) {
        std::memcpy(to, from, 32);
        std::memcpy(to + count - 32, from + count - 32, 32);
      } else {
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
      }
    } else if (count >= 4) {
      if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
      } else {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
      }
    } else if (count > 0) {
      to[0] = from[0];
      to[count / 2] = from[count / 2];
      to[count - 1] = from[count - 1];
    }
  }
  // Hands the buffered bytes to the output and flushes it: EWriteError
  // "Stream write error" when it takes fewer. Runs once.
  void Release();

 private:
  void Flush();
  // EmitBytes for larger pieces, and for pieces that fill the buffer: it
  // goes out whenever it is full and more bytes follow.
  void EmitPiece(const void* bytes, std::size_t count);
  void EmitLongName(std::string_view name);
  void EmitIntegerPiecewise(std::int32_t value);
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
