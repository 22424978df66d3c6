#include "formfile/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <stdexcept>
#include <string>
#include <thread>

#include "bytes.h"
#include "formfile/binarytotext.h"
#include "formfile/texttobinary.h"
#include "numbertext.h"
#include "test_streams.h"

namespace formfile {
namespace {

using testing_support::Counted;
using testing_support::CountingStream;
using testing_support::Hex;
using testing_support::ToHex;

TEST(Settings, DecimalPointGuardRestoresOnEveryPath) {
  SetDecimalPoint(',');
  {
    DecimalPointGuard guard;
    EXPECT_EQ(DecimalPoint(), '.');
  }
  EXPECT_EQ(DecimalPoint(), ',');
  try {
    DecimalPointGuard guard;
    throw std::runtime_error("conversion failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(DecimalPoint(), ',');
  SetDecimalPoint('.');
}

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

TEST(Settings, InitialisedFromTheCurrentLocale) {
  std::setlocale(LC_ALL, "C");
  SetDecimalPoint(',');
  SetLeadByteTable(LeadBytesForCharset("GBK"));
  InitSettingsFromLocale();
  EXPECT_EQ(DecimalPoint(), '.');
  EXPECT_TRUE(LeadByteTable().none());
}

// Under a locale whose decimal separator is a comma the setting follows it,
// and the conversions still write and read "." and put the comma back.
TEST(Settings, ACommaLocaleLeavesTheTextFormWithAPoint) {
  struct RestoreLocale {
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~RestoreLocale() {
      std::setlocale(LC_ALL, saved.c_str());
      SetDecimalPoint('.');
      SetLeadByteTable({});
    }
  } restore;
  // The name on glibc, and the names of the Windows C library.
  bool selected = false;
  for (const char* name : {"nl_NL.UTF-8", "Dutch_Netherlands.1252", "nl-NL"})
    selected = selected || std::setlocale(LC_ALL, name) != nullptr;
  if (!selected) GTEST_SKIP() << "no Dutch locale (nl_NL.UTF-8) can be selected here";
  InitSettingsFromLocale();
  ASSERT_EQ(DecimalPoint(), ',');

  const std::string text = "object A: T\r\n  F = 1.5\r\nend\r\n";
  const std::string stream = "TPF0" + Counted("T") + Counted("A") + Counted("F") +
                             Hex("05 00 00 00 00 00 00 00 C0 FF 3F 00 00");
  CountingStream text_input(text), binary_output;
  TextToBinary(text_input, binary_output);
  EXPECT_EQ(ToHex(binary_output.Bytes()), ToHex(stream));
  EXPECT_EQ(DecimalPoint(), ',');
  CountingStream binary_input(stream), text_output;
  BinaryToText(binary_input, text_output);
  EXPECT_EQ(text_output.Bytes(), text);
  EXPECT_EQ(DecimalPoint(), ',');
}

// Conversions on several threads at once: each thread starts with the
// separator of start-up and sets its own, so that a thread that writes
// floats with "," never sees the "." that a conversion on another thread
// sets for its run, and the other way round.
TEST(Settings, EachThreadHasItsOwnDecimalPoint) {
  std::setlocale(LC_ALL, "C");
  InitSettingsFromLocale();  // "." for every thread from now on
  SetDecimalPoint(',');      // for this one alone
  const Extended one_and_a_half(false, 0x3FFF, 0xC000000000000000ull);
  const std::string text = "object A: T\r\n  F = 1.5\r\nend\r\n";
  std::atomic<bool> point_seen_while_formatting{false};
  std::atomic<int> conversions_wrong{0};
  std::thread converting([&] {
    if (DecimalPoint() != '.') conversions_wrong = -1;  // not the start-up value
    for (int i = 0; i < 2000; ++i) {
      CountingStream input(text), binary;
      TextToBinary(input, binary);
      binary.SetPosition(0);
      CountingStream back;
      BinaryToText(binary, back);
      if (back.Bytes() != text) ++conversions_wrong;
    }
  });
  std::thread formatting([&] {
    SetDecimalPoint(',');
    for (int i = 0; i < 20000; ++i)
      if (FloatText(one_and_a_half) != "1,5") point_seen_while_formatting = true;
  });
  converting.join();
  formatting.join();
  EXPECT_EQ(conversions_wrong, 0);
  EXPECT_FALSE(point_seen_while_formatting);
  EXPECT_EQ(DecimalPoint(), ',');
  SetDecimalPoint('.');
}

}  // namespace
}  // namespace formfile
