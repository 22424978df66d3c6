// The public face is enough to use the library: this test includes only
// formfile/formfile.h and links only the library, without its private headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "formfile/formfile.h"

namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// Runs one conversion entirely in memory. The input is rewound to 0 after it is filled, because
// writing leaves the position at the end. The result is copied by size, so zero bytes in a stream
// survive, and an exception passes straight through to the caller, which the failure test relies
// on.
std::string Convert(void (*conversion)(formfile::TStream&, formfile::TStream&,
                                       const formfile::TConvertOptions&),
                    const std::string& bytes) {
  formfile::TMemoryStream input, output;
  input.WriteBuffer(bytes.data(), bytes.size());
  input.SetPosition(0);
  conversion(input, output, {});
  return std::string(output.Memory(), static_cast<std::size_t>(output.Size()));
}

// The length goes into a single byte, so this holds for texts of at most 255 bytes; "Hi" becomes
// 02 48 69.
std::string Counted(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

TEST(PublicFace, ConvertsAFormBothWays) {
  const std::string text = "object Form1: TForm1\r\n  Caption = 'Hi'\r\n  Tag = 7\r\nend\r\n";
  const std::string stream = "TPF0" + Counted("TForm1") + Counted("Form1") + Counted("Caption") +
                             "\x06" + Counted("Hi") + Counted("Tag") +
                             std::string("\x02\x07\x00\x00", 4);
  // 4 + 7 + 6 + 8 + 1 + 3 + 4 + 4 = 37 bytes. The header built next carries this size as 25 00 00
  // 00, so a change to the form must change both.
  ASSERT_EQ(stream.size(), 0x25u);
  const std::string resource = std::string("\xFF\x0A\x00", 3) + "TFORM1" +
                               std::string("\x00\x30\x10\x25\x00\x00\x00", 7) + stream;
  EXPECT_EQ(Convert(formfile::TextToBinary, text), stream);
  EXPECT_EQ(Convert(formfile::BinaryToText, stream), text);
  EXPECT_EQ(Convert(formfile::TextToResource, text), resource);
  EXPECT_EQ(Convert(formfile::ResourceToText, resource), text);
}

TEST(PublicFace, FailuresComeAsTheDocumentedKinds) {
  const std::string text = "object Form1: TForm1\r\nend\r\n";
  EXPECT_THAT([&] { Convert(formfile::ResourceToText, text); },
              ThrowsMessage<formfile::EInvalidImage>(StrEq("Invalid stream format")));
  EXPECT_THAT([&] { Convert(formfile::TextToResource, "objekt Form1: TForm1"); },
              ThrowsMessage<formfile::EParserError>(StrEq("OBJECT expected on line 1")));
  EXPECT_THAT(
      [] { formfile::TFileStream("/nonexistent/Main.dfm", formfile::TFileStream::Mode::OpenRead); },
      ThrowsMessage<formfile::EFOpenError>(StrEq("Cannot open file /nonexistent/Main.dfm")));
}

}  // namespace
