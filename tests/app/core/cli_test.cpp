// The vormflip program's command-line mode, run as a user would run it.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <set>

#include "app/platform/system.h"
#include "app/run_program.h"
#include "formfile/settings.h"
#include "held_file.h"
#include "links.h"
#include "temp_folder.h"
#include "window_forms.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FsPath;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kProgram = VORMFLIP_PROGRAM;
const std::string kText = testing_support::MainWindowText();
const std::string kResource = testing_support::MainWindowResource();

ProgramOptions WithInput(std::string input) {
  ProgramOptions options;
  options.input = std::move(input);
  return options;
}

[[maybe_unused]] ProgramOptions OnTerminal(std::vector<std::string> environment = {}) {
  ProgramOptions options;
  options.terminal = true;
  options.environment = std::move(environment);
  return options;
}

class CommandLineTest : public testing::Test {
 protected:
  ProgramResult Run(const std::vector<std::string>& args, ProgramOptions options = {}) {
    if (options.folder.empty()) options.folder = folder_.Path().string();
    return testing_support::RunProgram(kProgram, args, options);
  }
  std::string At(const std::string& name) { return folder_ / name; }

  TempFolder folder_;
};

TEST_F(CommandLineTest, NamingAndOutcomes) {
  struct Row {
    std::string name;  // created before the run ("" content: a folder)
    std::string content;
    std::string line;     // the line printed for it
    std::string output;   // the output file expected ("" for none)
    std::string written;  // its content
  };
  const std::string bad_text = "object Form1: TForm1\r\n  Left = )\r\nend\r\n";
  const Row rows[] = {
      {"Main.dfm", kResource, "Main.dfm: conversie geslaagd.", "Main.dfm.txt", kText},
      {"MAIN.DFM", kResource, "MAIN.DFM: conversie geslaagd.", "MAIN.DFM.txt", kText},
      {"Main.Dfm", kResource, "Main.Dfm: conversie geslaagd.", "Main.Dfm.txt", kText},
      {"Main.dfm.txt", kText, "Main.dfm.txt: conversie geslaagd.", "Main.dfm.txt.dfm", kResource},
      {"Main.TXT", kText, "Main.TXT: conversie geslaagd.", "Main.TXT.dfm", kResource},
      {"Main", kResource, "Main: conversie niet geslaagd (Bestand is geen Delphi From).", "", ""},
      {"Main.", kResource, "Main.: conversie niet geslaagd (Bestand is geen Delphi From).", "", ""},
      {"Main.bak", kResource, "Main.bak: conversie niet geslaagd (Bestand is geen Delphi From).",
       "", ""},
      {"My.Forms/Main", kResource,
       "My.Forms/Main: conversie niet geslaagd (Bestand is geen Delphi From).", "", ""},
      {"Forms.dfm", "", "Forms.dfm: conversie niet geslaagd (Bestand niet gevonden).", "", ""},
      {"Text.dfm", kText,
       "Text.dfm: conversie niet geslaagd (Streaming fout: Invalid stream format).", "Text.dfm.txt",
       ""},
      {"Bad.txt", bad_text, "Bad.txt: conversie niet geslaagd (Invalid property value on line 2).",
       "Bad.txt.dfm", ""},
  };
  std::vector<std::string> args = {"--batch"};
  std::string expected;
  for (const Row& row : rows) {
    fs::create_directories(FsPath(At(row.name)).parent_path());
    if (row.content.empty()) {
      fs::create_directory(FsPath(At(row.name)));
    } else {
      WriteFile(At(row.name), row.content);
    }
    args.push_back(row.name);
    expected += row.line + "\n";
  }
  args.push_back("missing.dfm");
  expected += "missing.dfm: conversie niet geslaagd (Bestand niet gevonden).\n";

  const ProgramResult result = Run(args);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.output.empty()) continue;
    ASSERT_TRUE(fs::exists(At(row.output)));
    EXPECT_EQ(ReadFile(At(row.output)), row.written);
  }
  // Names compared exactly: on Windows "Main.txt" would find "Main.TXT".
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    names.insert(testing_support::ProgramPath(entry.path().filename()));
  for (const char* never : {"Main.txt", "Main..txt", "Main.bak.txt", "missing.dfm.txt"})
    EXPECT_EQ(names.count(never), 0u) << never;
}

