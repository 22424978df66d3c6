// An input that cannot move back, read as it comes: the readers of the
// conversions and the hints look back into it as far as it keeps, and no
// further.
#include "app/core/pipeinput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formfile/stream.h"

namespace vormflip {
namespace {

using formfile::SeekOrigin;

// A source of `size` bytes, each the low byte of its position plus one, so
// that any byte read tells where it came from.
std::unique_ptr<formfile::TStream> Source(std::size_t size) {
  auto source = std::make_unique<formfile::TMemoryStream>();
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i + 1);
  source->WriteBuffer(bytes.data(), bytes.size());
  source->SetPosition(0);
  return source;
}

// The bytes at [from, from + count) as the source holds them.
std::string Expected(std::int64_t from, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>(static_cast<std::size_t>(from) + i + 1);
  return bytes;
}

std::string ReadAt(TPipeInput& input, std::int64_t position, std::size_t count) {
  EXPECT_EQ(input.Seek(position, SeekOrigin::Begin), position);
  std::string bytes(count, '\0');
  bytes.resize(input.Read(bytes.data(), count));
  return bytes;
}

TEST(PipeInput, LooksBackIntoItsStartAndWhatItReadLast) {
  constexpr auto kKept = static_cast<std::int64_t>(TPipeInput::kKept);
  constexpr std::size_t kSize = 5 * TPipeInput::kKept + 123;
  TPipeInput input(Source(kSize));
  // Read through in pieces of an odd size, as the readers do.
  std::string block(4099, '\0');
  std::int64_t read = 0;
  while (const std::size_t got = input.Read(block.data(), block.size())) {
    ASSERT_EQ(block.substr(0, got), Expected(read, got));
    read += static_cast<std::int64_t>(got);
  }
  EXPECT_EQ(read, static_cast<std::int64_t>(kSize));
  EXPECT_EQ(input.Position(), read);

  // The start, and the last kKept bytes, across the ring's seam, are there.
  EXPECT_EQ(ReadAt(input, 0, 3), Expected(0, 3));
  EXPECT_EQ(ReadAt(input, kKept - 2, 2), Expected(kKept - 2, 2));
  EXPECT_EQ(ReadAt(input, read - kKept, 4096), Expected(read - kKept, 4096));
  EXPECT_EQ(ReadAt(input, read - 1000, 2000), Expected(read - 1000, 1000));
  // Bytes that are kept nowhere cannot be reached, and the position stays.
  const std::int64_t before = input.Position();
  EXPECT_EQ(input.Seek(kKept, SeekOrigin::Begin), -1);
  EXPECT_EQ(input.Seek(read - kKept - 1, SeekOrigin::Begin), -1);
  EXPECT_EQ(input.Seek(0, SeekOrigin::End), -1);
  EXPECT_EQ(input.Position(), before);
  // Reading on from the start stops where the start ends.
  EXPECT_EQ(ReadAt(input, kKept - 10, 100), Expected(kKept - 10, 10));
}

TEST(PipeInput, MovesAheadByReadingOn) {
  TPipeInput input(Source(300000));
  EXPECT_EQ(input.Seek(200000, SeekOrigin::Begin), 200000);
  EXPECT_EQ(ReadAt(input, 200000, 5), Expected(200000, 5));
  EXPECT_EQ(input.Seek(-5, SeekOrigin::Current), 200000);  // back within what it read last
  EXPECT_EQ(ReadAt(input, 0, 5), Expected(0, 5));
  // Beyond the end it stops at the end.
  EXPECT_EQ(input.Seek(400000, SeekOrigin::Begin), 300000);
}

}  // namespace
}  // namespace vormflip
