#include "resourceheader.h"

#include <cstdint>
#include <cstring>

#include "formfile/errors.h"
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
  if (area[0] != kNumericMark || (area[1] | area[2] << 8) != kTypeRcData)
    throw EInvalidImage(std::string(messages::kInvalidStreamFormat));
  const std::size_t name_length = std::strlen(reinterpret_cast<const char*>(area + 3));
  // Stand just after the header, also where that lies beyond what was read.
  input.Seek(
      static_cast<std::int64_t>(name_length + kFixedBytes) - static_cast<std::int64_t>(delivered),
      SeekOrigin::Current);
}

void WriteFormResource(TMemoryStream& form, TStream& output) {
  const auto size = static_cast<std::uint64_t>(form.Size());
  std::uint8_t area[kHeaderArea] = {};

  // The root class name follows "TPF0", after the root's prefix and position
  // if it has them; the writer that made the stream put nothing else there.
  form.SetPosition(sizeof kFormSignature);
  std::uint8_t byte = 0;
  form.ReadBuffer(&byte, 1);
  if (IsPrefixByte(byte)) {
    if (byte & PositionFlag) {
      std::uint8_t tag = 0;
      form.ReadBuffer(&tag, 1);
      const std::int64_t skip = tag == TagByte(ValueTag::Int8)    ? 1
                                : tag == TagByte(ValueTag::Int16) ? 2
                                                                  : 4;
      form.Seek(skip, SeekOrigin::Current);
    }
    form.ReadBuffer(&byte, 1);
  }
  const std::size_t name_length = byte;
  if (name_length > kMaxResourceNameLength)
    throw EInvalidImage(std::string(messages::kClassNameTooLong));
  form.ReadBuffer(area + 3, name_length);
  for (std::size_t i = 3; i < 3 + name_length && area[i] != 0; ++i)
    if (area[i] >= 'a' && area[i] <= 'z') area[i] = static_cast<std::uint8_t>(area[i] - 'a' + 'A');

  area[0] = kNumericMark;
  area[1] = static_cast<std::uint8_t>(kTypeRcData);
  area[2] = 0;
  std::uint8_t* fields = area + 4 + name_length;
  fields[0] = static_cast<std::uint8_t>(kMemoryFlags);
  fields[1] = static_cast<std::uint8_t>(kMemoryFlags >> 8);
  for (int i = 0; i < 4; ++i) fields[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));

  // Checked writes: a full disk must not pass for a finished form.
  output.WriteBuffer(area, name_length + kFixedBytes);
  output.WriteBuffer(form.Memory(), static_cast<std::size_t>(size));
}

}  // namespace formfile
