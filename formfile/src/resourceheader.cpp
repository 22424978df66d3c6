#include "resourceheader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "formfile/asciitext.h"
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

namespace {

// The first bytes of a form stream that hold the root class name whatever
// the root's prefix: the signature, the longest prefix (a flags byte and an
// Int32 position), a length byte and 255 bytes.
constexpr std::size_t kHeadBytes = 4 + 6 + 1 + 255;

// The root class name of the form stream in `form` (from "TPF0" on), after
// the root's prefix; nothing when its length byte says more than the header
// holds, decided before the name itself is read.
std::optional<std::string> RootClassName(TStream& form) {
  form.SetPosition(sizeof kFormSignature);
  TReader reader(form);
  reader.FetchObjectPrefix();
  if (reader.PeekTag() > kMaxResourceNameLength) return std::nullopt;
  return reader.FetchName();
}

// The header for the root class `name` (at most 70 bytes) and a form stream
// of `size` bytes.
std::string HeaderBytes(const std::string& name, std::uint64_t size) {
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
  return std::string(reinterpret_cast<const char*>(area), name.size() + kFixedBytes);
}

}  // namespace

void WriteFormResource(TMemoryStream& form, TStream& output) {
  const auto size = static_cast<std::uint64_t>(form.Size());
  const std::optional<std::string> name = RootClassName(form);
  if (!name) throw EInvalidImage(std::string(messages::kClassNameTooLong));
  const std::string header = HeaderBytes(*name, size);
  // Checked writes: a full disk must not pass for a finished form.
  output.WriteBuffer(header.data(), header.size());
  output.WriteBuffer(form.Memory(), static_cast<std::size_t>(size));
  output.Flush();
}

TFormResourceStream::TFormResourceStream(TStream& output)
    : output_(output), base_(output.Position()) {}

std::size_t TFormResourceStream::Read(void*, std::size_t) { return 0; }

void TFormResourceStream::Place() {
  TMemoryStream head;
  head.WriteBuffer(head_.data(), head_.size());
  std::optional<std::string> name = RootClassName(head);
  if (!name) {
    state_ = State::Refused;
    head_.clear();
    return;
  }
  name_ = std::move(*name);
  header_size_ = name_.size() + kFixedBytes;
  const std::string room(header_size_, '\0');
  output_.WriteBuffer(room.data(), room.size());
  output_.WriteBuffer(head_.data(), head_.size());
  output_.Seek(OutputPosition(position_), SeekOrigin::Begin);
  head_.clear();
  state_ = State::Placed;
}

std::size_t TFormResourceStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = count;
  switch (state_) {
    case State::Gathering: {
      const auto at = static_cast<std::size_t>(position_);
      if (head_.size() < at + count) head_.resize(at + count);
      std::memcpy(head_.data() + at, buffer, count);
      break;
    }
    case State::Placed:
      done = output_.Write(buffer, count);
      break;
    case State::Refused:
      break;  // counted only, for the size
  }
  position_ += static_cast<std::int64_t>(done);
  size_ = std::max(size_, position_);
  if (state_ == State::Gathering && head_.size() >= kHeadBytes) Place();
  return done;
}

std::int64_t TFormResourceStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t target = offset;
  if (origin == SeekOrigin::Current) target += position_;
  if (origin == SeekOrigin::End) target += size_;
  if (target < 0) target = 0;
  if (state_ == State::Placed) output_.Seek(OutputPosition(target), SeekOrigin::Begin);
  position_ = target;
  return target;
}

void TFormResourceStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  if (state_ == State::Gathering) head_.resize(static_cast<std::size_t>(size));
  if (state_ == State::Placed) output_.SetSize(OutputPosition(size));
  size_ = size;
  if (position_ > size_) Seek(size_, SeekOrigin::Begin);
}

void TFormResourceStream::Flush() {
  if (state_ == State::Placed) output_.Flush();
}

void TFormResourceStream::Finish() {
  if (state_ == State::Gathering) Place();  // a form stream shorter than kHeadBytes
  if (state_ == State::Refused) throw EInvalidImage(std::string(messages::kClassNameTooLong));
  const std::string header = HeaderBytes(name_, static_cast<std::uint64_t>(size_));
  output_.Seek(base_, SeekOrigin::Begin);
  output_.WriteBuffer(header.data(), header.size());
  output_.Seek(OutputPosition(size_), SeekOrigin::Begin);
  output_.Flush();
}

}  // namespace formfile
