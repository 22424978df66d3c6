/*
 * Encodes form values as a tag byte followed by their data, with multi-byte numbers least
 * significant byte first, and hands the bytes to the writer's one sink in call order. The caller
 * supplies the nesting: nothing here tracks open lists or objects. Strings that carry a 32-bit
 * length have it checked before their first byte goes out. A binary value's length is known only
 * once its producer has run, so it is either gathered in memory first or patched in behind the
 * payload.
 */
#include "writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formfile/asciitext.h"
#include "formfile/errors.h"
#include "littleendian.h"

namespace formfile {

namespace {

// A length field holds a signed 32-bit count; a longer value cannot be stored.
void CheckLength(std::uint64_t length) {
  // 2147483647 still passes; 2147483648 throws.
  if (length > 0x7FFFFFFFu) throw EWriteError(std::string(messages::kStreamWriteError));
}

}  // namespace

void TWriter::EmitSignature() { sink_.EmitBytes(kFormSignature, sizeof kFormSignature); }

void TWriter::EmitObjectPrefix(std::uint8_t flags, std::int32_t position) {
  if (flags == 0) return;
  // The flags share one byte with the mark; with no flag set, not even the mark is written.
  const auto prefix = static_cast<std::uint8_t>(kPrefixMark | flags);
  sink_.EmitByte(prefix);
  if (flags & PositionFlag) EmitInteger(position);
}

void TWriter::EmitLongName(std::string_view name) {
  // Clamped before the cast, which would otherwise wrap: a name of 300 bytes gives length 255 and
  // its first 255 bytes, not length 44.
  const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
  sink_.EmitByte(length);
  sink_.EmitBytes(name.data(), length);
}

void TWriter::EmitIntegerPiecewise(std::int32_t value) {
  std::uint8_t bytes[5];
  // All four bytes are laid down low byte first, so a narrower tag just sends fewer of them: 300
  // is 2C 01 00 00, and Int16 sends 2C 01. The ranges must match those in EmitInteger, which comes
  // here when the sink gives it no room for five bytes.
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
  sink_.EmitBytes(bytes, size + 1);
}

void TWriter::EmitFloat(const Extended& value) {
  EmitTag(ValueTag::Extended);
  const auto bytes = value.Bytes();
  sink_.EmitBytes(bytes.data(), bytes.size());
}

void TWriter::EmitString(std::string_view text) {
  if (text.size() <= 255) {
    const std::uint8_t head[2] = {TagByte(ValueTag::ShortString),
                                  static_cast<std::uint8_t>(text.size())};
    sink_.EmitBytes(head, 2);
  } else {
    CheckLength(text.size());
    std::uint8_t head[5] = {TagByte(ValueTag::LongString)};
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(text.size()));
    sink_.EmitBytes(head, 5);
  }
  sink_.EmitBytes(text.data(), text.size());
}

void TWriter::EmitSingle(float value) {
  std::uint8_t bytes[5] = {TagByte(ValueTag::Single)};
  PutLittleEndian32(bytes + 1, std::bit_cast<std::uint32_t>(value));
  sink_.EmitBytes(bytes, sizeof bytes);
}

void TWriter::EmitDouble(ValueTag tag, double value) {
  // Only the bit pattern travels, so no rounding or conversion takes place.
  EmitInt64(tag, std::bit_cast<std::int64_t>(value));
}

void TWriter::EmitInt64(ValueTag tag, std::int64_t value) {
  std::uint8_t bytes[9] = {TagByte(tag)};
  PutLittleEndian64(bytes + 1, static_cast<std::uint64_t>(value));
  sink_.EmitBytes(bytes, sizeof bytes);
}

void TWriter::EmitWideString(std::u16string_view units) {
  // The limit is on the bytes, though the field stores the units: 1073741823 units pass, one more
  // makes 2^31 bytes and throws.
  CheckLength(2 * static_cast<std::uint64_t>(units.size()));
  std::uint8_t head[5] = {TagByte(ValueTag::WString)};
  PutLittleEndian32(head + 1, static_cast<std::uint32_t>(units.size()));
  sink_.EmitBytes(head, 5);
  // In pieces of units turned into bytes, least significant first.
  std::uint8_t piece[256];
  for (std::size_t done = 0; done < units.size();) {
    // At most 128 units fill the 256-byte piece, so 300 units go out as 128, 128 and 44.
    const std::size_t count = std::min(units.size() - done, sizeof piece / 2);
    for (std::size_t i = 0; i < count; ++i) {
      piece[2 * i] = static_cast<std::uint8_t>(units[done + i]);
      piece[2 * i + 1] = static_cast<std::uint8_t>(units[done + i] >> 8);
    }
    sink_.EmitBytes(piece, 2 * count);
    done += count;
  }
}

void TWriter::EmitUtf8String(std::string_view bytes) {
  CheckLength(bytes.size());
  std::uint8_t head[5] = {TagByte(ValueTag::Utf8String)};
  PutLittleEndian32(head + 1, static_cast<std::uint32_t>(bytes.size()));
  sink_.EmitBytes(head, 5);
  sink_.EmitBytes(bytes.data(), bytes.size());
}

void TWriter::EmitIdentifier(std::string_view word) {
  if (SameText(word, "False")) {
    EmitTag(ValueTag::False);
  } else if (SameText(word, "True")) {
    EmitTag(ValueTag::True);
  } else if (SameText(word, "nil")) {
    EmitTag(ValueTag::Nil);
  } else {
    // Any other word follows its tag as a name, and so is cut to 255 bytes.
    EmitTag(ValueTag::Identifier);
    EmitName(word);
  }
}

namespace {

// Hands what a Binary value's producer writes to the sink as it comes, and
// counts it.
class TPayloadSink : public TStream {
 public:
  explicit TPayloadSink(TByteSink& sink) : sink_(sink) {}

  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* buffer, std::size_t count) override {
    sink_.EmitBytes(buffer, count);
    count_ += count;
    return count;
  }
  // Write-only and forward-only: a producer can neither read back nor reposition.
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return -1; }
  std::uint64_t Count() const { return count_; }

 private:
  TByteSink& sink_;
  std::uint64_t count_ = 0;
};

}  // namespace

void TWriter::EmitBinary(const std::function<void(TStream&)>& producer) {
  std::uint8_t head[5] = {TagByte(ValueTag::Binary)};
  // Asked at the first Binary value.
  if (!sink_.CanGoBack()) {
    // Nothing reaches the sink until the producer has finished and the length has passed, so a
    // failure in either needs no undoing.
    TMemoryStream payload;
    producer(payload);
    CheckLength(static_cast<std::size_t>(payload.Size()));
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(payload.Size()));
    sink_.EmitBytes(head, 5);
    sink_.EmitBytes(payload.Memory(), static_cast<std::size_t>(payload.Size()));
    return;
  }
  // The length goes in as zeros and is written over when the payload is out.
  const std::int64_t start = sink_.OutputPosition();
  sink_.EmitBytes(head, 5);
  TPayloadSink payload(sink_);
  try {
    producer(payload);
    CheckLength(payload.Count());
    PutLittleEndian32(head + 1, static_cast<std::uint32_t>(payload.Count()));
    // The tag sits at start, so the four length bytes begin one past it.
    sink_.Overwrite(start + 1, head + 1, 4);
  } catch (...) {
    try {
      // Takes back the tag, the length and whatever payload went out, also when the length check
      // or the overwrite threw.
      sink_.CutBack(start);
    } catch (const Exception&) {
      // The producer's failure is the one to report.
    }
    throw;
  }
}

}  // namespace formfile
