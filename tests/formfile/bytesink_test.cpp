#include "bytesink.h"

#include <gtest/gtest.h>

#include <string>

#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::CountingStream;
using testing_support::PipeStream;

const auto* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }

// Bytes once emitted can be gone back to only in an output that can be
// written over and stands at its end, so that nothing there before is lost.
TEST(ByteSink, GoesBackOnlyWhereNothingIsLost) {
  CountingStream at_end("kept");
  at_end.Seek(0, SeekOrigin::End);
  CountingStream inside("kept");
  PipeStream pipe;
  EXPECT_TRUE(TByteSink(at_end).CanGoBack());
  EXPECT_FALSE(TByteSink(inside).CanGoBack());
  EXPECT_FALSE(TByteSink(pipe).CanGoBack());
}

// Writing over and cutting back reach bytes still in the buffer and bytes
// handed to the output already alike, behind what the output held before.
TEST(ByteSink, OverwritesAndCutsBackAcrossTheBuffer) {
  struct Row {
    const char* name;
    std::int64_t overwrite_at;  // in the output, "head" included
    std::int64_t cut_at;
    std::string bytes;  // the output afterwards
  };
  // 10 bytes in a buffer of 8: "abcdefgh" handed on, "ij" buffered.
  const Row rows[] = {
      {"in the buffer", 12, 14, "headabcdefghXY"},
      {"handed on", 5, 9, "headaXYde"},
      {"across both", 11, 13, "headabcdefgXY"},
      {"nothing cut", 4, 14, "headXYcdefghij"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream output("head");
    output.Seek(0, SeekOrigin::End);
    {
      TByteSink sink(output, 8);
      ASSERT_TRUE(sink.CanGoBack());
      sink.EmitBytes("abcdefghij", 10);
      EXPECT_EQ(sink.OutputPosition(), 14);
      sink.Overwrite(row.overwrite_at, Bytes("XY"), 2);
      sink.CutBack(row.cut_at);
      EXPECT_EQ(sink.OutputPosition(), row.cut_at);
      sink.Release();
    }
    EXPECT_EQ(output.Bytes(), row.bytes);
    EXPECT_EQ(output.Position(), output.Size());
  }
}

// Room is filled in place and taken with Commit; where the buffer has less
// room left there is none, and the bytes go through EmitBytes.
TEST(ByteSink, RoomInTheBuffer) {
  CountingStream output;
  TByteSink sink(output, 8);
  std::uint8_t* room = sink.Room(5);
  ASSERT_NE(room, nullptr);
  TByteSink::CopySmallPiece(room, Bytes("12345"), 5);
  sink.Commit(5);
  EXPECT_EQ(sink.Room(4), nullptr);
  ASSERT_NE(sink.Room(3), nullptr);
  sink.EmitBytes("6789", 4);
  sink.EmitByte('0');
  sink.Release();
  EXPECT_EQ(output.Bytes(), "1234567890");
  EXPECT_EQ(output.writes, (std::vector<std::size_t>{8, 2}));
}

}  // namespace
}  // namespace formfile
