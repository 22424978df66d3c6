#include "resourceheader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "asciitext.h"
#include "formfile/errors.h"
#include "littleendian.h"
#include "reader.h"
#include "valuetag.h"

namespace formfile {

namespace {

constexpr std::size_t kHeaderArea = 80;
constexpr std::size_t kFixedBytes = 10;  // FF, type, name end, flags, size
constexpr std::uint8_t kNumericMark = 0xFF;
constexpr std::uint16_t kTypeRcData = 10;
constexpr std::uint16_t kMemoryFlags = 0x1030;  // moveable, pure, discardable

}  // namespace

void SkipResourceHeader(TStream& input) {
  std::uint8_t area[kHeaderArea] = {};
  // The last byte of the area is never filled, so the name always ends in it.
  const std::size_t delivered = input.Read(area, kHeaderArea - 1);
  if (area[0] != kNumericMark || LittleEndian16(area + 1) != kTypeRcData) {
    EInvalidImage error{std::string(messages::kInvalidStreamFormat)};
    // At the mark, or at the type that follows it.
    const std::int64_t start = input.Position() - static_cast<std::int64_t>(delivered);
    if (start >= 0) error.SetPlace(TFailurePlace::Byte(start + (area[0] != kNumericMark ? 0 : 1)));
    throw error;
  }
  const std::size_t name_length = std::strlen(reinterpret_cast<const char*>(area + 3));
  // Stand just after the header, also where that lies beyond what was read.
  input.Seek(
      static_cast<std::int64_t>(name_length + kFixedBytes) - static_cast<std::int64_t>(delivered),
      SeekOrigin::Current);
}

void WriteFormResource(TMemoryStream& form, TStream& output) {
  const auto size = static_cast<std::uint64_t>(form.Size());
  std::string name;
  {
    // The root class name follows "TPF0" and the root's prefix, if it has one.
    form.SetPosition(sizeof kFormSignature);
    TReader reader(form);
    reader.FetchObjectPrefix();
    // Refused on its length byte, before the name itself is read.
    if (reader.PeekTag() > kMaxResourceNameLength)
      throw EInvalidImage(std::string(messages::kClassNameTooLong));
    name = reader.FetchName();
  }

  std::uint8_t area[kHeaderArea] = {};
  area[0] = kNumericMark;
  PutLittleEndian16(area + 1, kTypeRcData);
  // The name in capitals as far as its first zero byte, where a reader of the
  // header takes it to end; any bytes after that go in as they are.
  const std::size_t name_end = name.find('\0');
  for (std::size_t i = 0; i < name.size(); ++i)
    area[3 + i] = static_cast<std::uint8_t>(i < name_end ? FoldAscii(name[i]) : name[i]);
  std::uint8_t* fields = area + 4 + name.size();
  PutLittleEndian16(fields, kMemoryFlags);
  PutLittleEndian32(fields + 2, static_cast<std::uint32_t>(size));

  // Checked writes: a full disk must not pass for a finished form.
  output.WriteBuffer(area, name.size() + kFixedBytes);
  output.WriteBuffer(form.Memory(), static_cast<std::size_t>(size));
}

}  // namespace formfile
