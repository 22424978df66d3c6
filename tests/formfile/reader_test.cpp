/*
 * Checks how TReader takes a form stream apart, from single values to whole objects, and how it
 * fails on bad or short input. Most tests are tables of hex bytes fed through a CountingStream,
 * often with an extra AA at the end: reading AA next proves that exactly the value was consumed.
 * Failures are compared by their exact message, since a cut stream and a wrong tag both raise
 * EReadError. The allocation test depends on the replaced global operator new, which records the
 * largest request while a flag is set. RichStream and Walk belong together: one lays out a form,
 * the other consumes it in the same order.
 */
#include "reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "formfile/errors.h"
#include "test_streams.h"
#include "writer.h"

// GCC cannot see that the replaced operators below pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation while `watch_allocations` is set, to show that
// a declared length is never allocated at once.
namespace {
std::atomic<bool> watch_allocations{false};
std::atomic<std::size_t> largest_allocation{0};
}  // namespace

void* operator new(std::size_t size) {
  if (watch_allocations && size > largest_allocation) largest_allocation = size;
  // malloc may return null for a size of zero, which would be mistaken for a lack of memory, so at
  // least one byte is requested.
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// The compiler may call the sized or the unsized form, so both are replaced; either way the memory
// came from malloc and must go to free.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace formfile {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;

auto ReadError(const char* message) { return ThrowsMessage<EReadError>(StrEq(message)); }

TEST(Reader, IntegersAreSignExtended) {
  struct Row {
    const char* bytes;
    std::int32_t value;
  };
  // The tag gives the width: 02 is followed by one byte, 03 by two and 04 by four, lowest byte
  // first. 03 B3 00 is 0x00B3 = 179, which needs two bytes because one signed byte ends at 127.
  // The smallest value is written as a subtraction because 2147483648 does not fit an int.
  const Row rows[] = {
      {"02 F5", -11},
      {"02 80", -128},
      {"02 7F", 127},
      {"03 00 80", -32768},
      {"03 B3 00", 179},
      {"03 07 01", 263},
      {"03 FF FF", -1},
      {"04 FF 7F FF FF", -32769},
      {"04 00 00 00 80", -2147483647 - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    CountingStream input(Hex(row.bytes) + Hex("AA"));
    TReader reader(input);
    EXPECT_EQ(reader.FetchInteger(), row.value);
    EXPECT_EQ(reader.PeekTag(), 0xAA);
  }
  // Every boundary of the writer's choice reads back as written.
  for (std::int32_t value : {0, 127, 128, -128, -129, 32767, 32768, -32768, -32769, 2147483647}) {
    TMemoryStream stream;
    // The temporary writer is gone at the end of this statement, before the stream is rewound and
    // read.
    TWriter(stream).EmitInteger(value);
    stream.SetPosition(0);
    EXPECT_EQ(TReader(stream).FetchInteger(), value);
  }
}

TEST(Reader, ValuesByTag) {
  const std::string s255(255, 'a'), s300(300, 'z');
  // The values lie back to back, so each fetch must stop exactly where the next begins. 255 is the
  // longest length a single byte holds (06 FF); 300 takes the four-byte form, 2C 01 00 00 = 0x12C.
  // The final name has a length but no tag, which is why FetchName reads it and not FetchString.
  CountingStream input(Hex("0D 08 09") + Hex("07") + Counted("bsDialog") +       // identifiers
                       Hex("02 05") + Hex("05 00 00 00 00 00 00 00 C0 FF 3F") +  // floats
                       Hex("06 FF") + s255 + Hex("0C 2C 01 00 00") + s300 + Hex("06 00") +
                       Counted("Font.Style"));
  TReader reader(input);
  EXPECT_EQ(reader.FetchIdentifier(), "nil");
  EXPECT_EQ(reader.FetchIdentifier(), "False");
  EXPECT_EQ(reader.FetchIdentifier(), "True");
  EXPECT_EQ(reader.FetchIdentifier(), "bsDialog");
  // An integer tag is accepted where a float is wanted and converted, so 02 05 reads as 5.
  EXPECT_EQ(reader.FetchFloat(), Extended::FromInt32(5));
  // Exponent 0x3FFF stands for 2^0 and the mantissa 0xC000000000000000 for 1.5, so the value is
  // 1.5.
  EXPECT_EQ(reader.FetchFloat(), Extended(false, 0x3FFF, 0xC000000000000000ull));
  EXPECT_EQ(reader.FetchString(), s255);
  EXPECT_EQ(reader.FetchString(), s300);
  EXPECT_EQ(reader.FetchString(), "");
  EXPECT_EQ(reader.FetchName(), "Font.Style");
}

TEST(Reader, SetsHandOnEachNameAsItIsRead) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;
    const char* error;
  };
  const Row rows[] = {
      {"two names",
       Hex("0B") + Counted("fsBold") + Counted("fsItalic") + Hex("00"),
       {"fsBold", "fsItalic"},
       ""},
      {"empty", Hex("0B 00"), {}, ""},
      {"the tag is taken as it is", Hex("8B") + Counted("a") + Hex("00"), {"a"}, ""},
      {"cut after a name",
       Hex("0B") + Counted("fsBold") + Hex("06") + "fs",
       {"fsBold"},
       "Stream read error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.bytes + Hex("AA"));
    TReader reader(input);
    std::vector<std::string> names;
    std::string error;
    // Caught by hand and not with a matcher, because the names delivered before the failure must
    // be compared as well. In the last row the length says six bytes but only "fs" and the added
    // AA follow, so fsBold has already been handed on when the read fails.
    try {
      reader.FetchSet([&](std::string name) { names.push_back(std::move(name)); });
      EXPECT_EQ(reader.FetchTag(), 0xAA);
    } catch (const EReadError& e) {
      error = e.Message();
    }
    EXPECT_EQ(names, row.names);
    EXPECT_EQ(error, row.error);
  }
}

TEST(Reader, TagsTheOperationDoesNotTakeAreInvalid) {
  struct Row {
    const char* name;
    std::string bytes;
    std::function<void(TReader&)> fetch;
  };
  // The whole tag byte is compared here: 82 is not taken for 02, nor 86 for 06. That differs from
  // FetchSet, which accepts 8B, and from SkipOneValue, which treats 81 as a list.
  const Row rows[] = {
      {"identifier of a string", Hex("06 05") + "abcde", [](TReader& r) { r.FetchIdentifier(); }},
      {"float of a string", Hex("06 00"), [](TReader& r) { r.FetchFloat(); }},
      {"integer of a float", Hex("05"), [](TReader& r) { r.FetchInteger(); }},
      {"string of an identifier", Hex("07 01 41"), [](TReader& r) { r.FetchString(); }},
      {"integer with the high bit", Hex("82 05"), [](TReader& r) { r.FetchInteger(); }},
      {"string with the high bit", Hex("86 00"), [](TReader& r) { r.FetchString(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.bytes);
    TReader reader(input);
    EXPECT_THAT([&] { row.fetch(reader); }, ReadError("Invalid property value"));
  }
}

TEST(Reader, ObjectPrefixes) {
  struct Row {
    const char* bytes;
    std::uint8_t flags;
    std::int32_t position;
    std::uint8_t next;
  };
  // A byte with F as its high half is a prefix, and its low half gives the flags. A position
  // follows only when the flag of value 2 is set: F3 02 05 gives flags 3 and position 5, while FC
  // gives flags 12 and no position. Any other byte, such as 06 or EF, stays unread and both fields
  // are 0.
  const Row rows[] = {
      {"06", 0, 0, 0x06},
      {"F0 06", 0, 0, 0x06},
      {"F1 06", 1, 0, 0x06},
      {"F3 02 05 06", 3, 5, 0x06},
      {"F2 03 2C 01 06", 2, 300, 0x06},
      {"FC 06", 12, 0, 0x06},
      {"EF", 0, 0, 0xEF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    CountingStream input(Hex(row.bytes));
    TReader reader(input);
    const ObjectPrefix prefix = reader.FetchObjectPrefix();
    EXPECT_EQ(prefix.flags, row.flags);
    EXPECT_EQ(prefix.position, row.position);
    EXPECT_EQ(reader.FetchTag(), row.next);
  }
}

TEST(Reader, Signature) {
  {
    CountingStream input("TPF0");
    EXPECT_NO_THROW(TReader(input).CheckSignature());
  }
  for (const char* bad : {"XPF0", "TXF0", "TPX0", "TPF1", "tpf0"}) {
    CountingStream input(bad);
    TReader reader(input);
    EXPECT_THAT([&] { reader.CheckSignature(); }, ReadError("Invalid stream format"));
  }
  // Input that matches but ends too soon is a read error, not a wrong format, so the two causes
  // stay distinct.
  for (const char* short_input : {"", "T", "TPF"}) {
    CountingStream input(short_input);
    TReader reader(input);
    EXPECT_THAT([&] { reader.CheckSignature(); }, ReadError("Stream read error"));
  }
}

// A stream with one value of every kind, walked the way a renderer walks it.
std::string RichStream() {
  return "TPF0" + Hex("F3 02 01") + Counted("TForm1") + Counted("Form1") +  //
         Counted("A") + Hex("03 07 01") + Counted("B") + Hex("05 00 00 00 00 00 00 00 C0 FF 3F") +
         Counted("C") + Hex("06 02") + "hi" + Counted("D") + Hex("0C 03 00 00 00") + "abc" +
         Counted("E") + Hex("07") + Counted("clRed") + Counted("F") + Hex("08") + Counted("G") +
         Hex("0A 03 00 00 00 01 02 03") + Counted("H") + Hex("0B") + Counted("fsBold") + Hex("00") +
         Counted("I") + Hex("01 02 01 01 02 02 00 00") + Counted("J") + Hex("0E 02 00 01") +
         Counted("W") + Hex("02 32 00 01 00 00") + Hex("00") +  // end of properties
         Counted("TLabel") + Counted("L") + Hex("00 00") +      // a child
         Hex("00");                                             // end of children
}

// Consumes one object: prefix, class name, object name, then pairs of property name and value up
// to an end marker, then children up to a second one. AtEndMarker only looks, so ExpectEndMarker
// must follow each loop to consume the marker. The signature is not part of an object and has to
// be checked before the outermost call.
void Walk(TReader& reader) {
  reader.FetchObjectPrefix();
  reader.FetchName();
  reader.FetchName();
  while (!reader.AtEndMarker()) {
    reader.FetchName();
    reader.SkipOneValue();
  }
  reader.ExpectEndMarker();
  while (!reader.AtEndMarker()) Walk(reader);
  reader.ExpectEndMarker();
}

TEST(Reader, AStreamCutAnywhereFailsWithReadError) {
  const std::string whole = RichStream();
  {
    CountingStream input(whole + "trailing bytes are never looked at");
    TReader reader(input);
    reader.CheckSignature();
    Walk(reader);
    // The reader has buffered beyond the form by now. Release moves the input back to just after
    // the last consumed byte, so the position equals the size of the form without the trailing
    // text.
    reader.Release();
    EXPECT_EQ(input.Position(), static_cast<std::int64_t>(whole.size()));
  }
  // Lengths run from 0 to one byte short of the whole, so even the loss of the last end marker
  // must be noticed.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    CountingStream input(whole.substr(0, length));
    TReader reader(input);
    EXPECT_THAT(
        [&] {
          reader.CheckSignature();
          Walk(reader);
        },
        ReadError("Stream read error"));
  }
}

TEST(Reader, ExpectedTagsSkipWhatTheyMeet) {
  {  // a string where the end marker is due: consumed whole
    CountingStream input(Hex("06 03") + "abc" + Hex("00"));
    TReader reader(input);
    EXPECT_THAT([&] { reader.ExpectEndMarker(); }, ReadError("Invalid property value"));
    EXPECT_EQ(reader.FetchTag(), 0x00);
  }
  {  // a list without its closing end marker: the skip runs out of input
    CountingStream input(Hex("01 02 05 06 01") + "x");
    TReader reader(input);
    EXPECT_THAT([&] { reader.ExpectEndMarker(); }, ReadError("Stream read error"));
  }
  {
    CountingStream input(Hex("01 AA"));
    TReader reader(input);
    EXPECT_NO_THROW(reader.ExpectListStart());
    EXPECT_EQ(reader.FetchTag(), 0xAA);
  }
}

TEST(Reader, SkipOneValue) {
  struct Row {
    const char* name;
    std::string value;
  };
  // The skip needs the right size for each kind. A binary with length FF FF FF FF counts as
  // negative and has no data, so AA follows at once. Collection indexes may be of any integer
  // width: 2C 01 is 300 and A0 86 01 00 is 100000. The big binary has 0x2710 = 10000 bytes, more
  // than the 4096-byte buffer holds.
  const Row rows[] = {
      {"0x81 as a list", Hex("81 02 05 06 01") + "x" + Hex("00")},
      {"0x7F alone", Hex("7F")},
      {"unassigned 0x0F alone", Hex("0F")},
      {"null alone", Hex("00")},
      {"extended", Hex("05 00 00 00 00 00 00 00 C0 FF 3F")},
      {"identifier", Hex("07") + Counted("clRed")},
      {"binary", Hex("0A 02 00 00 00 01 02")},
      {"binary of negative length", Hex("0A FF FF FF FF")},
      {"long string", Hex("0C 01 00 00 00") + "q"},
      {"set", Hex("0B") + Counted("a") + Counted("bb") + Hex("00")},
      {"collection", Hex("0E 02 00 01") + Counted("W") + Hex("02 32 00 77 00 00")},
      {"collection with Int16 and Int32 indexes", Hex("0E 03 2C 01 01 00 04 A0 86 01 00 01 00 00")},
      {"big binary", Hex("0A 10 27 00 00") + std::string(10000, 'b')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.value + Hex("AA"));
    TReader reader(input);
    reader.SkipOneValue();
    EXPECT_EQ(reader.FetchTag(), 0xAA);
  }
}

TEST(Reader, RefillsOnlyWhenTheBufferIsUsedUp) {
  std::string values;
  for (int i = 0; i < 10000; ++i) values += Hex("03 E8 03");  // 30000 bytes
  CountingStream input(values + "rest");
  {
    TReader reader(input);
    for (int i = 0; i < 9000; ++i) ASSERT_EQ(reader.FetchInteger(), 1000);
    // Six refills give 24576 bytes, too few for 27000; the seventh brings the total to 28672.
    // Since 4096 is not a multiple of 3, some integers straddle two refills. The 1672 bytes left
    // over are what Release has to give back.
    EXPECT_EQ(input.reads, std::vector<std::size_t>(7, 4096));  // 27000 bytes -> 7 refills
    reader.Release();
  }
  EXPECT_EQ(input.Position(), 27000);  // just past the last consumed byte
}

TEST(Reader, DeclaredLengthsAreNeverAllocatedAtOnce) {
  struct Row {
    const char* name;
    std::string bytes;
    bool skip;
  };
  // For a long string, lengths with the top bit set count as huge, not as negative, so they end in
  // a read error; a skipped binary of such a length is empty instead.
  const Row rows[] = {
      {"long string 0x7FFFFFFF", Hex("0C FF FF FF 7F") + "tiny", false},
      {"long string 2^31", Hex("0C 00 00 00 80") + std::string(5000, 'x'), false},
      {"long string 0xFFFFFFFF", Hex("0C FF FF FF FF"), false},
      {"skipped binary 0x7FFFFFFF", Hex("0A FF FF FF 7F") + "tiny", true},
      {"skipped long string 0x7FFFFFFF", Hex("0C FF FF FF 7F") + "tiny", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.bytes);
    TReader reader(input);
    largest_allocation = 0;
    // Watching starts after the input and the reader exist, so only the fetch and the matcher's
    // own small allocations are measured, well under the limit of 1 MiB.
    watch_allocations = true;
    EXPECT_THAT([&] { row.skip ? reader.SkipOneValue() : (void)reader.FetchString(); },
                ReadError("Stream read error"));
    watch_allocations = false;
    EXPECT_LT(largest_allocation, 1u << 20);
  }
}

// Every value skipped counts as a level, the leaves too.
TEST(Reader, DeepNestingEndsWithAnError) {
  // lists(2, "") gives 01 01 00 00: the opening tags, whatever is inside, then as many end
  // markers.
  auto lists = [](int depth, const std::string& inside) {
    return std::string(static_cast<std::size_t>(depth), '\x01') + inside +
           std::string(static_cast<std::size_t>(depth), '\x00');
  };
  struct Row {
    const char* name;
    std::string value;
    bool too_deep;
  };
  // The limit is 1000 levels. An integer in 999 lists is itself level 1000 and passes; in 1000
  // lists it is level 1001 and fails. In 998 lists a collection is level 999 and its item's index
  // level 1000. The last row has no end markers, so its message shows that the depth check stops
  // the skip before the input runs out.
  const Row rows[] = {
      {"1000 lists", lists(1000, ""), false},
      {"1001 lists", lists(1001, ""), true},
      {"an integer in 999 lists", lists(999, Hex("02 07")), false},
      {"an integer in 1000 lists", lists(1000, Hex("02 07")), true},
      {"a collection item's index in 998 lists", lists(998, Hex("0E 02 07 01 00 00")), false},
      {"a collection item's index in 999 lists", lists(999, Hex("0E 02 07 01 00 00")), true},
      {"100000 lists", std::string(100000, '\x01'), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.value + Hex("AA"));
    TReader reader(input);
    if (row.too_deep) {
      EXPECT_THAT([&] { reader.SkipOneValue(); }, ReadError("Nesting too deep"));
    } else {
      reader.SkipOneValue();
      EXPECT_EQ(reader.FetchTag(), 0xAA);
    }
  }
}

}  // namespace
}  // namespace formfile
