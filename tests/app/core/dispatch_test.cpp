#include "app/core/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/resultline.h"
#include "formfile/errors.h"
#include "formfile/settings.h"
#include "formfile/stream.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace vormflip {
namespace {

using testing_support::Listing;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Dispatch, ExtensionOfAPath) {
  struct Row {
    const char* path;
    const char* extension;
  };
  const Row rows[] = {
      {"Main.dfm", ".dfm"},
      {"C:\\F\\Main.DFM", ".DFM"},
      {"/home/u/Main.dfm.txt", ".txt"},
      {"Main", ""},
      {"Main.", "."},
      {"C:\\My.Forms\\Main", ""},
      {"/srv/My.Forms/Main", ""},
      {"C:Main", ""},
      {".dfm", ".dfm"},
      {"a.b\\c", ""},
      {"x:y.dfm", ".dfm"},
  };
  for (const Row& row : rows) EXPECT_EQ(ExtensionOf(row.path, {}), row.extension) << row.path;

  // In a double-byte code page a trail byte is never a separator, and the byte
  // after a lead byte is a trail byte whatever its value.
  const formfile::LeadBytes sjis = formfile::LeadBytesForCharset("SHIFT_JIS");
  EXPECT_EQ(ExtensionOf("Form.\x95\\", sjis), ".\x95\\");
  EXPECT_EQ(ExtensionOf("\x95.dfm", sjis), "");
  EXPECT_EQ(ExtensionOf("\x95\\Main.dfm", sjis), ".dfm");
  EXPECT_EQ(ExtensionOf("Form.\x95\\", {}), "");
}

// Paths are bytes in the locale's code page on POSIX systems, so its lead
// bytes are those of paths too; on Windows paths are UTF-8, where no byte of a
// character is a separator, and the lead bytes of the ANSI code page do not
// apply to them.
TEST(Dispatch, TheLeadBytesOfPaths) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const TSystemSettings settings = ReadSystemSettings();
  std::setlocale(LC_ALL, saved.c_str());
#ifdef _WIN32
  EXPECT_TRUE(settings.path_lead_bytes.none());
  // 81 leads a Shift_JIS character, but not in a UTF-8 path.
  EXPECT_EQ(ExtensionOf("\xD0\x81.dfm", settings.path_lead_bytes), ".dfm");
#else
  EXPECT_EQ(settings.path_lead_bytes, settings.options.lead_bytes);
#endif
}

class DispatchTest : public testing::Test {
 protected:
  TempFolder folder_;
  const TSystemSettings settings_{};  // a single-byte system's
};

TEST_F(DispatchTest, ConvertsByTheExtensionAndSaysWhy) {
  const std::string form = folder_ / "Main.dfm";
  WriteFile(form, testing_support::MainWindowResource());
  EXPECT_EQ(ConvertPath(form, settings_), TOutcome::Converted());
  EXPECT_EQ(ConvertPath(form + ".txt", settings_), TOutcome::Converted());
  EXPECT_EQ(ReadFile(form + ".txt.dfm"), testing_support::MainWindowResource());
  // Only the letters a to z fold: ".Dfm" is a form resource file, ".df\xCD" is not.
  const std::string mixed = folder_ / "Mixed.Dfm";
  WriteFile(mixed, testing_support::MainWindowResource());
  EXPECT_EQ(ConvertPath(mixed, settings_), TOutcome::Converted());
  EXPECT_EQ(ReadFile(mixed + ".txt"), testing_support::MainWindowText());
#ifdef _WIN32
  const std::string accented = folder_ / "Main.df\xC3\xAD";  // UTF-8 on Windows
#else
  const std::string accented = folder_ / "Main.df\xED";
#endif
  WriteFile(accented, "");
  EXPECT_EQ(ReasonText(ConvertPath(accented, settings_)), "Bestand is geen Delphi From");
  EXPECT_EQ(ReasonText(ConvertPath(folder_ / "Main.bak", settings_)), "Bestand niet gevonden");
  std::filesystem::create_directory(testing_support::FsPath(folder_ / "Forms.dfm"));
  EXPECT_EQ(ReasonText(ConvertPath(folder_ / "Forms.dfm", settings_)), "Bestand niet gevonden");
}

TEST_F(DispatchTest, ErrorsOutsideTheStreamFamilyPassWithoutAnOutcome) {
  const std::string text = folder_ / "Bad.txt";
  WriteFile(text, "object A\r\n  x = 1.2.3\r\nend\r\n");
  EXPECT_THROW(ConvertPath(text, settings_), formfile::EConvertError);
  EXPECT_FALSE(std::filesystem::exists(text + ".dfm"));  // the output never took a name
  // The input was released: it can be opened without sharing again.
  EXPECT_NO_THROW(formfile::TFileStream(text, formfile::TFileStream::Mode::OpenRead));
}