TEST_F(CommandLineTest, ExistingOutputs) {
  WriteFile(At("Main.dfm"), kResource);
  WriteFile(At("Main.dfm.txt"), std::string(100000, 'o'));
  ProgramResult result = Run({"--batch", "Main.dfm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Main.dfm: conversie geslaagd.\n");
  EXPECT_EQ(ReadFile(At("Main.dfm.txt")), kText);  // overwritten without a question

  fs::permissions(FsPath(At("Main.dfm.txt")), fs::perms::owner_read | fs::perms::group_read);
  result = Run({"--batch", "Main.dfm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "Main.dfm: conversie niet geslaagd (Streaming fout: Cannot create file "
            "Main.dfm.txt).\n");
  EXPECT_EQ(ReadFile(At("Main.dfm.txt")), kText);
  EXPECT_EQ(ReadFile(At("Main.dfm")), kResource);
}

TEST_F(CommandLineTest, ALockedInputIsNotOpenedAndItsOldOutputStays) {
  WriteFile(At("Main.dfm"), kResource);
  WriteFile(At("Main.dfm.txt"), "earlier text");
  ProgramResult result;
  {
    const testing_support::HeldFile holder(At("Main.dfm"));
    ASSERT_TRUE(holder.Held());
    result = Run({"--batch", "Main.dfm"});
  }
  EXPECT_EQ(result.out,
            "Main.dfm: conversie niet geslaagd (Streaming fout: Cannot open file Main.dfm).\n");
  EXPECT_EQ(ReadFile(At("Main.dfm.txt")), "earlier text");
}

TEST_F(CommandLineTest, AnOutputThatIsALinkToTheInputLeavesTheInputIntact) {
  WriteFile(At("Main.dfm"), kResource);
  // A system that makes no symbolic links gets a second hard link instead.
  if (!testing_support::MakeSymbolicLink(At("Main.dfm"), At("Main.dfm.txt")))
    testing_support::MakeHardLink(At("Main.dfm"), At("Main.dfm.txt"));
  WriteFile(At("Form.txt"), kText);
  testing_support::MakeHardLink(At("Form.txt"), At("Form.txt.dfm"));
  const ProgramResult result = Run({"--batch", "Main.dfm", "Form.txt"});
  EXPECT_EQ(result.out,
            "Main.dfm: conversie niet geslaagd (Streaming fout: Cannot create file "
            "Main.dfm.txt).\n"
            "Form.txt: conversie niet geslaagd (Streaming fout: Cannot create file "
            "Form.txt.dfm).\n");
  EXPECT_EQ(ReadFile(At("Main.dfm")), kResource);
  EXPECT_EQ(ReadFile(At("Form.txt")), kText);
}

// Names as the system holds them: bytes on POSIX systems (these are Latin-1,
// not UTF-8); UTF-8 on Windows, printed as UTF-8 when redirected, whatever
// the code pages. (A Windows name cannot hold a double quote.)
TEST_F(CommandLineTest, PathsAreTakenAsTheyAre) {
#ifdef _WIN32
  const std::vector<std::string> names = {
      "My Form 'x'.dfm",
      "-dash.dfm",
      "\xC3\xA9t\xC3\xA9 \xC3\xBF.dfm",
      "\xE8\xA1\xA8\xD0\x81.dfm",  // a trail byte of Shift_JIS before the dot
      "\xF0\x9F\x93\x84 form.txt.dfm",
      "sub dir/Main.dfm"};
#else
  const std::vector<std::string> names = {"My Form 'x' \"y\".dfm", "-dash.dfm",
                                          "\xE9t\xE9 \xFF.dfm", "sub dir/Main.dfm"};
#endif
  fs::create_directory(FsPath(At("sub dir")));
  std::vector<std::string> args = {"--batch", "--"};
  std::string expected;
  for (const std::string& name : names) {
    WriteFile(At(name), kResource);
    args.push_back(name);
    expected += name + ": conversie geslaagd.\n";
  }
  args.push_back(At("Main absolute.txt"));
  WriteFile(At("Main absolute.txt"), kText);
  expected += At("Main absolute.txt") + ": conversie geslaagd.\n";
  // (tests/win32.cmake runs this once more under the double-byte ANSI code
  // page 932, which changes nothing: paths are UTF-8 on Windows.)
  const ProgramResult result = Run(args);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.status, 0);
  for (const std::string& name : names) EXPECT_EQ(ReadFile(At(name + ".txt")), kText) << name;
  EXPECT_EQ(ReadFile(At("Main absolute.txt.dfm")), kResource);
}

#ifndef _WIN32
// (On Windows, the console test is tests/app/win32/wine_console_check.sh.)
TEST_F(CommandLineTest, ColoursOnlyOnATerminal) {
  WriteFile(At("Main.dfm"), kResource);
  const std::string green = "Main.dfm: \x1b[32mconversie geslaagd.\x1b[0m";
  ProgramResult result = Run({"--batch", "Main.dfm", "Main.bak"}, OnTerminal());
  EXPECT_NE(result.out.find(green), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Main.bak: conversie \x1b[31mniet\x1b[0m geslaagd (\x1b[31mBestand "
                            "niet gevonden\x1b[0m)."),
            std::string::npos)
      << result.out;

  result = Run({"--batch", "Main.dfm"}, OnTerminal({"NO_COLOR=1"}));
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  result = Run({"--batch", "Main.dfm"});
  EXPECT_EQ(result.out, "Main.dfm: conversie geslaagd.\n");
}
#endif

TEST_F(CommandLineTest, PipesAndStandardInput) {
  ProgramResult result = Run({"--to-text", "-"}, WithInput(kResource));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kText);

  result = Run({"--to-dfm", "-"}, WithInput(kText));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kResource);

  // What is already the result passes through unchanged: a text form kept
  // under .dfm through --to-text, a form resource file through --to-dfm (both
  // a git filter's cases).
  WriteFile(At("Kept.dfm"), kText);
  result = Run({"--to-text", "Kept.dfm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kText);
  EXPECT_FALSE(fs::exists(At("Kept.dfm.txt")));
  result = Run({"--to-dfm", "-"}, WithInput(kResource));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kResource);
  EXPECT_EQ(result.err, "");

  result = Run({"--to-dfm", "-"}, WithInput("object A\r\n  x = )\r\nend\r\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vormflip: -: Invalid property value on line 2\n");

  result = Run({"--to-text", "-"}, WithInput(kResource.substr(0, 40)));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "object Form1: TForm1\r\n  Left = ");
  EXPECT_EQ(result.err, "vormflip: -: Stream read error\n");

  result = Run({"--to-text", "nothing.dfm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "vormflip: nothing.dfm: Cannot open file nothing.dfm\n");
}

// The form resource file with its stream's signature "TPF0" spoiled.
std::string WithoutSignature(std::string resource) {
  resource[resource.find("TPF0") + 3] = 'X';
  return resource;
}

// --textconv gives git a text for every version of a file: a form that stops
// converting keeps its text so far and ends with a line that says why, with
// status 0; only a file that cannot be read fails.
TEST_F(CommandLineTest, TextConversionForGitNeverFailsOnAForm) {
  const std::string stopped = "vormflip: the conversion stopped here: ";
  struct Row {
    const char* what;
    std::string input;
    std::string out;
  };
  const Row rows[] = {
      {"a form resource file", kResource, kText},
      {"a text form", kText, kText},
      {"any other bytes", std::string("\xFF\x0A\x01 \0 x", 7), std::string("\xFF\x0A\x01 \0 x", 7)},
      {"nothing", "", ""},
      {"cut inside a line", kResource.substr(0, 40),
       "object Form1: TForm1\r\n  Left = \r\n" + stopped + "Stream read error\r\n"},
      {"cut after a line", kResource.substr(0, kResource.size() - 1),
       kText.substr(0, kText.size() - 5) + stopped + "Stream read error\r\n"},
      {"no form stream after the header", WithoutSignature(kResource),
       stopped + "Invalid stream format\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(At("Form.dfm"), row.input);
    for (const ProgramResult& result :
         {Run({"--textconv", "Form.dfm"}), Run({"--textconv", "-"}, WithInput(row.input))}) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, row.out);
      EXPECT_EQ(result.err, "");
    }
  }
  const ProgramResult missing = Run({"--textconv", "nothing.dfm"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "vormflip: nothing.dfm: Cannot open file nothing.dfm\n");
}

TEST_F(CommandLineTest, UsageHelpAndVersion) {
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const Row rows[] = {
      {{"--batch"}, 2},
      {{"--frobnicate", "a.dfm"}, 2},
      {{"--to-text"}, 2},
      {{"--to-dfm", "a", "b"}, 2},
      {{"--textconv"}, 2},
      {{"--textconv", "--to-text", "a"}, 2},
      {{"--batch", "--to-text", "a"}, 2},
      {{"--help"}, 0},
      {{"--version"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front());
    const ProgramResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status);
    if (row.status == 2) {
      EXPECT_NE(result.err.find("Usage: vormflip"), std::string::npos);
    } else {
      EXPECT_FALSE(result.out.empty());
    }
  }
  EXPECT_EQ(Run({"--version"}).out.rfind("vormflip ", 0), 0u);
}

#ifndef _WIN32
// The desktop utility is a program beside this one; without it the desktop
// mode says so and ends, and the command-line mode does not miss it.
TEST_F(CommandLineTest, WithoutTheDesktopProgramBesideIt) {
  const std::string alone = At("vormflip");
  fs::copy_file(kProgram, alone);
  WriteFile(At("Main.dfm"), kResource);
  const ProgramResult desktop = testing_support::RunProgram(alone, {"Main.dfm"}, {});
  EXPECT_EQ(desktop.status, 2);
  EXPECT_EQ(
      desktop.err.rfind(
          "vormflip: the desktop utility cannot be started: " + folder_ / "vormflip-desktop: ", 0),
      0u)
      << desktop.err;
  EXPECT_EQ(Run({"--batch", "Main.dfm"}).out, "Main.dfm: conversie geslaagd.\n");
}
#endif

// Under a locale whose decimal separator is a comma, floats are still
// written and read with a point. (On Windows the program has the locale of
// the user, which is this test's: tests/win32.cmake runs it once more under
// Wine with LC_ALL set, which Wine takes for it.)
TEST_F(CommandLineTest, FloatsKeepThePointUnderACommaLocale) {
  const char* const kCommaLocale = "nl_NL.UTF-8";
#ifdef _WIN32
  vormflip::InitSettingsFromSystem();
  const bool comma = formfile::DecimalPoint() == ',';
  formfile::SetDecimalPoint('.');
  if (!comma) GTEST_SKIP() << "the user's locale has no decimal comma";
#else
  if (std::setlocale(LC_NUMERIC, kCommaLocale) == nullptr)
    GTEST_SKIP() << kCommaLocale << " is not available (scripts/setup generates it as root)";
  const bool comma = std::localeconv()->decimal_point == std::string(",");
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(comma);
#endif
  const std::string text = "object F: TF\r\n  X = 1.5\r\n  Y = 2.5E-7\r\nend\r\n";
  WriteFile(At("F.txt"), text);
  ProgramOptions options;
  options.environment = {std::string("LC_ALL=") + kCommaLocale};
  EXPECT_EQ(Run({"--batch", "F.txt"}, options).status, 0);
  fs::rename(FsPath(At("F.txt.dfm")), FsPath(At("F.dfm")));
  EXPECT_EQ(Run({"--batch", "F.dfm"}, options).status, 0);
  EXPECT_EQ(ReadFile(At("F.dfm.txt")), text);
}

}  // namespace
