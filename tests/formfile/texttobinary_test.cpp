/*
 * Checks how a text form becomes its binary stream, bare through TextToBinary or behind a resource
 * header through TextToResource, mostly with tables that pair a text with the exact bytes or the
 * exact failure expected. Text and RootWith wrap one property in the same minimal object, one as
 * text and the other as bytes, so a row needs to hold only the property itself. Binary runs the
 * conversion in memory for the rows that succeed. Tables of failing texts mostly go through
 * ConvertExpectingFailure, which tries two kinds of output and rethrows, leaving the type and
 * message to the caller's matcher. The remaining tests cover nesting limits, failing outputs,
 * stream positions and the corpus.
 */
#include "formfile/texttobinary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bytes.h"
#include "corpus.h"
#include "failure_place.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "temp_folder.h"
#include "test_streams.h"
#include "window_forms.h"

namespace formfile {
namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;
using testing_support::CappedMemoryStream;
using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::PipeStream;
using testing_support::ShortWriteStream;
using testing_support::ToHex;

class TextToBinaryTest : public testing::Test {};

// A failure passes straight through to the caller, and the bytes written before it are lost with
// the local output. Tests that look at partial output therefore keep a stream of their own.
std::string Binary(const std::string& text) {
  CountingStream input(text);
  CountingStream output;
  TextToBinary(input, output);
  return output.Bytes();
}

// The stream of "object A <property> end": the root of class A without a
// name, holding the one property.
std::string RootWith(const std::string& property_bytes) {
  // Of the two closing zeros, the first ends the property list and the second ends the list of
  // children. The empty counted string before the property is the object's missing name.
  return "TPF0" + Counted("A") + Counted("") + property_bytes + Hex("00 00");
}

std::string Text(const std::string& property_line) {
  return "object A\r\n  " + property_line + "\r\nend\r\n";
}

TEST_F(TextToBinaryTest, WorkedExample) {
  const std::string text =
      "object Form1: TForm1\r\n"
      "  Left = 263\r\n"
      "  Font.Height = -11\r\n"
      "  Font.Style = []\r\n"
      "  OnCreate = FormCreate\r\n"
      "  object Label1: TLabel\r\n"
      "    AutoSize = False\r\n"
      "    Caption = 'Label1'\r\n"
      "    Font.Style = [fsBold]\r\n"
      "  end\r\n"
      "end\r\n";
  // Integers are stored low byte first behind a tag for their size: 263 is 0x0107 and becomes 03
  // 07 01, while -11 fits one signed byte and becomes 02 F5. The zero before TLabel ends the
  // form's properties, the 00 00 ends the label's properties and its children, and the last 00
  // ends the form's children.
  const std::string stream =
      Hex("54 50 46 30"
          "06 54 46 6F 72 6D 31 05 46 6F 72 6D 31"
          "04 4C 65 66 74 03 07 01"
          "0B 46 6F 6E 74 2E 48 65 69 67 68 74 02 F5"
          "0A 46 6F 6E 74 2E 53 74 79 6C 65 0B 00"
          "08 4F 6E 43 72 65 61 74 65 07 0A 46 6F 72 6D 43 72 65 61 74 65"
          "00 06 54 4C 61 62 65 6C 06 4C 61 62 65 6C 31"
          "08 41 75 74 6F 53 69 7A 65 08"
          "07 43 61 70 74 69 6F 6E 06 06 4C 61 62 65 6C 31"
          "0A 46 6F 6E 74 2E 53 74 79 6C 65 0B 06 66 73 42 6F 6C 64 00"
          "00 00"
          "00");
  // Guards the hand-written bytes themselves: 137 is 0x89, the size that the resource header below
  // has to carry.
  ASSERT_EQ(stream.size(), 137u);
  EXPECT_EQ(ToHex(Binary(text)), ToHex(stream));

  CountingStream input(text);
  CountingStream output;
  TextToResource(input, output);
  // The header names the resource after the root's class in upper case, TFORM1, ended by a zero
  // byte. Its last four bytes are the length of the stream that follows, low byte first.
  EXPECT_EQ(ToHex(output.Bytes()),
            ToHex(Hex("FF 0A 00 54 46 4F 52 4D 31 00 30 10 89 00 00 00") + stream));
}

TEST_F(TextToBinaryTest, MainWindowForm) {
  CountingStream input(testing_support::MainWindowText());
  CountingStream output;
  TextToResource(input, output);
  EXPECT_EQ(ToHex(output.Bytes()), ToHex(testing_support::MainWindowResource()));
  // The line break after the root's end is consumed as well, so nothing of the text is left to
  // read.
  EXPECT_EQ(input.Position(), input.Size());
}

TEST_F(TextToBinaryTest, ObjectHeaders) {
  struct Row {
    std::string text;
    std::string bytes;
  };
  // The stream puts the class name before the object name, the reverse of the text "a: b".
  const std::string ab = Counted("b") + Counted("a");
  // A prefix byte comes before the class name only when there is something to say: F1 for
  // inherited, F2 for a position, F3 for both. The position follows as an ordinary integer value,
  // so [300] gives F2 03 2C 01. A position of zero or less is dropped, and an inherited object
  // with [0] keeps just F1.
  const Row rows[] = {
      {"object A end", Hex("54 50 46 30 01 41 00 00 00")},
      {"inherited a: b [3] end", "TPF0" + Hex("F3 02 03") + ab + Hex("00 00")},
      {"object a: b end", "TPF0" + ab + Hex("00 00")},
      {"object a: b [0] end", "TPF0" + ab + Hex("00 00")},
      {"object a: b [-2] end", "TPF0" + ab + Hex("00 00")},
      {"OBJECT a: b END", "TPF0" + ab + Hex("00 00")},
      {"Object a : b eNd", "TPF0" + ab + Hex("00 00")},
      {"object\r\n\ta\r\n:\r\nb\r\n[\r\n-2\r\n]\r\nend", "TPF0" + ab + Hex("00 00")},
      {"inherited b end", "TPF0" + Hex("F1") + Counted("b") + Hex("00 00 00")},
      {"inherited a: b [0] end", "TPF0" + Hex("F1") + ab + Hex("00 00")},
      {"object a: b [300] end", "TPF0" + Hex("F2 03 2C 01") + ab + Hex("00 00")},
      {"object a: b [$10] end", "TPF0" + Hex("F2 02 10") + ab + Hex("00 00")},
      {"object a: b [$80000000] end", "TPF0" + ab + Hex("00 00")},  // negative: dropped
      {"object a: b [2147483647] end", "TPF0" + Hex("F2 04 FF FF FF 7F") + ab + Hex("00 00")},
      // Names are cut to 255 bytes; a class name may have 239.
      {"object " + std::string(300, 'o') + ": " + std::string(239, 'c') + " end",
       "TPF0" + Hex("EF") + std::string(239, 'c') + Hex("FF") + std::string(255, 'o') +
           Hex("00 00")},
      // Children, with properties, prefixes and children of their own.
      {"object A\r\n"
       "  x = 1\r\n"
       "  object B\r\n"
       "  end\r\n"
       "  inherited c: D [2]\r\n"
       "    y = 2\r\n"
       "    object E end\r\n"
       "  end\r\n"
       "end\r\n",
       "TPF0" + Counted("A") + Counted("") + Counted("x") + Hex("02 01 00") +  //
           Counted("B") + Counted("") + Hex("00 00") +                         //
           Hex("F3 02 02") + Counted("D") + Counted("c") + Counted("y") + Hex("02 02 00") +
           Counted("E") + Counted("") + Hex("00 00") + Hex("00") +  // E, end of c's children
           Hex("00")},                                              // end of A's children
      // Line ends of CR alone, and no blanks where none are needed.
      {"object A\r  x=1\rend\r", RootWith(Counted("x") + Hex("02 01"))},
      // Only the one token after the root's end is scanned.
      {"object A end\r\ngarbage ) ] 'unterminated", Hex("54 50 46 30 01 41 00 00 00")},
      {"object A end end", Hex("54 50 46 30 01 41 00 00 00")},
      {"object A end\0'unterminated"s, Hex("54 50 46 30 01 41 00 00 00")},
  };
  for (const Row& row : rows) {
    // Some rows hold names of hundreds of bytes, so the trace shows only the start of the text.
    SCOPED_TRACE(row.text.substr(0, 60));
    EXPECT_EQ(ToHex(Binary(row.text)), ToHex(row.bytes));
  }
}

TEST_F(TextToBinaryTest, Properties) {
  struct Row {
    std::string line;
    std::string bytes;  // the name and the value
  };
  const std::string x = Counted("x");
  // These sit around the limit of the short string form, whose length is a single byte. 255 bytes
  // still fit behind tag 06; two pieces of 128 joined by "+" make 256 and need tag 0C with the
  // four-byte length 00 01 00 00.
  const std::string s255(255, 's'), s128(128, 'm');
  // The integer tag is the smallest that holds the signed value: 127 is 02 7F, but 128 needs 03 80
  // 00, because a lone 80 would read as -128. Hex digits give a 32-bit pattern, so $FFFFFFFF is -1
  // and takes one byte. In a collection, each item is an optional index, 01, its properties and
  // 00, and one more 00 closes the collection. The first collection row thus splits into 0E, then
  // 01 01 61 02 01 00, then 02 00 01 00, then 01 00, then 00.
  const Row rows[] = {
      // Names.
      {"Font.Name = 1", Counted("Font.Name") + Hex("02 01")},
      {"Font . Name = 1", Counted("Font.Name") + Hex("02 01")},
      {"a\r\n  .\r\n  b . c = 1", Counted("a.b.c") + Hex("02 01")},
      {std::string(300, 'p') + " = 1", Hex("FF") + std::string(255, 'p') + Hex("02 01")},
      // Integers: the smallest tag.
      {"x = 0", x + Hex("02 00")},
      {"x = -5", x + Hex("02 FB")},
      {"x = 127", x + Hex("02 7F")},
      {"x = 128", x + Hex("03 80 00")},
      {"x = -129", x + Hex("03 7F FF")},
      {"x = 32768", x + Hex("04 00 80 00 00")},
      {"x = -32769", x + Hex("04 FF 7F FF FF")},
      {"x = -2147483648", x + Hex("04 00 00 00 80")},
      {"x = $FF", x + Hex("03 FF 00")},
      {"x = $FFFFFFFF", x + Hex("02 FF")},
      {"x = $80000000", x + Hex("04 00 00 00 80")},
      {"x = 007", x + Hex("02 07")},
      // Identifiers.
      {"x = True", x + Hex("09")},
      {"x = FALSE", x + Hex("08")},
      {"x = nil", x + Hex("0D")},
      {"x = NiL", x + Hex("0D")},
      {"x = null", x + Hex("07") + Counted("null")},
      {"x = Truth", x + Hex("07") + Counted("Truth")},
      {"x = a.b.c", x + Hex("07") + Counted("a.b.c")},
      {"x = INF", x + Hex("07") + Counted("INF")},
      {"x = NAN", x + Hex("07") + Counted("NAN")},
      {"x = " + std::string(256, 'i'), x + Hex("07 FF") + std::string(255, 'i')},
      // Strings.
      {"x = 'abc'", x + Hex("06 03") + "abc"},
      {"x = ''", x + Hex("06 00")},
      {"x = 'it''s'#13#10'ok'", x + Hex("06 08") + "it's\r\nok"},
      {"x = #65#66'C'", x + Hex("06 03") + "ABC"},
      {"x = 'a' + 'b' +\r\n    'c'", x + Hex("06 03") + "abc"},
      {"x = 'a'+#0+''", x + Hex("06 02") + "a\0"s},
      {"x = '\xE9\x80\tz'", x + Hex("06 04") + "\xE9\x80\tz"},
      {"x = '" + s255 + "'", x + Hex("06 FF") + s255},
      {"x = '" + s128 + "' +\r\n    '" + s128 + "'", x + Hex("0C 00 01 00 00") + s128 + s128},
      // Sets.
      {"x = []", x + Hex("0B 00")},
      {"x = [fsBold]", x + Hex("0B") + Counted("fsBold") + Hex("00")},
      {"x = [ a ,\r\n b ]", x + Hex("0B") + Counted("a") + Counted("b") + Hex("00")},
      // Lists.
      {"x = (1 2 3)", x + Hex("01 02 01 02 02 02 03 00")},
      {"x = ()", x + Hex("01 00")},
      {"x = (\r\n    'a'\r\n    'b')", x + Hex("01 06 01 61 06 01 62 00")},
      {"x = ((1) () [a] <> {01} y)", x + Hex("01 01 02 01 00 01 00 0B") + Counted("a") +
                                         Hex("00 0E 00 0A 01 00 00 00 01 07") + Counted("y") +
                                         Hex("00")},
      // Collections: an index is written whenever it is not -1.
      {"x = <item a = 1 end item [0] end item [-1] end>",
       x + Hex("0E 01 01 61 02 01 00 02 00 01 00 01 00 00")},
      {"x = <item [-2] end item [$FFFFFFFF] end>", x + Hex("0E 02 FE 01 00 01 00 00")},
      {"x = <>", x + Hex("0E 00")},
      {"x = <\r\n    item [$10]\r\n      object = 1\r\n      Inherited = 2\r\n    END>",
       x + Hex("0E 02 10 01") + Counted("object") + Hex("02 01") + Counted("Inherited") +
           Hex("02 02 00 00")},
      {"x = <item [300] y = <item end> end>",
       x + Hex("0E 03 2C 01 01") + Counted("y") + Hex("0E 01 00 00 00 00")},
      // Binary blocks.
      {"x = {0A 0B}", x + Hex("0A 02 00 00 00 0A 0B")},
      {"x = { }", x + Hex("0A 00 00 00 00")},
      {"x = {}", x + Hex("0A 00 00 00 00")},
      {"x = {\r\n    0001\r\n    FEff}", x + Hex("0A 04 00 00 00 00 01 FE FF")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line.substr(0, 60));
    // Both sides get the same wrapping, so a mismatch comes from the property under test or from
    // the minimal object around it.
    EXPECT_EQ(ToHex(Binary(Text(row.line))), ToHex(RootWith(row.bytes)));
  }
}

TEST_F(TextToBinaryTest, FloatsAreAlwaysExtended) {
  struct Row {
    const char* line;
    const char* bytes;
  };
  // Tag 05 is followed by ten bytes, low byte first: a 64-bit mantissa whose top bit is explicit,
  // then 15 bits of exponent biased by 16383, with the sign on top. 1000 is 1.953125 times 2^9,
  // which gives the mantissa byte FA and the exponent 16383 + 9 = 0x4008. A point or an exponent
  // makes the number a float even when it is whole, so 2.0 does not become the integer 2.
  const Row rows[] = {
      {"x = 1e3", "05 00 00 00 00 00 00 00 FA 08 40"},
      {"x = 1.5", "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {"x = 2.0", "05 00 00 00 00 00 00 00 80 00 40"},
      {"x = -1.5", "05 00 00 00 00 00 00 00 C0 FF BF"},
      {"x = 0.0", "05 00 00 00 00 00 00 00 00 00 00"},
  };
  // The text form always uses "." (a comma locale: settings_test).
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ToHex(Binary(Text(row.line))), ToHex(RootWith(Counted("x") + Hex(row.bytes))));
  }
}