// The command line has every failure of a conversion caught: one outside the
// stream family becomes an outcome of its own kind, with its message, its
// place and the hint read from the input while it was open.
TEST_F(DispatchTest, EveryFailureCaughtWhereTheCallerAsks) {
  const std::string text = folder_ / "Bom.txt";
  WriteFile(text, "\xEF\xBB\xBF" + testing_support::MainWindowText());
  const TOutcome outcome = ConvertPath(text, settings_, TCaught::Everything);
  EXPECT_EQ(outcome.kind, TOutcomeKind::OtherError);
  EXPECT_EQ(outcome.message, "OBJECT expected on line 1");
  EXPECT_EQ(outcome.place, formfile::TFailurePlace::Line(1));
  EXPECT_EQ(outcome.hint.rfind("It starts with a UTF-8 byte-order mark", 0), 0u) << outcome.hint;
  EXPECT_FALSE(std::filesystem::exists(text + ".dfm"));

  // A form whose line ends were converted after its header: its start
  // converts once they are restored.
  std::string converted = testing_support::MainWindowResource();
  for (std::size_t i = converted.find('\n', 3); i != std::string::npos;
       i = converted.find('\n', i + 2))
    converted.insert(i, 1, '\r');
  const std::string form = folder_ / "Lf.dfm";
  WriteFile(form, converted);
  const TOutcome damaged = ConvertPath(form, settings_, TCaught::Everything);
  EXPECT_EQ(damaged.kind, TOutcomeKind::StreamError);
  EXPECT_EQ(damaged.hint.rfind("Its line ends were converted", 0), 0u) << damaged.hint;
}

TEST_F(DispatchTest, FailedConversionsGiveTheirReason) {
  const std::string damaged = folder_ / "Damaged.dfm";
  WriteFile(damaged, testing_support::MainWindowResource().substr(0, 60));
  // The outcome says where in the input reading stopped: at its end.
  const TOutcome cut = ConvertToText(damaged, {});
  EXPECT_EQ(ReasonText(cut), "Streaming fout: Stream read error");
  EXPECT_EQ(cut.place, formfile::TFailurePlace::Byte(60));
  EXPECT_FALSE(std::filesystem::exists(damaged + ".txt"));

  const std::string missing = folder_ / "gone.txt";
  EXPECT_EQ(ReasonText(ConvertToDfm(missing, {})), "Streaming fout: Cannot open file " + missing);
  EXPECT_FALSE(std::filesystem::exists(missing + ".dfm"));
}

// A failed conversion leaves an earlier output as it was, byte for byte, and
// no file besides; a successful one replaces it.
TEST_F(DispatchTest, AFailedConversionLeavesTheEarlierOutput) {
  const std::string form = folder_ / "A.dfm";
  const std::string text = folder_ / "B.txt";
  WriteFile(form, testing_support::MainWindowResource());
  WriteFile(text, testing_support::MainWindowText());
  ASSERT_TRUE(ConvertPath(form, settings_).Succeeded());
  ASSERT_TRUE(ConvertPath(text, settings_).Succeeded());
  const std::string good_text = ReadFile(form + ".txt");
  const std::string good_resource = ReadFile(text + ".dfm");
  const std::vector<std::string> before = Listing(folder_.Path());

  // Damaged later: the stream cut short, and the text broken on its last
  // line (an error outside the stream family).
  WriteFile(form, testing_support::MainWindowResource().substr(0, 300));
  EXPECT_FALSE(ConvertPath(form, settings_).Succeeded());
  std::string broken = testing_support::MainWindowText();
  broken.replace(broken.rfind("end"), 3, "x = )");
  WriteFile(text, broken);
  EXPECT_THROW(ConvertPath(text, settings_), formfile::EParserError);
  EXPECT_EQ(ReadFile(form + ".txt"), good_text);
  EXPECT_EQ(ReadFile(text + ".dfm"), good_resource);
  EXPECT_EQ(Listing(folder_.Path()), before);

  // Mended, it converts and replaces the earlier output.
  WriteFile(form, testing_support::MainWindowResource());
  EXPECT_EQ(ConvertPath(form, settings_), TOutcome::Converted());
  EXPECT_EQ(ReadFile(form + ".txt"), good_text);
  EXPECT_EQ(Listing(folder_.Path()), before);
}

// The conversions get the options of the settings: with the lead bytes of a
// double-byte code page a string's line ends before a character, not inside.
TEST_F(DispatchTest, TheSettingsReachTheConversion) {
  const std::string text = folder_ / "Wide.txt";
  const std::string line = std::string(63, 'a') + "\xB0\xA1" + "b";
  WriteFile(text, "object A: T\r\n  S = '" + line + "'\r\nend\r\n");
  ASSERT_EQ(ConvertPath(text, settings_), TOutcome::Converted());
  TSystemSettings gbk;
  gbk.options.lead_bytes = formfile::LeadBytesForCharset("GBK");
  ASSERT_EQ(ConvertPath(text + ".dfm", gbk), TOutcome::Converted());
  EXPECT_EQ(ReadFile(text + ".dfm.txt"), "object A: T\r\n  S = \r\n    '" + std::string(63, 'a') +
                                             "' +\r\n    '\xB0\xA1" + "b'\r\nend\r\n");
  ASSERT_EQ(ConvertPath(text + ".dfm", settings_), TOutcome::Converted());
  EXPECT_EQ(ReadFile(text + ".dfm.txt"), "object A: T\r\n  S = \r\n    '" + std::string(63, 'a') +
                                             "\xB0' +\r\n    '\xA1" + "b'\r\nend\r\n");
}

}  // namespace
}  // namespace vormflip
