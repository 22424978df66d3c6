/*
 * Checks both directions of the resource header in front of a form stream: SkipResourceHeader
 * moves an input past it, and WriteFormResource writes one followed by the form stream. A written
 * header is FF 0A 00, the name with its closing zero, 30 10 and the size in four bytes, so it
 * takes 10 bytes plus the name. The name is taken from the root class inside the form stream,
 * which the writer must therefore parse before it writes. The last test joins the two by skipping
 * what was just written.
 */
#include "resourceheader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bytes.h"
#include "formfile/errors.h"
#include "test_streams.h"
#include "writer.h"

namespace formfile {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ShortWriteStream;
using testing_support::StreamBytes;
using testing_support::ToHex;

TEST(SkipResourceHeader, PassesOverTheHeaderWhateverItsName) {
  struct Row {
    const char* name;
    std::string header;
  };
  // Flags and size are passed over without being checked: the first row declares 0x3E8 = 1000
  // bytes though only 104 follow. The 76-byte name gives a header of 86 bytes, the longest that is
  // measured by its name. The numeric name FF 01 00 comes to 12 bytes, just like a name of two
  // letters.
  const Row rows[] = {
      {"TFORM1", Hex("FF 0A 00") + "TFORM1" + Hex("00 30 10 E8 03 00 00")},
      {"empty name", Hex("FF 0A 00 00 30 10 89 00 00 00")},
      {"wrong flags and size", Hex("FF 0A 00") + "X" + Hex("00 00 00 FF FF FF FF")},
      {"76-byte name", Hex("FF 0A 00") + std::string(76, 'N') + Hex("00 30 10 00 00 00 00")},
      {"numeric name FF 01 00", Hex("FF 0A 00 FF 01 00 30 10 00 00 00 00")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingStream input(row.header + "TPF0" + std::string(100, 'x'));
    SkipResourceHeader(input);
    EXPECT_EQ(input.Position(), static_cast<std::int64_t>(row.header.size()));
  }
}

TEST(SkipResourceHeader, LongNamesAndShortInputs) {
  {  // 77 bytes or more: taken to end at 86
    CountingStream input(Hex("FF 0A 00") + std::string(90, 'N') + "TPF0");
    SkipResourceHeader(input);
    EXPECT_EQ(input.Position(), 86);
  }
  // A header that runs past the end of the input is passed over all the same;
  // the bytes never read count as zeros.
  struct Row {
    const char* bytes;
    std::int64_t form_stream_at;
  };
  // An empty name gives 0 + 10 = 10 and "AB" gives 2 + 10 = 12, both beyond the end of these
  // inputs.
  for (const Row& row : {Row{"FF 0A 00", 10}, Row{"FF 0A", 10}, Row{"FF 0A 00 41 42", 12}}) {
    SCOPED_TRACE(row.bytes);
    CountingStream input(Hex(row.bytes));
    SkipResourceHeader(input);
    EXPECT_EQ(input.Position(), row.form_stream_at);
  }
}

TEST(SkipResourceHeader, RefusesWhatIsNoNumericType10Header) {
  // The first three bytes must be FF 0A 00. A lone FF is refused because its missing second byte
  // counts as 0 and not as 0A, whereas FF 0A passes, its missing third byte being the zero that is
  // wanted.
  for (const std::string& input_bytes :
       {std::string(), "TPF0" + std::string(20, 'x'), Hex("FF"), Hex("FE 0A 00 00"),
        Hex("FF 0A 01 00"), Hex("FF 0B 00 00"), Hex("00 00 00 00 20 00 00 00"),
        Hex("FF FF FF") + "NAME"}) {
    SCOPED_TRACE(ToHex(input_bytes));
    CountingStream input(input_bytes);
    EXPECT_THAT([&] { SkipResourceHeader(input); },
                ThrowsMessage<EInvalidImage>(StrEq("Invalid stream format")));
  }
}

// A minimal form stream whose root record starts with `root` (prefix, position, names).
TMemoryStream& FormStream(TMemoryStream& stream, const std::string& root) {
  stream.WriteBuffer("TPF0", 4);
  stream.WriteBuffer(root.data(), root.size());
  // One end marker for the empty properties and one for the missing children; the length is given
  // because both bytes are zeros. The position stays at the end, so WriteFormResource has to find
  // the start of the form by itself.
  stream.WriteBuffer("\0\0", 2);
  return stream;
}

TEST(WriteFormResource, NamesTheResourceAfterTheRootClass) {
  struct Row {
    const char* name;
    std::string root;
    std::string resource_name;
  };
  // The positioned rows put one, two or four bytes of integer between prefix and class name, and
  // the writer must step over the right number to find the name. Bytes above 7F are not folded, so
  // E9 stays E9.
  const Row rows[] = {
      {"TForm1", Counted("TForm1") + Counted("Form1"), "TFORM1"},
      {"TReportForm", Counted("TReportForm") + Counted(""), "TREPORTFORM"},
      {"only a to z fold", Counted("Tx_9\xE9\xC9z") + Counted(""), "TX_9\xE9\xC9Z"},
      {"inherited", Hex("F1") + Counted("TBase") + Counted("B"), "TBASE"},
      {"positioned Int8", Hex("F3 02 05") + Counted("TPanel") + Counted(""), "TPANEL"},
      {"positioned Int16", Hex("F2 03 2C 01") + Counted("TPanel") + Counted(""), "TPANEL"},
      {"positioned Int32", Hex("F2 04 A0 86 01 00") + Counted("TPanel") + Counted(""), "TPANEL"},
      {"empty class name", Counted("") + Counted(""), ""},
      {"70 bytes", Counted(std::string(70, 'q')) + Counted(""), std::string(70, 'Q')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemoryStream form;
    FormStream(form, row.root);
    const auto size = static_cast<std::size_t>(form.Size());
    TMemoryStream output;
    WriteFormResource(form, output);
    // The size is written here as one byte and three zeros, which holds only for forms below 256
    // bytes; the largest row has 4 + 71 + 1 + 2 = 78.
    const std::string expected_header = Hex("FF 0A 00") + row.resource_name + Hex("00 30 10") +
                                        std::string(1, static_cast<char>(size)) + Hex("00 00 00");
    EXPECT_EQ(ToHex(StreamBytes(output)),
              ToHex(expected_header + std::string(form.Memory(), size)));
    EXPECT_LE(expected_header.size(), 80u);
  }
}

TEST(WriteFormResource, HeaderOfTheMainWindowForm) {
  TMemoryStream form;
  FormStream(form, Counted("TForm1") + Counted("Form1"));
  // 137 is 0x89, the size expected in the header. Only the first 16 bytes are compared, 10 plus
  // the six of TFORM1, so the contents of the added bytes do not matter.
  form.SetSize(137);  // the size of the main window's form stream
  TMemoryStream output;
  WriteFormResource(form, output);
  EXPECT_EQ(ToHex(StreamBytes(output).substr(0, 16)),
            "FF 0A 00 54 46 4F 52 4D 31 00 30 10 89 00 00 00");
}

// The length byte decides, before the name itself is read.
TEST(WriteFormResource, RefusesANameTooLongAndWritesNothing) {
  // The last root declares 0xC8 = 200 bytes but holds only nine; reading the name first would end
  // in a read error instead of this message.
  for (const std::string& root :
       {Counted(std::string(71, 'q')) + Counted(""),
        Hex("F3 02 05") + Counted(std::string(71, 'q')), Hex("C8") + "cut short"}) {
    SCOPED_TRACE(ToHex(root.substr(0, 4)));
    TMemoryStream form;
    form.WriteBuffer("TPF0", 4);
    form.WriteBuffer(root.data(), root.size());
    CountingStream output;
    EXPECT_THAT(
        [&] { WriteFormResource(form, output); },
        ThrowsMessage<EInvalidImage>(StrEq("Root class name too long for the resource header")));
    EXPECT_TRUE(output.writes.empty());
  }
}

TEST(WriteFormResource, AFullDiskIsAWriteError) {
  TMemoryStream form;
  FormStream(form, Counted("TForm1") + Counted("Form1"));
  ShortWriteStream output(8);
  EXPECT_THAT([&] { WriteFormResource(form, output); },
              ThrowsMessage<EWriteError>(StrEq("Stream write error")));
}

TEST(ResourceHeader, WrittenHeadersAreSkippedExactly) {
  // 70 is the longest name the writer accepts, and its header of 80 bytes stays below the 86 at
  // which the skip stops measuring.
  for (std::size_t length : {0u, 1u, 6u, 11u, 69u, 70u}) {
    SCOPED_TRACE(length);
    TMemoryStream form;
    FormStream(form, Counted(std::string(length, 'n')) + Counted(""));
    TMemoryStream file;
    WriteFormResource(form, file);
    file.SetPosition(0);
    SkipResourceHeader(file);
    EXPECT_EQ(file.Position(), static_cast<std::int64_t>(length + 10));
  }
}

}  // namespace
}  // namespace formfile
