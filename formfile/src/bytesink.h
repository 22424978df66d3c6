// TByteSink gathers bytes in a buffer and hands them to an output stream in
// whole buffers and, at release, the rest. Small pieces are copied inline,
// and a caller may fill room in the buffer in place; bytes already emitted
// can be written over and cut back where the output allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "formfile/stream.h"

namespace formfile {

class TByteSink {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // Pieces up to this size are copied without a call.
  static constexpr std::size_t kSmallPiece = 64;
  // The buffer of a whole conversion: as large as a file stream's
  // write-behind block, so that each full buffer goes straight to the file
  // instead of being copied into that block first.
  static constexpr std::size_t kConversionBuffer = TBufferedHandleStream::kWriteBehind;

  explicit TByteSink(TStream& output, std::size_t buffer_size = kBufferSize);
  // Hands what is still buffered to the output when Release has not run;
  // a failure there is swallowed, because an error may already be passing.
  ~TByteSink();
  TByteSink(const TByteSink&) = delete;
  TByteSink& operator=(const TByteSink&) = delete;

  void EmitBytes(const void* bytes, std::size_t count) {
    // Most pieces are small and fit the room left: a few moves, no call.
    if (count <= kSmallPiece && count <= capacity_ - used_) {
      CopySmallPiece(buffer_.get() + used_, static_cast<const std::uint8_t*>(bytes), count);
      used_ += count;
      return;
    }
    EmitPiece(bytes, count);
  }
  void EmitByte(std::uint8_t byte) {
    if (used_ < capacity_) {
      buffer_[used_++] = byte;
    } else {
      EmitPiece(&byte, 1);
    }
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

  // Whether bytes once emitted can be written over and cut back: the output
  // can be rewritten and stood at its end when this was first asked, so that
  // cutting back loses nothing that was there before. Asked of the output once.
  bool CanGoBack();
  // Where the next byte emitted will stand in the output; meaningful once
  // CanGoBack has said yes.
  std::int64_t OutputPosition() const {
    return origin_ + static_cast<std::int64_t>(handed_ + used_);
  }
  // Writes over bytes emitted earlier, in the buffer or, already handed on,
  // in the output (only after CanGoBack said yes).
  void Overwrite(std::int64_t position, const std::uint8_t* bytes, std::size_t count);
  // Drops everything emitted from `position` on (only after CanGoBack said yes).
  void CutBack(std::int64_t position);

  // Hands the buffered bytes to the output and flushes it: EWriteError
  // "Stream write error" when it takes fewer. Runs once.
  void Release();

 private:
  void Flush();
  // EmitBytes for larger pieces, and for pieces that fill the buffer: it
  // goes out whenever it is full and more bytes follow; a piece of the
  // buffer's size or more goes out on its own.
  void EmitPiece(const void* bytes, std::size_t count);

  TStream& output_;
  TWorkBlock buffer_;  // from this thread's keep (workblocks.h)
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint64_t handed_ = 0;  // bytes handed to the output so far
  std::int64_t origin_ = 0;   // the output's position at the first byte emitted
  enum class Rewrite : std::uint8_t { Unknown, Yes, No } rewrite_ = Rewrite::Unknown;
  bool released_ = false;
};

}  // namespace formfile