// Whole floats are written as digits alone; beyond the 32-bit range such
// digits come back as the Extended value of the number, within it as the
// integer.
TEST_F(TextToBinaryTest, IntegersBeyond32BitsAreWholeFloats) {
  struct Row {
    const char* line;
    const char* bytes;
  };
  // The first two rows are the ends of the 32-bit range and stay integers; one step further on
  // either side gives a float. 2147483648 is 2^31, so its exponent is 16383 + 31 = 0x401E with
  // only the top mantissa bit set. The range is judged by value and not by the count of digits,
  // hence the row with leading zeros.
  const Row rows[] = {
      {"x = 2147483647", "04 FF FF FF 7F"},
      {"x = -2147483648", "04 00 00 00 80"},
      {"x = 2147483648", "05 00 00 00 00 00 00 00 80 1E 40"},
      {"x = -2147483649", "05 00 00 00 00 01 00 00 80 1E C0"},
      {"x = 0002147483648", "05 00 00 00 00 00 00 00 80 1E 40"},
      {"x = 24439645447816", "05 00 00 40 34 15 63 D2 B1 2B 40"},
      // Beyond 64 bits, the nearest extended value: 10^20 - 1 gives 10^20.
      {"x = 99999999999999999999", "05 00 00 62 AC C5 EB 78 AD 41 40"},
      {"x = (1 2147483648)", "01 02 01 05 00 00 00 00 00 00 00 80 1E 40 00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ToHex(Binary(Text(row.line))), ToHex(RootWith(Counted("x") + Hex(row.bytes))));
  }
  // Such a float makes the round trip through its text exactly.
  const std::string stream = RootWith(Counted("x") + Hex("05 00 00 40 34 15 63 D2 B1 2B 40"));
  CountingStream input(stream);
  CountingStream text;
  BinaryToText(input, text);
  // The text has neither point nor exponent, so on the way back only the size of the number shows
  // that it has to be a float.
  EXPECT_EQ(text.Bytes(), Text("x = 24439645447816"));
  EXPECT_EQ(ToHex(Binary(text.Bytes())), ToHex(stream));
}

TEST_F(TextToBinaryTest, LongBinaryAndManyProperties) {
  // More than one buffer of text and of stream, both ways.
  std::string data, text = "object A\r\n  Data = {";
  // The factor 13 is odd, so the bytes run through all 256 values before they repeat, and hex
  // digits of every kind are read.
  for (int i = 0; i < 10000; ++i) data.push_back(static_cast<char>(i * 13));
  for (std::size_t i = 0; i < data.size(); i += 32) {
    std::string line = ToHex(data.substr(i, 32));
    // ToHex separates the bytes with blanks. Taking them out leaves 64 digits in a row on each
    // full line.
    std::erase(line, ' ');
    text += "\r\n    " + line;
  }
  text += "}\r\n";
  std::string expected =
      "TPF0" + Counted("A") + Counted("") + Counted("Data") + Hex("0A 10 27 00 00") + data;
  for (int i = 0; i < 2000; ++i) {
    text.append("  P")
        .append(std::to_string(i))
        .append(" = ")
        .append(std::to_string(i))
        .append("\r\n");
    // Values below 128 take one byte and the rest two, low byte first: P300 is stored as 03 2C 01.
    // The largest value, 1999, is still far from needing four bytes.
    expected += Counted(std::string("P").append(std::to_string(i))) +
                (i < 128 ? Hex("02") + std::string(1, static_cast<char>(i))
                         : Hex("03") + std::string(1, static_cast<char>(i & 0xFF)) +
                               std::string(1, static_cast<char>(i >> 8)));
  }
  text += "end\r\n";
  expected += Hex("00 00");
  EXPECT_EQ(Binary(text), expected);
}

// Can be written over, but not cut short.
class UncuttableStream : public CountingStream {
 public:
  // With this, a failed conversion cannot be undone by cutting the output back, and the test can
  // see what had been written until then.
  void SetSize(std::int64_t) override { throw EWriteError("Stream write error"); }
};

// A form resource file goes into a file as its stream is made, a large Binary
// value too, with the same bytes as the whole stream held in memory for a
// pipe. A failure late in the text leaves the file as it was; where the file
// cannot be cut back, the header's room still holds zeros, so that what is
// left is no form resource file.
TEST_F(TextToBinaryTest, ResourceFilesGoOutAsTheyAreMade) {
  std::string data, hex;
  // The i / 300 term shifts the pattern every 300 bytes. Without it the data would repeat every
  // 256 bytes, and a block written twice or at the wrong place could still compare equal.
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7 + i / 300));
  for (std::size_t i = 0; i < data.size(); i += 32) {
    std::string line = ToHex(data.substr(i, 32));
    std::erase(line, ' ');
    hex += "\r\n    " + line;
  }
  const std::string text = "object Big: TBig\r\n  Data = {" + hex + "}\r\n  Tag = 1\r\nend\r\n";
  // The length A0 86 01 00 is 100000, low byte first. After Tag, 02 01 is its value and the two
  // zeros end the properties and the children.
  const std::string stream = "TPF0" + Counted("TBig") + Counted("Big") + Counted("Data") +
                             Hex("0A A0 86 01 00") + data + Counted("Tag") + Hex("02 01 00 00");
  // The header is 14 bytes long: three, the four letters of TBIG, three more, and the four-byte
  // size. The stream has 100031 bytes, or 0x0186BF, so the size reads BF 86 01 00; the top byte
  // can be a fixed zero as long as the stream stays below 16 MB.
  const std::string header = Hex("FF 0A 00") + "TBIG" + Hex("00 30 10") +
                             std::string(1, static_cast<char>(stream.size() & 0xFF)) +
                             std::string(1, static_cast<char>(stream.size() >> 8 & 0xFF)) +
                             std::string(1, static_cast<char>(stream.size() >> 16)) + Hex("00");
  // The size stands in the header, ahead of the stream, and a pipe cannot be written over later.
  // The whole stream has to be ready before its first byte goes out.
  CountingStream pipe_input(text);
  PipeStream pipe;
  TextToResource(pipe_input, pipe);
  // The start is compared as hex so that a wrong header can be read in the failure message. The
  // whole is compared with a plain true or false, which keeps 100 kB of bytes out of that message.
  EXPECT_EQ(ToHex(pipe.Bytes().substr(0, 40)), ToHex((header + stream).substr(0, 40)));
  EXPECT_TRUE(pipe.Bytes() == header + stream);

  testing_support::TempFolder folder;
  const std::string path = folder / "Big.txt.dfm";
  const std::string broken = "object Big: TBig\r\n  Data = {" + hex + "0G}\r\nend\r\n";
  for (const std::string* input_text : {&text, &broken}) {
    {
      // The file lives in a block of its own so that it is closed before its content is read back.
      // The four bytes written first show that the conversion starts at the current position, and
      // that a failure goes back to there and not to the start of the file.
      TFileStream file(path, TFileStream::Mode::Create);
      file.WriteBuffer("kept", 4);
      CountingStream input(*input_text);
      if (input_text == &text) {
        TextToResource(input, file);
      } else {
        EXPECT_THAT([&] { TextToResource(input, file); },
                    ThrowsMessage<EParserError>(StrEq("Invalid binary value on line 3127")));
        EXPECT_EQ(file.Position(), 4);
      }
    }
    const std::string written = testing_support::ReadFile(path);
    EXPECT_TRUE(written == (input_text == &text ? "kept" + header + stream : "kept"));
  }

  CountingStream input(broken);
  UncuttableStream uncuttable;
  // The caller still gets the parser's failure, not the EWriteError thrown by the attempt to cut
  // the output back.
  EXPECT_THROW(TextToResource(input, uncuttable), EParserError);
  EXPECT_GT(uncuttable.Size(), 50000);  // most of the value had gone out
  // The 14 zeros are the room kept for the header of a class named TBig. The header goes in only
  // when the size is known, so a conversion that fails before that leaves the zeros in place.
  EXPECT_EQ(ToHex(uncuttable.Bytes().substr(0, 18)), ToHex(std::string(14, '\0') + "TPF0"));
}

