/*
 * Checks the bytes a writer produces for each kind of value, and when and how they reach the
 * output stream. The format tests emit into a memory stream through one helper and compare with
 * spelled-out bytes. The later tests use streams that record the size of each write, cannot be
 * written over or accept too little, which brings out the buffering and the failures. Since the
 * writer holds bytes back, the results are complete only after Release, which comes before each
 * comparison of finished output.
 */
#include "writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bytes.h"
#include "formfile/errors.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::PipeStream;
using testing_support::ShortWriteStream;
using testing_support::StreamBytes;
using testing_support::ToHex;

// Runs `emit` on a fresh writer over a memory stream and returns the bytes.
std::string Written(const std::function<void(TWriter&)>& emit) {
  // The stream is declared first so that it outlives the writer, which is destroyed before it.
  TMemoryStream stream;
  TWriter writer(stream);
  emit(writer);
  writer.Release();
  return StreamBytes(stream);
}

TEST(Writer, IntegersTakeTheSmallestTag) {
  struct Row {
    std::int32_t value;
    const char* bytes;
  };
  // The rows sit on both sides of each limit: tag 02 holds -128 to 127, 03 holds -32768 to 32767,
  // 04 the rest. Values are two's complement with the low byte first, so 263, or 0x0107, gives 07
  // 01. The lowest value is spelled as a difference because 2147483648 does not fit an int.
  const Row rows[] = {
      {0, "02 00"},
      {127, "02 7F"},
      {128, "03 80 00"},
      {-128, "02 80"},
      {-129, "03 7F FF"},
      {32767, "03 FF 7F"},
      {32768, "04 00 80 00 00"},
      {-32768, "03 00 80"},
      {-32769, "04 FF 7F FF FF"},
      {263, "03 07 01"},
      {-11, "02 F5"},
      {2147483647, "04 FF FF FF 7F"},
      {-2147483647 - 1, "04 00 00 00 80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ToHex(Written([&](TWriter& w) { w.EmitInteger(row.value); })), row.bytes);
  }
}

TEST(Writer, StringsNamesAndIdentifiers) {
  // The lengths lie around what one length byte can hold. A string of 255 takes tag 06 and FF; one
  // of 256 takes tag 0C and a four-byte length, 00 01 00 00. A name has no tag and no long form,
  // so 300 characters are cut to 255 without an error.
  const std::string s255(255, 'a'), s256(256, 'b'), s300(300, 'c');
  EXPECT_EQ(Written([&](TWriter& w) { w.EmitString(s255); }), Hex("06 FF") + s255);
  EXPECT_EQ(Written([&](TWriter& w) { w.EmitString(s256); }), Hex("0C 00 01 00 00") + s256);
  EXPECT_EQ(Written([&](TWriter& w) { w.EmitString(""); }), Hex("06 00"));
  EXPECT_EQ(Written([&](TWriter& w) { w.EmitName(s300); }), Hex("FF") + s300.substr(0, 255));
  EXPECT_EQ(Written([&](TWriter& w) { w.EmitName(""); }), Hex("00"));

  struct Row {
    const char* word;
    std::string bytes;
  };
  // False, True and nil in any letter case become a single tag without text. Other words keep
  // their spelling behind tag 07, and a reserved word must match whole: "Falsey" is an ordinary
  // identifier.
  const Row rows[] = {
      {"false", Hex("08")},
      {"FALSE", Hex("08")},
      {"fAlSe", Hex("08")},
      {"True", Hex("09")},
      {"tRUE", Hex("09")},
      {"nil", Hex("0D")},
      {"NIL", Hex("0D")},
      {"bsDialog", Hex("07") + Counted("bsDialog")},
      {"Falsey", Hex("07") + Counted("Falsey")},
      {"a.b.c", Hex("07") + Counted("a.b.c")},
      {"n\xC3\xAFl", Hex("07") + Counted("n\xC3\xAFl")},  // only a to z fold
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(Written([&](TWriter& w) { w.EmitIdentifier(row.word); }), row.bytes);
  }
}

TEST(Writer, PrefixesSetsListsFloatsAndBinaries) {
  struct Row {
    std::uint8_t flags;
    std::int32_t position;
    const char* bytes;
  };
  // The prefix byte is F0 plus the flags, and is left out when they are 0. A position follows as
  // an ordinary integer only if its flag is set: flags 3 with position 5 give F3 02 05, while
  // flags 4 drop the 9. Position 300 needs the two-byte integer form.
  const Row rows[] = {
      {0, 5, ""},         {InheritedFlag, 0, "F1"},           {PositionFlag, 0, "F2 02 00"},
      {3, 5, "F3 02 05"}, {PositionFlag, 300, "F2 03 2C 01"}, {4, 9, "F4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(ToHex(Written([&](TWriter& w) { w.EmitObjectPrefix(row.flags, row.position); })),
              row.bytes);
  }
  EXPECT_EQ(Written([](TWriter& w) {
              w.EmitTag(ValueTag::Set);
              w.EmitName("fsBold");
              w.EmitName("");
            }),
            Hex("0B") + Counted("fsBold") + Hex("00"));
  // The float is stored as eight mantissa bytes, low byte first, then the sign and exponent.
  // Exponent 3FFF means a power of zero, and the mantissa's two top bits stand for 1 and 0.5,
  // together 1.5.
  EXPECT_EQ(ToHex(Written([](TWriter& w) {
              w.EmitSignature();
              w.EmitListStart();
              w.EmitEndMarker();
              w.EmitFloat(Extended(false, 0x3FFF, 0xC000000000000000ull));  // 1.5
            })),
            "54 50 46 30 01 00 05 00 00 00 00 00 00 00 C0 FF 3F");
  EXPECT_EQ(ToHex(Written([](TWriter& w) {
              w.EmitBinary([](TStream& payload) { payload.WriteBuffer("\x0A\x0B", 2); });
            })),
            "0A 02 00 00 00 0A 0B");
}

TEST(Writer, BinaryWritesNothingWhenItsProducerFails) {
  const std::string bytes = Written([](TWriter& w) {
    w.EmitTag(ValueTag::Null);
    // The exception is caught inside the callback, so the helper still reaches Release. Only the
    // tag emitted before remains: neither 0A, nor a length, nor "ab" comes out.
    EXPECT_THROW(w.EmitBinary([](TStream& payload) {
      payload.WriteBuffer("ab", 2);
      throw EParserError("Invalid binary value on line 3");
    }),
                 EParserError);
  });
  EXPECT_EQ(ToHex(bytes), "00");
}

// A value larger than the buffer goes out while it is made when the output
// can be written over, its length filled in afterwards; a pipe sees none of
// it before the producer returns. The bytes are the same either way, and a
// producer that fails late leaves nothing of the value in either.
TEST(Writer, LargeBinaryValuesStreamThroughWhenTheOutputCanBeWrittenOver) {
  std::string payload(10000, '\0');
  // The pattern repeats every 251 bytes, which does not divide the 4096 of a buffer, so blocks
  // that were swapped or repeated would show.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
  // The length 10000 is 0x2710, hence 10 27 00 00. The zero tags on either side show that filling
  // in the length disturbs neither what came before nor where writing goes on.
  const std::string expected = Hex("00 0A 10 27 00 00") + payload + Hex("00");
  CountingStream file;
  PipeStream pipe;
  for (CountingStream* output : {&file, static_cast<CountingStream*>(&pipe)}) {
    SCOPED_TRACE(output == &file ? "rewritable" : "pipe");
    TWriter writer(*output);
    writer.EmitTag(ValueTag::Null);
    writer.EmitBinary([&](TStream& sink) {
      sink.WriteBuffer(payload.data(), payload.size());
      // Has to be checked inside the producer, as both outputs have received writes once the value
      // is finished. The file must have some by now, the pipe none.
      EXPECT_EQ(output->writes.empty(), output == &pipe);
    });
    writer.EmitTag(ValueTag::Null);
    writer.Release();
    EXPECT_EQ(ToHex(output->Bytes()), ToHex(expected));
  }

  // The payload exceeds the buffer, so part of the value has reached the rewritable output before
  // the throw. The next name must still follow "before" directly, and the writer must stay usable
  // after the failure.
  CountingStream cut;
  PipeStream cut_pipe;
  for (CountingStream* output : {&cut, static_cast<CountingStream*>(&cut_pipe)}) {
    TWriter writer(*output);
    writer.EmitName("before");
    EXPECT_THROW(writer.EmitBinary([&](TStream& sink) {
      sink.WriteBuffer(payload.data(), payload.size());
      throw EParserError("Invalid binary value on line 9");
    }),
                 EParserError);
    writer.EmitName("after");
    writer.Release();
    EXPECT_EQ(output->Bytes(), Counted("before") + Counted("after"));
  }
}

TEST(Writer, HandsOnWholeBuffersAndTheRestAtRelease) {
  CountingStream stream;
  {
    TWriter writer(stream);
    // That makes 30000 bytes: seven full buffers of 4096, or 28672, and 1328 left for Release. As
    // 4096 is no multiple of 3, some integers are split across two writes.
    for (int i = 0; i < 10000; ++i) writer.EmitInteger(1000);  // 3 bytes each
    EXPECT_THAT(stream.writes, ElementsAre(4096, 4096, 4096, 4096, 4096, 4096, 4096));
    writer.Release();
  }
  EXPECT_EQ(stream.writes.size(), 8u);
  EXPECT_EQ(stream.writes.back(), 30000u - 7 * 4096);
  EXPECT_EQ(stream.Size(), 30000);

  // Nothing buffered: nothing handed over.
  CountingStream quiet;
  TWriter(quiet).Release();
  EXPECT_TRUE(quiet.writes.empty());
}

TEST(Writer, ShortWritesFail) {
  ShortWriteStream full_disk(100);
  TWriter writer(full_disk);
  // Larger than the buffer, so the output is written to, and fails, during EmitBytes rather than
  // at Release.
  const std::string block(5000, 'x');
  EXPECT_THAT([&] { writer.Sink().EmitBytes(block.data(), block.size()); },
              ThrowsMessage<EWriteError>(StrEq("Stream write error")));

  // At release too, and a writer dropped while a failure passes swallows its own.
  ShortWriteStream at_release(1);
  TWriter second(at_release);
  // These four bytes fit the buffer, so the name itself raises nothing and the failure appears
  // only when Release hands them over.
  second.EmitName("abc");
  EXPECT_THAT([&] { second.Release(); }, ThrowsMessage<EWriteError>(StrEq("Stream write error")));
  // An exception leaving the destructor while another one unwinds would end the process through
  // std::terminate. That EReadError arrives shows that it passed the writer's destruction
  // unchanged.
  EXPECT_THROW(
      {
        TWriter dropped(at_release);
        dropped.EmitName("abc");
        throw EReadError("Stream read error");
      },
      EReadError);
}

}  // namespace
}  // namespace formfile
