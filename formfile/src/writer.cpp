#include "writer.h"

#include <algorithm>
#include <cstring>

#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "littleendian.h"

namespace formfile {

namespace {

// A length field holds a signed 32-bit count; a longer value cannot be stored.
void CheckLength(std::uint64_t length) {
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
  handed_ += count;
  if (output_.Write(buffer_.get(), count) != count)
    throw EWriteError(std::string(messages::kStreamWriteError));
}

void TWriter::Release() {
  if (released_) return;
  released_ = true;
  Flush();
  output_.Flush();
}

void TWriter::EmitPiece(const void* bytes, std::size_t count) {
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

void TWriter::EmitSignature() { EmitBytes(kFormSignature, sizeof kFormSignature); }

void TWriter::EmitObjectPrefix(std::uint8_t flags, std::int32_t position) {
  if (flags == 0) return;
  const auto prefix = static_cast<std::uint8_t>(kPrefixMark | flags);
  EmitBytes(&prefix, 1);
  if (flags & PositionFlag) EmitInteger(position);
}

void TWriter::EmitLongName(std::string_view name) {
  const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
  EmitBytes(&length, 1);
  EmitBytes(name.data(), length);
}

void TWriter::EmitIntegerPiecewise(std::int32_t value) {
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

namespace {

// Hands what a Binary value's producer writes to the writer as it comes, and
// counts it.
class TPayloadSink : public TStream {
 public:
  explicit TPayloadSink(TWriter& writer) : writer_(writer) {}

  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override {
    writer_.EmitBytes(buffer, count);
    count_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return -1; }
  std::uint64_t Count() const { return count_; }

 private:
  TWriter& writer_;
  std::uint64_t count_ = 0;
};

}  // namespace

bool TWriter::CanStreamBinary() {
  if (rewrite_ == Rewrite::Unknown) {
    // Asked once, at the first Binary value. Only at the output's end, so that
    // cutting a failed value back loses nothing that was there before.
    const std::int64_t position = output_.CanRewrite() ? output_.Position() : -1;
    rewrite_ = position >= 0 && position == output_.Size() ? Rewrite::Yes : Rewrite::No;
    if (rewrite_ == Rewrite::Yes) origin_ = position - static_cast<std::int64_t>(handed_);
  }
  return rewrite_ == Rewrite::Yes;
}

void TWriter::Overwrite(std::int64_t position, const std::uint8_t* bytes, std::size_t count) {
  const std::int64_t buffer_start = origin_ + static_cast<std::int64_t>(handed_);
  // The part before the buffer went out already; the output goes back for it.
  if (position < buffer_start) {
    const auto before = std::min(count, static_cast<std::size_t>(buffer_start - position));
    output_.Seek(position, SeekOrigin::Begin);
    output_.WriteBuffer(bytes, before);
    output_.Seek(buffer_start, SeekOrigin::Begin);
    position += static_cast<std::int64_t>(before);
    bytes += before;
    count -= before;
  }
  if (count > 0) std::memcpy(buffer_.get() + (position - buffer_start), bytes, count);
}

void TWriter::CutBack(std::int64_t position) {
  const std::int64_t buffer_start = origin_ + static_cast<std::int64_t>(handed_);
  if (position >= buffer_start) {
    used_ = static_cast<std::size_t>(position - buffer_start);
    return;
  }
  used_ = 0;
  handed_ = static_cast<std::uint64_t>(position - origin_);
  output_.SetSize(position);
  output_.Seek(position, SeekOrigin::Begin);
}

void TWriter::EmitBinary(const std::function<void(TStream&)>& producer) {
  std::uint8_t head[5] = {TagByte(ValueTag::Binary)};
  if (!CanStreamBinary()) {
    TMemoryStream payload;
    producer(payload);
    CheckLength(static_cast<std::size_t>(payload.Size()));
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(payload.Size()));
    EmitBytes(head, 5);
    EmitBytes(payload.Memory(), static_cast<std::size_t>(payload.Size()));
    return;
  }
  // The length goes in as zeros and is written over when the payload is out.
  const std::int64_t start = OutputPosition();
  EmitBytes(head, 5);
  TPayloadSink payload(*this);
  try {
    producer(payload);
    CheckLength(payload.Count());
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(payload.Count()));
    Overwrite(start + 1, head + 1, 4);
  } catch (...) {
    try {
      CutBack(start);
    } catch (const Exception&) {
      // The producer's failure is the one to report.
    }
    throw;
  }
}

}  // namespace formfile