// Inside a collection item the same line is an ordinary property, as a row of the Properties test
// shows, because items have no child objects.
TEST_F(TextToBinaryTest, PropertyNamedLikeAKeywordEndsTheProperties) {
  // In an object, "object = 1" starts a child; its class name "=" is no name.
  EXPECT_THAT([] { Binary(Text("object = 1")); },
              ThrowsMessage<EParserError>(StrEq("Identifier expected on line 2")));
}

// Runs TextToResource on `text` twice: into an output that already holds
// bytes and can be written over (it receives the stream as it is made), and
// into one that cannot, as a pipe (it must not see a single byte). The
// failure is rethrown after checking that both outputs are as they were.
void ConvertExpectingFailure(const std::string& text) {
  CountingStream input(text);
  PipeStream pipe;
  // Stays "none" if the conversion into the pipe does not fail, so that the comparison of the two
  // messages below reports the difference.
  std::string pipe_failure = "none";
  try {
    TextToResource(input, pipe);
  } catch (const std::exception& error) {
    pipe_failure = error.what();
  }
  EXPECT_TRUE(pipe.writes.empty());
  // The first run has already consumed its input, so the second one needs a fresh stream over the
  // same text.
  CountingStream again(text);
  CountingStream output("kept");
  // Moves behind the existing bytes; the conversion writes from the current position, and at
  // position 0 it would overwrite them.
  output.Seek(0, SeekOrigin::End);
  try {
    TextToResource(again, output);
  } catch (const std::exception& error) {
    EXPECT_EQ(error.what(), pipe_failure);
    EXPECT_EQ(output.Bytes(), "kept");
    EXPECT_EQ(output.Position(), 4);
    // Rethrowing keeps the exception's own type, which the caller's ThrowsMessage matches along
    // with the message. If the second conversion succeeds, nothing is thrown and that matcher
    // fails.
    throw;
  }
}

