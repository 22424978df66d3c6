#include "writer.h"

#include <algorithm>
#include <cstring>

#include "asciitext.h"
#include "formfile/errors.h"
#include "littleendian.h"

namespace formfile {

namespace {

// A length field holds a signed 32-bit count; a longer value cannot be stored.
void CheckLength(std::size_t length) {
  if (length > 0x7FFFFFFFu) throw EWriteError(std::string(messages::kStreamWriteError));
}

}  // namespace

TWriter::TWriter(TStream& output, std::size_t buffer_size)
    : output_(output), buffer_(new std::uint8_t[buffer_size]), capacity_(buffer_size) {}

TWriter::~TWriter() {
  if (released_) return;
  try {
    Release();
  } catch (const Exception&) {
    // Only reached when nobody called Release, that is while a failure
    // passes; that failure is the one the caller gets to see.
  }
}

void TWriter::Flush() {
  if (used_ == 0) return;
  const std::size_t count = used_;
  used_ = 0;
  if (output_.Write(buffer_.get(), count) != count)
    throw EWriteError(std::string(messages::kStreamWriteError));
}

void TWriter::Release() {
  if (released_) return;
  released_ = true;
  Flush();
}

void TWriter::EmitBytes(const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    if (used_ == capacity_) Flush();
    const std::size_t take = std::min(count, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, in, take);
    used_ += take;
    in += take;
    count -= take;
  }
}

void TWriter::EmitTag(ValueTag tag) {
  const std::uint8_t byte = TagByte(tag);
  EmitBytes(&byte, 1);
}

void TWriter::EmitSignature() { EmitBytes(kFormSignature, sizeof kFormSignature); }

void TWriter::EmitObjectPrefix(std::uint8_t flags, std::int32_t position) {
  if (flags == 0) return;
  const auto prefix = static_cast<std::uint8_t>(kPrefixMark | flags);
  EmitBytes(&prefix, 1);
  if (flags & PositionFlag) EmitInteger(position);
}

void TWriter::EmitName(std::string_view name) {
  const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
  EmitBytes(&length, 1);
  EmitBytes(name.data(), length);
}

void TWriter::EmitInteger(std::int32_t value) {
  std::uint8_t bytes[5];
  PutLittleEndian32(bytes + 1, static_cast<std::uint32_t>(value));
  std::size_t size = 4;
  ValueTag tag = ValueTag::Int32;
  if (value >= -128 && value <= 127) {
    tag = ValueTag::Int8;
    size = 1;
  } else if (value >= -32768 && value <= 32767) {
    tag = ValueTag::Int16;
    size = 2;
  }
  bytes[0] = TagByte(tag);
  EmitBytes(bytes, size + 1);
}

void TWriter::EmitFloat(const Extended& value) {
  EmitTag(ValueTag::Extended);
  const auto bytes = value.Bytes();
  EmitBytes(bytes.data(), bytes.size());
}

void TWriter::EmitString(std::string_view text) {
  if (text.size() <= 255) {
    const std::uint8_t head[2] = {TagByte(ValueTag::ShortString),
                                  static_cast<std::uint8_t>(text.size())};
    EmitBytes(head, 2);
  } else {
    CheckLength(text.size());
    std::uint8_t head[5] = {TagByte(ValueTag::LongString)};
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(text.size()));
    EmitBytes(head, 5);
  }
  EmitBytes(text.data(), text.size());
}

void TWriter::EmitIdentifier(std::string_view word) {
  if (SameText(word, "False")) {
    EmitTag(ValueTag::False);
  } else if (SameText(word, "True")) {
    EmitTag(ValueTag::True);
  } else if (SameText(word, "nil")) {
    EmitTag(ValueTag::Nil);
  } else {
    EmitTag(ValueTag::Identifier);
    EmitName(word);
  }
}

void TWriter::EmitBinary(const std::function<void(TMemoryStream&)>& producer) {
  TMemoryStream payload;
  producer(payload);
  CheckLength(static_cast<std::size_t>(payload.Size()));
  std::uint8_t head[5] = {TagByte(ValueTag::Binary)};
  PutLittleEndian32(head + 1, static_cast<std::uint32_t>(payload.Size()));
  EmitBytes(head, 5);
  EmitBytes(payload.Memory(), static_cast<std::size_t>(payload.Size()));
}

}  // namespace formfile
