#include "formfile/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>

#include "bytes.h"
#include "formfile/binarytotext.h"
#include "formfile/errors.h"
#include "formfile/options.h"
#include "formfile/texttobinary.h"
#include "numbertext.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ToHex;

TEST(Settings, LeadBytesOfTheDoubleByteCodePages) {
  struct Row {
    const char* charset;
    unsigned first_lead, last_lead;  // inclusive; 0, 0 for none
    unsigned not_lead;
  };
  const Row rows[] = {
      {"SHIFT_JIS", 0x81, 0x9F, 0xA0},  // 0xE0..0xFC too, checked below
      {"CP932", 0x81, 0x9F, 0xFD},     {"GBK", 0x81, 0xFE, 0x80}, {"EUC-KR", 0x81, 0xFE, 0xFF},
      {"BIG5", 0x81, 0xFE, 0x40},      {"UTF-8", 0, 0, 0xC3},     {"ISO-8859-1", 0, 0, 0xE9},
      {"ANSI_X3.4-1968", 0, 0, 0x81},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    const LeadBytes table = LeadBytesForCharset(row.charset);
    if (row.first_lead == 0) {
      EXPECT_TRUE(table.none());
      continue;
    }
    EXPECT_TRUE(table.test(row.first_lead));
    EXPECT_TRUE(table.test(row.last_lead));
    EXPECT_FALSE(table.test(row.first_lead - 1));
    EXPECT_FALSE(table.test(row.not_lead));
    EXPECT_FALSE(table.test('\\'));
  }
  const LeadBytes sjis = LeadBytesForCharset("Shift_JIS");
  EXPECT_TRUE(sjis.test(0xE0));
  EXPECT_TRUE(sjis.test(0xFC));
  EXPECT_EQ(sjis.count(), (0x9Fu - 0x81u + 1) + (0xFCu - 0xE0u + 1));
}

TEST(Settings, TakenFromTheCurrentLocale) {
  std::setlocale(LC_ALL, "C");
  const TLocaleSettings settings = CurrentLocaleSettings();
  EXPECT_EQ(settings.decimal_point, '.');
  EXPECT_TRUE(settings.lead_bytes.none());
}

// Under a locale whose decimal separator is a comma the settings say so, and
// the conversions still write and read ".", on success and on failure alike,
// and leave the locale as it was.
TEST(Settings, ACommaLocaleLeavesTheTextFormWithAPoint) {
  struct RestoreLocale {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~RestoreLocale() { std::setlocale(LC_ALL, saved.c_str()); }
  } restore;
  // The name on glibc, and the names of the Windows C library.
  bool selected = false;
  for (const char* name : {"nl_NL.UTF-8", "Dutch_Netherlands.1252", "nl-NL"})
    selected = selected || std::setlocale(LC_ALL, name) != nullptr;
  if (!selected) GTEST_SKIP() << "no Dutch locale (nl_NL.UTF-8) can be selected here";
  ASSERT_EQ(CurrentLocaleSettings().decimal_point, ',');

  const std::string text = "object A: T\r\n  F = 1.5\r\nend\r\n";
  const std::string stream = "TPF0" + Counted("T") + Counted("A") + Counted("F") +
                             Hex("05 00 00 00 00 00 00 00 C0 FF 3F 00 00");
  CountingStream text_input(text), binary_output;
  TextToBinary(text_input, binary_output);
  EXPECT_EQ(ToHex(binary_output.Bytes()), ToHex(stream));
  CountingStream binary_input(stream), text_output;
  BinaryToText(binary_input, text_output);
  EXPECT_EQ(text_output.Bytes(), text);
  // A comma is no part of a float token: "1" and then a stray ",".
  CountingStream comma_text("object A: T\r\n  F = 1,5\r\nend\r\n"), ignored;
  EXPECT_THROW(TextToBinary(comma_text, ignored), EParserError);
  CountingStream cut_stream(stream.substr(0, stream.size() - 3)), cut_text;
  EXPECT_THROW(BinaryToText(cut_stream, cut_text), EReadError);
  EXPECT_EQ(cut_text.Bytes(), "object A: T\r\n  F = ");
  EXPECT_EQ(CurrentLocaleSettings().decimal_point, ',');
}

// Conversions on several threads at once, each with options of its own: a
// string split by one thread's lead bytes never by the other's, and floats
// formatted with "," on a third thread meanwhile never turn into ".".
TEST(Settings, ThreadsWithDifferentOptionsDoNotDisturbEachOther) {
  const std::string wide = "\xB0\xA1";  // one double-byte character in GBK
  const std::string value = std::string(63, 'a') + wide + "b";
  const std::string stream = "TPF0" + Counted("T") + Counted("A") + Counted("S") + Hex("06") +
                             Counted(value) + Hex("00 00");
  const std::string single_byte = "object A: T\r\n  S = \r\n    '" + std::string(63, 'a') +
                                  "\xB0' +\r\n    '\xA1" + "b'\r\nend\r\n";
  const std::string double_byte = "object A: T\r\n  S = \r\n    '" + std::string(63, 'a') +
                                  "' +\r\n    '" + wide + "b'\r\nend\r\n";
  const Extended one_and_a_half(false, 0x3FFF, 0xC000000000000000ull);
  std::atomic<int> wrong{0};
  auto converting = [&](const TConvertOptions& options, const std::string& expected) {
    for (int i = 0; i < 2000; ++i) {
      CountingStream input(stream), text;
      BinaryToText(input, text, options);
      if (text.Bytes() != expected) ++wrong;
      text.SetPosition(0);
      CountingStream back;
      TextToBinary(text, back, options);
      if (back.Bytes() != stream) ++wrong;
    }
  };
  std::thread gbk(converting, TConvertOptions{LeadBytesForCharset("GBK")}, double_byte);
  std::thread none(converting, TConvertOptions{}, single_byte);
  std::thread formatting([&] {
    for (int i = 0; i < 20000; ++i)
      if (FloatText(one_and_a_half, ',') != "1,5") ++wrong;
  });
  gbk.join();
  none.join();
  formatting.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace formfile