TEST_F(TextToBinaryTest, SyntaxErrors) {
  struct Row {
    std::string text;
    const char* message;
  };
  std::string resource_file = testing_support::MainWindowResource();
  const Row rows[] = {
      // Not a text form at all.
      {"", "OBJECT expected on line 1"},
      {"  \r\n\r\n", "OBJECT expected on line 3"},
      {"\xEF\xBB\xBFobject A\r\nend\r\n", "OBJECT expected on line 1"},
      {resource_file, "OBJECT expected on line 1"},
      {"objekt A end", "OBJECT expected on line 1"},
      {"inlined A end", "OBJECT expected on line 1"},
      // Object structure.
      {"object A\r\n  object B\r\n  end\r\n  x = 1\r\nend\r\n", "OBJECT expected on line 4"},
      {"object A\r\n  object B\r\n  end\r\n", "OBJECT expected on line 4"},
      {"object A\r\n  x = 1\r\n", "Identifier expected on line 3"},
      {"object A\r\n  x = 1\0\r\nend\r\n"s, "Identifier expected on line 2"},
      {"object\r\n", "Identifier expected on line 2"},
      {"inherited", "Identifier expected on line 1"},
      {"object : A end", "Identifier expected on line 1"},
      {"object a: 5 end", "Identifier expected on line 1"},
      {"object a: end", "Identifier expected on line 1"},
      {"object a.b end", "Identifier expected on line 1"},
      {"object a: b.c end", "Identifier expected on line 1"},
      // A class name's length byte of 240 or more would read back as a prefix.
      {"object a: " + std::string(240, 'c') + " end", "Class name longer than 239 bytes on line 1"},
      {"object A\r\n  object " + std::string(300, 'c') + "\r\n  end\r\nend",
       "Class name longer than 239 bytes on line 2"},
      {"object A [1 end", "'']'' expected on line 1"},
      {"object A [x] end", "Number expected on line 1"},
      {"object A [1.5] end", "Number expected on line 1"},
      {"object A [] end", "Number expected on line 1"},
      {"object A ['1'] end", "Number expected on line 1"},
      // Property names.
      {Text("x 1"), "''='' expected on line 2"},
      {Text("x : 1"), "''='' expected on line 2"},
      {Text("x. = 1"), "Identifier expected on line 2"},
      {Text("x.\r\n5 = 1"), "Identifier expected on line 3"},
      {Text("'x' = 1"), "Identifier expected on line 2"},
      {Text("5 = 1"), "Identifier expected on line 2"},
      // Values.
      {Text("x = (1, 2)"), "Invalid property value on line 2"},
      {"object A\r\n  x = (1\r\n  2", "Invalid property value on line 3"},
      {"object A\r\n  x =\r\n", "Invalid property value on line 3"},
      {Text("x = )"), "Invalid property value on line 2"},
      {Text("x = ]"), "Invalid property value on line 2"},
      {Text("x = ,"), "Invalid property value on line 2"},
      {Text("x = ="), "Invalid property value on line 2"},
      {Text("x = +5"), "Invalid property value on line 2"},
      {Text("x = .5"), "Invalid property value on line 2"},
      {Text("x = \x80"), "Invalid property value on line 2"},
      {Text("x = a. b"), "Identifier expected on line 2"},
      {Text("x = a.5"), "Identifier expected on line 2"},
      {Text("x = [a b]"), "'','' expected on line 2"},
      {Text("x = [a; b]"), "'','' expected on line 2"},
      {"object A\r\n  x = [a", "'','' expected on line 2"},
      {Text("x = [a, 5]"), "Identifier expected on line 2"},
      {Text("x = [a,]"), "Identifier expected on line 2"},
      {Text("x = ['a']"), "Identifier expected on line 2"},
      {Text("x = 'a' + 5"), "String expected on line 2"},
      {Text("x = 'a' + b"), "String expected on line 2"},
      {"object A\r\n  x = 'a' +\r\n", "String expected on line 3"},
      {Text("x = <foo = 1 end>"), "item expected on line 2"},
      {Text("x = <item end 5>"), "item expected on line 2"},
      {"object A\r\n  x = <item a = 1 end\r\n", "item expected on line 3"},
      {"object A\r\n  x = <item a = 1\r\n", "Identifier expected on line 3"},
      {Text("x = <item [1 a = 1 end>"), "'']'' expected on line 2"},
      {Text("x = <item [a] end>"), "Number expected on line 2"},
      {Text("x = <item a 1 end>"), "''='' expected on line 2"},
      // Lexical errors.
      {Text("x = 'abc"), "Invalid string constant on line 2"},
      {"object A\r\n  x = 'ab\r\nc'\r\nend", "Invalid string constant on line 2"},
      {Text("x = {0A 0}"), "Invalid binary value on line 2"},
      {Text("x = {0A 0G}"), "Invalid binary value on line 2"},
      {"object A\r\n  x = {0A\r\n0B", "Invalid binary value on line 3"},
      {"object A end\r\n'x", "Invalid string constant on line 2"},
      {"object " + std::string(5000, 'a') + " end", "Line too long on line 1"},
      {"object A\r\n  x = '" + std::string(5000, 'a') + "'\r\nend", "Line too long on line 2"},
  };
  for (const Row& row : rows) {
    // Some rows contain zero bytes or a whole binary resource, so the trace shows the first 40
    // bytes as hex.
    SCOPED_TRACE(ToHex(row.text.substr(0, 40)));
    EXPECT_THAT([&] { ConvertExpectingFailure(row.text); },
                ThrowsMessage<EParserError>(StrEq(row.message)));
  }
}

