/*
 * Checks how a path's extension is found and compared, and what converting real files in a
 * temporary folder reports and leaves on disk. The fixture hands the dispatcher two callbacks, one
 * that receives a report and one that brings the application to the front, and records whether the
 * second ran before the first. ConvertFile goes through these callbacks, while ConvertToText and
 * ConvertToDfm are called directly and judged by their return value and ErrorText. The table of
 * lead bytes is shared by the whole program, so the test that changes it must put it back.
 */
#include "app/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formfile/errors.h"
#include "formfile/settings.h"
#include "formfile/stream.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace vormflip {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Dispatch, ExtensionOfAPath) {
  struct Row {
    const char* path;
    const char* extension;
  };
  // A dot counts only behind the last separator, which may be a slash, a backslash or a colon. The
  // dot itself belongs to the extension, so a name that ends in a dot gives "." and not an empty
  // text.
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
  for (const Row& row : rows) EXPECT_EQ(ExtensionOf(row.path), row.extension) << row.path;

  // In a double-byte code page a trail byte is never a separator, and the byte
  // after a lead byte is a trail byte whatever its value.
  const formfile::LeadBytes saved = formfile::LeadByteTable();
  formfile::SetLeadByteTable(formfile::LeadBytesForCharset("SHIFT_JIS"));
  // Here 0x95 is a lead byte and the backslash belongs to it, so the extension runs to the end.
  // Once the old table is back, the same backslash is a separator and nothing is left behind it.
  EXPECT_EQ(ExtensionOf("Form.\x95\\"), ".\x95\\");
  EXPECT_EQ(ExtensionOf("\x95.dfm"), "");
  EXPECT_EQ(ExtensionOf("\x95\\Main.dfm"), ".dfm");
  formfile::SetLeadByteTable(saved);
  EXPECT_EQ(ExtensionOf("Form.\x95\\"), "");
}

TEST(Dispatch, ExtensionsCompareFoldingOnlyAsciiLetters) {
  EXPECT_TRUE(SameText(".dfm", ".DFM"));
  EXPECT_TRUE(SameText(".Dfm", ".DFM"));
  EXPECT_FALSE(SameText(".dfm ", ".DFM"));
  EXPECT_FALSE(SameText(".df\xED", ".DF\xCD"));  // no folding beyond a to z
  EXPECT_FALSE(SameText("", ".DFM"));
}

struct Report {
  std::string path;
  bool success;
  std::string reason;
  bool in_front;
};

class DispatchTest : public testing::Test {
 protected:
  DispatchTest()
      : dispatch_(
            [this](const std::string& path, bool success, const std::string& reason) {
              // The flag is noted with the report and then lowered, so each report shows whether
              // the application came to the front for that file and not for an earlier one.
              reports_.push_back({path, success, reason, in_front_});
              in_front_ = false;
            },
            [this] { in_front_ = true; }) {}

  TempFolder folder_;
  std::vector<Report> reports_;
  bool in_front_ = false;
  TConversionDispatch dispatch_;
};

TEST_F(DispatchTest, ReportsEveryFinishedFileAfterBringingTheApplicationToTheFront) {
  const std::string form = folder_ / "Main.dfm";
  WriteFile(form, testing_support::MainWindowResource());
  dispatch_.ConvertFile(form);
  EXPECT_EQ(dispatch_.ErrorText, "");
  dispatch_.ConvertFile(folder_ / "Main.bak");
  // This input is what the first conversion wrote. Converting it back must give the bytes of the
  // original form, in a file with both extensions added.
  dispatch_.ConvertFile(form + ".txt");
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_TRUE(reports_[0].success);
  EXPECT_EQ(reports_[0].reason, "");
  EXPECT_TRUE(reports_[0].in_front);
  EXPECT_EQ(reports_[1].reason, "Bestand niet gevonden");
  EXPECT_FALSE(reports_[1].success);
  EXPECT_TRUE(reports_[2].success);
  EXPECT_EQ(ReadFile(form + ".txt.dfm"), testing_support::MainWindowResource());
}

TEST_F(DispatchTest, ErrorsOutsideTheStreamFamilyPassWithoutAReport) {
  const std::string text = folder_ / "Bad.txt";
  WriteFile(text, "object A\r\n  x = 99999999999\r\nend\r\n");
  // An old reason is set on purpose: it must be gone even when the conversion ends in an
  // exception.
  dispatch_.ErrorText = "left over";
  EXPECT_THROW(dispatch_.ConvertFile(text), formfile::EConvertError);
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(in_front_);
  EXPECT_EQ(dispatch_.ErrorText, "");
  EXPECT_EQ(ReadFile(text + ".dfm"), "");  // created, and nothing written
  // Both files were released: they can be opened without sharing again.
  EXPECT_NO_THROW(formfile::TFileStream(text, formfile::TFileStream::Mode::OpenRead));
  EXPECT_NO_THROW(formfile::TFileStream(text + ".dfm", formfile::TFileStream::Mode::Create));
}

TEST_F(DispatchTest, ConversionsReturnFalseWithTheirReason) {
  const std::string damaged = folder_ / "Damaged.dfm";
  // Sixty bytes end after the name BorderStyle but before its whole value. The text written up to
  // there remains in the output file.
  WriteFile(damaged, testing_support::MainWindowResource().substr(0, 60));
  EXPECT_FALSE(dispatch_.ConvertToText(damaged));
  EXPECT_EQ(dispatch_.ErrorText, "Streaming fout: Stream read error");
  EXPECT_EQ(ReadFile(damaged + ".txt"),
            "object Form1: TForm1\r\n  Left = 263\r\n  Top = 98\r\n  BorderStyle = ");

  const std::string missing = folder_ / "gone.txt";
  EXPECT_FALSE(dispatch_.ConvertToDfm(missing));
  EXPECT_EQ(dispatch_.ErrorText, "Streaming fout: Cannot open file " + missing);
  EXPECT_FALSE(std::filesystem::exists(missing + ".dfm"));
}

}  // namespace
}  // namespace vormflip
