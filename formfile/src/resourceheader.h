// The 16-bit resource header in front of the form stream of a form resource
// file: FF, type 10 (0A 00), the root class name in capitals, 00, the memory
// flags 30 10 and the four-byte size of the form stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formfile/stream.h"

namespace formfile {

// The longest root class name the header takes (80-byte area less 10 fixed bytes).
inline constexpr std::size_t kMaxResourceNameLength = 70;

// Checks the header at the input's position and moves the input to the first
// byte after it. EInvalidImage "Invalid stream format" when it is not a
// numeric-type-10 header.
void SkipResourceHeader(TStream& input);

// Writes the header named after the root class of the complete form stream in
// `form`, then the form stream itself. A root class name longer than 70 bytes
// is refused with EInvalidImage before any byte is written; a short write
// raises EWriteError "Stream write error".
void WriteFormResource(TMemoryStream& form, TStream& output);

// A form resource file written while its form stream is made, for an output
// that can be written over (TStream::CanRewrite): the form stream, written
// to this stream from its first byte ("TPF0") on, goes to the output behind
// room for the header, and Finish fills the header in once the size is
// known. Until then the room holds zeros, so that an output left behind by a
// failure is no form resource file. The root class name is taken from the
// first bytes; a name that the header cannot hold sends nothing at all to the
// output, and Finish refuses it then.
class TFormResourceStream : public TStream {
 public:
  explicit TFormResourceStream(TStream& output);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t size) override;
  bool CanRewrite() override { return true; }
  void Flush() override;

  // Writes the header for the form stream as it stands, leaves the output
  // just after the form stream and flushes it. A root class name longer than
  // 70 bytes raises EInvalidImage, the output having received nothing.
  void Finish();

 private:
  enum class State : std::uint8_t { Gathering, Placed, Refused };
  // Reads the root class name from the first bytes and, when the header can
  // hold it, sends the header's room and those bytes to the output.
  void Place();
  std::int64_t OutputPosition(std::int64_t position) const {
    return base_ + static_cast<std::int64_t>(header_size_) + position;
  }

  TStream& output_;
  std::int64_t base_;  // the output's position at the header
  std::string head_;   // the first bytes, until the name is known
  std::string name_;   // the root class name
  std::size_t header_size_ = 0;
  std::int64_t position_ = 0;  // in the form stream
  std::int64_t size_ = 0;
  State state_ = State::Gathering;
};

}  // namespace formfile