TEST_F(TextToBinaryTest, NumbersThatDoNotConvert) {
  struct Row {
    std::string text;
    const char* message;  // no line number
  };
  // Hex numbers may use all 32 bits, but $100000000 needs a 33rd and fails. In decimal, 2147483648
  // is fine as a property value, where it turns into a float, but an index has to be a 32-bit
  // integer. In "- 5" the blank ends the token, so the sign alone is what fails to convert.
  const Row rows[] = {
      {Text("x = - 5"), "'-' is not a valid integer value"},
      {Text("x = $"), "'$' is not a valid integer value"},
      {Text("x = $100000000"), "'$100000000' is not a valid integer value"},
      {"object A [99999999999] end", "'99999999999' is not a valid integer value"},
      {"object A [-] end", "'-' is not a valid integer value"},
      {Text("x = <item [2147483648] end>"), "'2147483648' is not a valid integer value"},
      {Text("x = (1 -)"), "'-' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_THAT([&] { ConvertExpectingFailure(row.text); },
                ThrowsMessage<EConvertError>(StrEq(row.message)));
  }
}

// Every failure is placed on a line: a syntax error on the line its message
// names, a number on the line of its token.
TEST_F(TextToBinaryTest, FailuresArePlacedOnTheirLine) {
  struct Row {
    std::string text;
    std::string message;
    std::int64_t line;
  };
  const Row rows[] = {
      {"object A\r\n  x = 1\r\n  y =\r\n 1.2.3\r\nend",
       "'1.2.3' is not a valid floating point value", 4},
      {"object A [99999999999] end", "'99999999999' is not a valid integer value", 1},
      {"object A\r\n\r\n  x = )\r\nend", "Invalid property value on line 3", 3},
      {"object A\r\n  x = {\r\n    0A\r\n    0G}\r\nend", "Invalid binary value on line 4", 4},
      {"object A\r\n  x = '\r\nend", "Invalid string constant on line 2", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      Binary(row.text);
      // A conversion that throws nothing would skip the checks in the handler and let the row pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), row.message);
      EXPECT_EQ(error.Place(), TFailurePlace::Line(row.line));
    }
  }
}

TEST_F(TextToBinaryTest, FloatsThatDoNotConvert) {
  // A sign in the middle of a number, as in "5-3" or "--5", makes it a failed float and not a
  // failed integer. "1e99999" is well formed but beyond the Extended range, and it is refused
  // instead of becoming infinity.
  for (const char* number : {"1.2.3", "5-3", "--5", "1e99999", "1e+-3"}) {
    SCOPED_TRACE(number);
    EXPECT_THAT([&] { ConvertExpectingFailure(Text(std::string("x = ") + number)); },
                ThrowsMessage<EConvertError>(
                    StrEq(std::string("'") + number + "' is not a valid floating point value")));
  }
}

TEST_F(TextToBinaryTest, NestingIsBounded) {
  auto repeat = [](const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
  };
  // The root object is the first level; lists, collections, items and child
  // objects each add one.
  const std::string lists_999 = Text("x = " + repeat("(", 999) + repeat(")", 999));
  // Each list is one 01 to open and one 00 to close. With the root as the first level, 999 lists
  // reach exactly 1000 levels, the deepest that is accepted.
  EXPECT_EQ(Binary(lists_999),
            RootWith(Counted("x") + std::string(999, '\x01') + std::string(999, '\0')));
  const std::string objects_1000 = repeat("object A\r\n", 1000) + repeat("end\r\n", 1000);
  // Each object opens with its class name A, an empty name and the end of its empty property list.
  // The 1000 zeros at the end close the lists of children from the innermost object outwards.
  EXPECT_EQ(Binary(objects_1000),
            "TPF0" + repeat(Hex("01 41 00 00"), 1000) + std::string(1000, '\0'));
  // 499 collections with an item each: 1 + 998 levels.
  const std::string items_499 =
      Text("x = " + repeat("<item y =\r\n", 499) + "1" + repeat(" end>\r\n", 499));
  // Each pair of zeros closes an item's properties and then its collection, after the innermost y
  // has received the value 1.
  EXPECT_EQ(Binary(items_499), RootWith(Counted("x") + repeat(Hex("0E 01") + Counted("y"), 499) +
                                        Hex("02 01") + repeat(Hex("00 00"), 499)));

  struct Row {
    const char* what;
    std::string text;
    const char* message;
  };
  std::string deep_lists = "object A\r\n  x =\r\n";
  for (int line = 0; line < 1000; ++line) deep_lists += repeat("(", 100) + "\r\n";
  const Row rows[] = {
      {"1000 lists", Text("x = " + repeat("(", 1000) + repeat(")", 1000)),
       "Nesting too deep on line 2"},
      {"1001 objects", repeat("object A\r\n", 1001) + repeat("end\r\n", 1001),
       "Nesting too deep on line 1001"},
      {"500 collections",
       Text("x = " + repeat("<item y =\r\n", 500) + "1" + repeat(" end>\r\n", 500)),
       "Nesting too deep on line 501"},
      {"100000 lists", deep_lists, "Nesting too deep on line 12"},
      {"100000 objects", repeat("object A\r\n", 100000), "Nesting too deep on line 1001"},
      {"100000 collections", Text(repeat("x = <item\r\n", 100000)), "Nesting too deep on line 501"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_THAT([&] { ConvertExpectingFailure(row.text); },
                ThrowsMessage<EParserError>(StrEq(row.message)));
  }
}

TEST_F(TextToBinaryTest, TextToBinaryKeepsWhatWasWrittenBeforeAFailure) {
  // The writer is released on every path; a binary value whose hex fails
  // leaves nothing of itself, but its property name is out already.
  CountingStream input("object A x = 1 y = {0A 0G} end");
  CountingStream output;
  EXPECT_THAT([&] { TextToBinary(input, output); },
              ThrowsMessage<EParserError>(StrEq("Invalid binary value on line 1")));
  // The output ends right after the counted name y: the tag and length of the binary value are
  // missing too, and so are the zeros that would close the object. TextToResource differs here,
  // since it puts its output back after a failure.
  EXPECT_EQ(ToHex(output.Bytes()),
            ToHex("TPF0" + Hex("01 41 00") + Counted("x") + Hex("02 01") + Counted("y")));
}

TEST_F(TextToBinaryTest, OutputFailures) {
  {
    // The flush at the end must report a short write, not swallow it.
    CountingStream input("object A end");
    ShortWriteStream output(4);
    EXPECT_THAT([&] { TextToBinary(input, output); },
                ThrowsMessage<EWriteError>(StrEq("Stream write error")));
  }
  {
    // It is the output's failure, at no line of the text.
    CountingStream input("object A\r\n  x = 1\r\nend");
    ShortWriteStream output(4);
    // A default TFailurePlace names no line, unlike the places of parser and number failures.
    EXPECT_EQ(PlaceOfFailure<EWriteError>([&] { TextToBinary(input, output); }), TFailurePlace{});
  }
  {
    // 9000 bytes of string: the writer's third buffer does not fit.
    CountingStream input(Text("x = '" + std::string(3000, 'b') + "' +\r\n'" +
                              std::string(3000, 'c') + "' +\r\n'" + std::string(3000, 'd') + "'"));
    // The three strings alone make 9000 bytes, more than the 8192 given here. They are joined with
    // "+" over several lines because a single quoted string of 5000 bytes is already refused as a
    // line too long.
    CappedMemoryStream output(8192);
    EXPECT_THAT([&] { TextToBinary(input, output); },
                ThrowsMessage<EStreamError>(StrEq("Out of memory while expanding memory stream")));
  }
  {
    // The resource header holds a root class name of at most 70 bytes.
    const std::string name(71, 'T');
    CountingStream input("object " + name + " end");
    CountingStream output;
    EXPECT_THAT([&] { TextToResource(input, output); },
                ThrowsMessage<EInvalidImage>(StrEq(std::string(messages::kClassNameTooLong))));
    // The limit belongs to the resource header and not to the stream, where a class name may have
    // up to 239 bytes. The refusal leaves no byte behind, not even the room for the header.
    EXPECT_EQ(output.Size(), 0);
  }
  {
    const std::string name(70, 't');
    CountingStream input("object " + name + " end");
    CountingStream output;
    TextToResource(input, output);
    // Only the header's copy of the name is put in upper case; the stream keeps it as the text has
    // it. The size 4E is 78: four bytes of TPF0, 71 for the counted name, and three zeros for the
    // empty object name and the two list ends.
    EXPECT_EQ(ToHex(output.Bytes()),
              ToHex(Hex("FF 0A 00") + std::string(70, 'T') + Hex("00 30 10 4E 00 00 00") + "TPF0" +
                    Counted(name) + Hex("00 00 00")));
  }
}

TEST_F(TextToBinaryTest, InputAndOutputPositions) {
  struct Row {
    std::string text;
    std::int64_t position;  // of the input afterwards
  };
  // The input is left at the start of the token after the root's end, with the blanks before it
  // consumed. "more" has been scanned by then, yet the position is 14, where it begins, so a
  // caller can go on reading from there. A zero byte ends the text and is not consumed.
  const Row rows[] = {
      {"object A end", 12},
      {"object A end\r\n", 14},
      {"object A end\r\nmore text", 14},  // the token after the root's end
      {"object A end)", 12},
      {"object A end\0 more"s, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToHex(row.text));
    CountingStream input(row.text);
    CountingStream output("head");
    // The form resource is appended to bytes that are already there, so the comparison below also
    // shows that "head" is left alone.
    output.Seek(0, SeekOrigin::End);
    TextToResource(input, output);
    EXPECT_EQ(input.Position(), row.position);
    EXPECT_EQ(ToHex(output.Bytes()),
              ToHex("head" + Hex("FF 0A 00 41 00 30 10 09 00 00 00 54 50 46 30 01 41 00 00 00")));
  }
}

// Every text form of the corpus either converts or fails with one of the
// documented failures of a bad text, and a failure leaves the output empty.
TEST_F(TextToBinaryTest, CorpusTextForms) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& path : testing_support::CorpusFiles("text")) {
    SCOPED_TRACE(path.filename().string());
    CountingStream input(testing_support::ReadFile(path.string()));
    CountingStream output;
    try {
      TextToResource(input, output);
      // No expected bytes are at hand for an arbitrary form, so a success is checked only by the
      // first three bytes of the resource header.
      EXPECT_EQ(output.Bytes().substr(0, 3), Hex("FF 0A 00"));
    } catch (const EParserError&) {
      // Only these two failure types are accepted. Another exception leaves the loop and fails the
      // test, with the trace naming no later form as checked.
      EXPECT_EQ(output.Size(), 0);
    } catch (const EConvertError&) {
      EXPECT_EQ(output.Size(), 0);
    }
  }
}

}  // namespace
}  // namespace formfile
