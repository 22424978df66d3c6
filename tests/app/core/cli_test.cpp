// The vormflip program's command-line mode, run as a user would run it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/platform/system.h"
#include "bytes.h"
#include "corpus.h"
#include "held_file.h"
#include "links.h"
#include "program_test.h"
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

using testing_support::kProgram;
using testing_support::kResource;
using testing_support::kText;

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

class CommandLineTest : public testing_support::ProgramTest {};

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
       "Text.dfm: conversie niet geslaagd (Streaming fout: Invalid stream format).", "", ""},
      {"Bad.txt", bad_text, "Bad.txt: conversie niet geslaagd (Invalid property value on line 2).",
       "", ""},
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
  // The two whose conversion stopped inside the file also say where, and
  // the folder says what -r would do.
  EXPECT_EQ(result.err,
            "vormflip: Forms.dfm: a folder; -r converts the forms in it\n"
            "vormflip: Text.dfm: at byte 0: Invalid stream format\n"
            "vormflip: Bad.txt: line 2: Invalid property value on line 2\n");
  EXPECT_EQ(result.status, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.output.empty()) continue;
    ASSERT_TRUE(fs::exists(At(row.output)));
    EXPECT_EQ(ReadFile(At(row.output)), row.written);
  }
  // Failed files leave no output. (Names compared exactly: on Windows
  // "Main.txt" would find "Main.TXT".)
  const std::vector<std::string> listing = testing_support::Listing(folder_.Path());
  const std::set<std::string> names(listing.begin(), listing.end());
  for (const char* name :
       {"Main.txt", "Main..txt", "Main.bak.txt", "missing.dfm.txt", "Text.dfm.txt", "Bad.txt.dfm"})
    EXPECT_EQ(names.count(name), 0u) << name;
}

// Several files at once give what one after another gives: the same lines in
// the order of the paths, the same status and the same files, also where
// paths name the same file or one converts another's output.
TEST_F(CommandLineTest, SeveralAtOnceAsOneAfterAnother) {
  const std::string bad_text = "object Form1: TForm1\r\n  Left = )\r\nend\r\n";
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> paths;
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    const std::string name = i % 3 == 0 ? "F" + n + ".txt" : "F" + n + ".dfm";
    files.emplace_back(name, i % 7 == 5 ? bad_text : i % 3 == 0 ? kText : kResource);
    paths.push_back(name);
  }
  // The same file twice, a file and then its own output, and a missing one.
  // The first is large, so that the second comes while it is converted.
  std::string big = "object Big: TBig\r\n  Data = {";
  for (int line = 0; line < 60000; ++line)
    big += "\r\n    " + std::string(64, "0123456789ABCDEF"[line % 16]);
  files[0].second = big + "}\r\nend\r\n";
  paths.insert(paths.begin() + 1, "F0.txt");
  paths.insert(paths.begin() + 3, "F0.txt.dfm");
  paths.insert(paths.begin() + 9, "F1.dfm.txt");
  paths.push_back("F2.dfm.txt");
  paths.push_back("missing.dfm");
  std::map<std::string, std::string> written[2];
  std::string lines[2], errors[2];
  int status[2] = {};
  for (int run = 0; run < 2; ++run) {
    const std::string folder = At("run" + std::to_string(run));
    fs::create_directory(folder);
    for (const auto& [name, content] : files) WriteFile(folder + "/" + name, content);
    std::vector<std::string> args = {"--batch"};
    if (run == 1) args.insert(args.end(), {"-j", "3"});
    args.insert(args.end(), paths.begin(), paths.end());
    ProgramOptions options;
    options.folder = folder;
    const ProgramResult result = Run(args, options);
    lines[run] = result.out;
    errors[run] = result.err;
    status[run] = result.status;
    for (const auto& entry : fs::directory_iterator(folder))
      written[run][entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(errors[1], errors[0]);  // where each bad form stopped, in the same order
  EXPECT_EQ(status[1], status[0]);
  EXPECT_EQ(status[0], 1);  // the bad forms and the missing file
  EXPECT_TRUE(written[1] == written[0]);
  // Each output of the 26 forms that convert, and the outputs of three outputs.
  EXPECT_EQ(written[0].size(), files.size() + 26 + 3);
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\n'),
            static_cast<std::ptrdiff_t>(paths.size()));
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
  EXPECT_EQ(result.err, "vormflip: -: line 2: Invalid property value on line 2\n");

  result = Run({"--to-text", "-"}, WithInput(kResource.substr(0, 40)));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "object Form1: TForm1\r\n  Left = ");
  EXPECT_EQ(result.err, "vormflip: -: at byte 40: Stream read error\n");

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
       "object Form1: TForm1\r\n  Left = \r\n" + stopped + "at byte 40: Stream read error\r\n"},
      {"cut after a line", kResource.substr(0, kResource.size() - 1),
       kText.substr(0, kText.size() - 5) + stopped + "at byte " +
           std::to_string(kResource.size() - 1) + ": Stream read error\r\n"},
      {"no form stream after the header", WithoutSignature(kResource),
       stopped + "at byte 16: Invalid stream format\r\n"},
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

// --to-dfm into a file that standard output names: the form as it is made,
// at the file's end, also when the file is open for appending; a failure
// leaves the file as it was. The shell of the system opens the file: on
// Windows cmd, which has no "1<>" and opens for ">>" at the end.
TEST_F(CommandLineTest, ToDfmIntoAFile) {
  WriteFile(At("Main.txt"), kText);
  WriteFile(At("Bad.txt"), "object Form1: TForm1\r\n  Left = )\r\nend\r\n");
  struct Row {
    const char* before;  // the file's content before
    const char* redirect;
    const char* input;
    int status;
    std::string written;
  };
  const Row rows[] = {
      {"old", ">", "Main.txt", 0, kResource},
      {"old", ">", "Bad.txt", 1, ""},
      {"kept", ">>", "Main.txt", 0, "kept" + kResource},
      {"kept", ">>", "Bad.txt", 1, "kept"},
      {"", ">>", "Main.txt", 0, kResource},  // appended writes cannot go back for the header
#ifndef _WIN32
      {"kept", "1<>", "Main.txt", 0, kResource},  // over what was there, from the start
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before) + " " + row.redirect + " " + row.input);
    WriteFile(At("out.dfm"), row.before);
    ProgramOptions options;
    options.folder = folder_.Path().string();
#ifdef _WIN32
    // With its drive: the test folder may be on another one.
    const std::string program = std::filesystem::absolute(kProgram).make_preferred().string();
    const char* const shell = std::getenv("ComSpec");
    ASSERT_NE(shell, nullptr);
    // Each word a piece of its own, none in quotes, as cmd reads them best.
    ASSERT_EQ(program.find(' '), std::string::npos) << "a program path that cmd reads as one word";
    const ProgramResult result = testing_support::RunProgram(
        shell, {"/c", program, "--to-dfm", row.input, row.redirect, "out.dfm"}, options);
#else
    const ProgramResult result = testing_support::RunProgram(
        "/bin/sh",
        {"-c", "exec \"$0\" --to-dfm " + std::string(row.input) + " " + row.redirect + " out.dfm",
         kProgram},
        options);
#endif
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_TRUE(ReadFile(At("out.dfm")) == row.written);
  }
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
      {{"--batch", "-j", "0", "a.dfm"}, 2},
      {{"--batch", "-j257", "a.dfm"}, 2},
      {{"--batch", "-jx", "a.dfm"}, 2},
      {{"--batch", "-j"}, 2},
      {{"-j", "2", "--to-text", "a.dfm"}, 2},
      {{"-j", "2", "a.dfm"}, 2},
      {{"--to-dfm", "--encoding", "latin1", "a.txt"}, 2},
      {{"--encoding=", "--to-dfm", "a.txt"}, 2},
      {{"--encoding", "--to-dfm", "a.txt"}, 2},
      {{"--batch", "--encoding"}, 2},
      {{"--encoding", "wide", "a.txt"}, 2},
      {{"--exact-numbers", "a.dfm"}, 2},
      {{"--exact-numbers", "--version"}, 2},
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

// --encoding chooses the tags that text forms become, --exact-numbers the
// digits of floats, in every mode that converts; the default stays classic.
TEST_F(CommandLineTest, EncodingAndExactNumbers) {
  using testing_support::Counted;
  using testing_support::Hex;
  const std::string text = "object A\r\n  C = #1055\r\n  D = 1.5s\r\nend\r\n";
  const std::string names = "TPF0" + Counted("A") + Counted("");
  const std::string single = Counted("D") + Hex("0F 00 00 C0 3F 00 00");
  const std::string wide = names + Counted("C") + Hex("12 01 00 00 00 1F 04") + single;
  const std::string utf8 = names + Counted("C") + Hex("14 02 00 00 00 D0 9F") + single;
  auto resource = [](const std::string& stream) {
    return Hex("FF 0A 00") + "A" + Hex("00 30 10") + static_cast<char>(stream.size()) +
           Hex("00 00 00") + stream;
  };
  WriteFile(At("W.txt"), text);
  const ProgramResult classic = Run({"--to-dfm", "W.txt"});
  EXPECT_EQ(classic.status, 1);
  EXPECT_EQ(classic.out, "");
  EXPECT_EQ(Run({"--to-dfm", "--encoding", "wide", "W.txt"}).out, resource(wide));
  EXPECT_EQ(Run({"--encoding=utf8", "--to-dfm", "-"}, WithInput(text)).out, resource(utf8));
  EXPECT_EQ(Run({"--batch", "-j", "2", "--encoding", "utf8", "W.txt", "W.txt"}).status, 0);
  EXPECT_EQ(ReadFile(At("W.txt.dfm")), resource(utf8));
  // Over files, in place: the text form becomes a form of the chosen tags,
  // and the classic encoding refuses it, leaving it as it was.
  WriteFile(At("P.dfm"), text);
  EXPECT_EQ(Run({"--to-dfm", "--in-place", "P.dfm"}).status, 1);
  EXPECT_EQ(ReadFile(At("P.dfm")), text);
  EXPECT_EQ(Run({"--to-dfm", "--in-place", "--encoding", "wide", "P.dfm"}).status, 0);
  EXPECT_EQ(ReadFile(At("P.dfm")), resource(wide));
  // Later tags always convert to text, in every mode.
  EXPECT_EQ(Run({"--to-text", "W.txt.dfm"}).out, text);
  EXPECT_EQ(Run({"--textconv", "W.txt.dfm"}).out, text);
  // The Extended nearest 1/3: 15 digits, or the 20 that give it back.
  const std::string third = names + Counted("X") + Hex("05 AB AA AA AA AA AA AA AA FD 3F 00 00");
  WriteFile(At("Third.dfm"), resource(third));
  EXPECT_EQ(Run({"--to-text", "Third.dfm"}).out, "object A\r\n  X = 0.333333333333333\r\nend\r\n");
  for (const char* mode : {"--to-text", "--textconv"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Run({mode, "--exact-numbers", "Third.dfm"}).out,
              "object A\r\n  X = 0.33333333333333333334\r\nend\r\n");
  }
  WriteFile(At("Third2.dfm"), resource(third));
  EXPECT_EQ(Run({"--to-text", "--in-place", "--exact-numbers", "Third2.dfm"}).status, 0);
  EXPECT_EQ(ReadFile(At("Third2.dfm")), "object A\r\n  X = 0.33333333333333333334\r\nend\r\n");
  EXPECT_EQ(Run({"--exact-numbers", "--batch", "Third.dfm"}).status, 0);
  EXPECT_EQ(ReadFile(At("Third.dfm.txt")), "object A\r\n  X = 0.33333333333333333334\r\nend\r\n");
  // Back with exact numbers: the Extended of the double 1846.7916666666667,
  // which the classic reading of any text misses.
  WriteFile(At("Stamp.txt"), "object A\r\n  X = 1846.7916666666667425\r\nend\r\n");
  const std::string stamp = names + Counted("X") + Hex("05 00 58 55 55 55 55 D9 E6 09 40 00 00");
  EXPECT_EQ(Run({"--exact-numbers", "--to-dfm", "Stamp.txt"}).out, resource(stamp));
  EXPECT_EQ(Run({"--batch", "--exact-numbers", "Stamp.txt"}).status, 0);
  EXPECT_EQ(ReadFile(At("Stamp.txt.dfm")), resource(stamp));
  EXPECT_NE(Run({"--to-dfm", "Stamp.txt"}).out, resource(stamp));
}

#ifndef _WIN32
// The desktop utility is a program beside this one; without it the desktop
// mode says so and ends, and the command-line mode does not miss it.
TEST_F(CommandLineTest, WithoutTheDesktopProgramBesideIt) {
  const std::string alone = At("vormflip");
  fs::copy_file(kProgram, alone);
  WriteFile(At("Main.dfm"), kResource);
  ProgramOptions with_display;
  with_display.environment = {"QT_QPA_PLATFORM=offscreen"};
  const ProgramResult desktop = testing_support::RunProgram(alone, {"Main.dfm"}, with_display);
  EXPECT_EQ(desktop.status, 2);
  EXPECT_EQ(
      desktop.err.rfind(
          "vormflip: the desktop utility cannot be started: " + folder_ / "vormflip-desktop: ", 0),
      0u)
      << desktop.err;
  EXPECT_EQ(Run({"--batch", "Main.dfm"}).out, "Main.dfm: conversie geslaagd.\n");
}
#endif

// A failed file keeps its line on standard output as the log shows it, and
// says on standard error where the conversion stopped and, for damage that
// is recognisable, what it is and what to do.
TEST_F(CommandLineTest, FailuresSayWhereAndWhatToDo) {
  auto line_ends_converted = [](const std::string& bytes, std::size_t from) {
    std::string converted = bytes.substr(0, from);
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') converted += '\r';
      converted += bytes[i];
    }
    return converted;
  };
  // The main window's form with the value of its first property (Left, at
  // byte 38 after the 16-byte header, "TPF0" and two names) replaced by a
  // UTF8String of a later version whose second byte is no UTF-8.
  const std::string later =
      kResource.substr(0, 38) + testing_support::Hex("14 02 00 00 00 C3 28") + kResource.substr(41);
  const std::string line_ends =
      "Its line ends were converted (LF to CR LF), which breaks a form resource file: restore it "
      "from a copy that was not converted, and keep it from happening again (in git, mark *.dfm "
      "as binary in .gitattributes: \"*.dfm -text\").";
  const std::string later_version =
      " come from a later version of the development environment, which the classic encoding "
      "does not hold: convert it with --encoding utf8 (or --encoding wide).";
  struct Row {
    std::string name;
    std::string content;
    std::string line;  // on standard error
    std::vector<std::string> options = {};
  };
  const Row rows[] = {
      // Form resource files: where reading stopped, counted from 0.
      {"Lf.dfm", line_ends_converted(kResource, 0),
       "at byte 1: Invalid stream format. " + line_ends},
      {"StreamLf.dfm", line_ends_converted(kResource, 3),
       "at byte 164: Invalid name. " + line_ends},
      // A later version's value that is damaged: no hint, later forms convert.
      {"Later.dfm", later, "at byte 44: Invalid UTF-8 string"},
      {"Cut.dfm", kResource.substr(0, 100), "at byte 100: Stream read error"},
      // Text forms: the line, number errors included.
      {"Bom.txt", "\xEF\xBB\xBF" + kText,
       "line 1: OBJECT expected on line 1. It starts with a UTF-8 byte-order mark (EF BB BF), "
       "which a classic text form does not have: convert it with --encoding utf8 (as the Unicode "
       "versions of the development environment write it), or remove those three bytes."},
      // The UTF-8 encoding passes over the mark: other faults get no hint of it.
      {"BomLater.txt",
       "\xEF\xBB\xBF"
       "object F: TForm\r\n  Left = 1\r\n  Top =\r\n    1.2.3\r\nend\r\n",
       "line 4: '1.2.3' is not a valid floating point value",
       {"--encoding", "utf8"}},
      {"Unicode.txt", "object F: TForm\r\n  object \xD0\x9A\x31: TButton\r\n  end\r\nend\r\n",
       "line 2: Identifier expected on line 2. Names with characters outside ASCII" +
           later_version},
      {"Codes.txt", "object F: TForm\r\n  Caption = #1055#1088\r\nend\r\n",
       "line 2: Character code out of range on line 2. Character codes above 255 (Unicode)" +
           later_version},
      // No encoding holds a code above 65535: no hint.
      {"Beyond.txt", "object F: TForm\r\n  Caption = #1055#65536\r\nend\r\n",
       "line 2: Character code out of range on line 2"},
      {"BeyondWide.txt",
       "object F: TForm\r\n  Caption = #1055#65536\r\nend\r\n",
       "line 2: Character code out of range on line 2",
       {"--encoding", "wide"}},
      {"Surrogate.txt",
       "object F: TForm\r\n  Caption = 'x'#55357\r\nend\r\n",
       "line 2: Unpaired surrogate in a UTF-8 string on line 2. UTF-8 cannot hold half of a "
       "surrogate pair: --encoding wide keeps it as it is.",
       {"--encoding", "utf8"}},
      {"Number.txt", "object F: TForm\r\n  Left = 1\r\n  Top =\r\n    1.2.3\r\nend\r\n",
       "line 4: '1.2.3' is not a valid floating point value"},
      // Bytes of a code page in a string are no name: no hint.
      {"Caption.txt", "object F: TForm\r\n  Caption = '\xE9t\xE9' + )\r\nend\r\n",
       "line 2: String expected on line 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(At(row.name), row.content);
    auto with_options = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin() + 1, row.options.begin(), row.options.end());
      return arguments;
    };
    const ProgramResult result = Run(with_options({"--batch", row.name}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind(row.name + ": conversie niet geslaagd (", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "vormflip: " + row.name + ": " + row.line + "\n");
    // The same line from the modes that write to standard output, for a
    // file and for standard input. (--to-text passes a file that does not
    // start as a form resource file through unchanged.)
    const bool text_form = row.name.ends_with(".txt");
    if (!text_form && !row.content.starts_with("\xFF\x0A")) continue;
    const std::string mode = text_form ? "--to-dfm" : "--to-text";
    EXPECT_EQ(Run(with_options({mode, row.name})).err,
              "vormflip: " + row.name + ": " + row.line + "\n");
    EXPECT_EQ(Run(with_options({mode, "-"}), WithInput(row.content)).err,
              "vormflip: -: " + row.line + "\n");
  }
}

// The damaged and later-version forms of the shared corpus get the hint that
// fits their damage.
TEST_F(CommandLineTest, CorpusDamageIsNamed) {
  if (!testing_support::HaveCorpus()) GTEST_SKIP() << "corpus not found";
  const std::map<std::string, std::vector<std::string>> kinds = {
      {"line ends were converted",
       {"damaged/marcosgregori__Gestwin-Delphi__Client_Complementos_GwInst_b_din.dfm",
        "damaged/marcosgregori__Gestwin-Delphi__Client_Complementos_GwInst_b_ins1.dfm",
        "damaged/marcosgregori__Gestwin-Delphi__Client_Utilidades_Formatear_main.dfm"}},
      {"byte-order mark (EF BB BF), which a classic text form does not have: convert it with "
       "--encoding utf8",
       {"text/JAM-Software__Virtual-TreeView__Tests_VTCellSelectionTests.VisibilityForm.dfm",
        "text/marcosgregori__Gestwin-Delphi__Client_Gdm00_a_usr.dfm"}},
      {"Character codes above 255 (Unicode) come from a later version of the development "
       "environment, which the classic encoding does not hold: convert it with --encoding utf8",
       {"text/delphidabbler__codesnip__Src_FrHiliterPrefs.dfm",
        "text/tu204f__delphi__sample_websocket_tmp_4_Unit4.dfm"}},
  };
  for (const auto& [words, files] : kinds) {
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      // Copied under the extension that picks the direction.
      const std::string name =
          fs::path(file).stem().string() + (file.starts_with("text/") ? ".txt" : ".dfm");
      fs::copy_file(testing_support::CorpusDir() / file, At(name));
      const ProgramResult result = Run({"--batch", name});
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(words), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(At(name + (file.starts_with("text/") ? ".dfm" : ".txt"))));
      // Where the hint names an encoding, that encoding converts the form.
      if (words.find("--encoding utf8") != std::string::npos) {
        EXPECT_EQ(Run({"--batch", "--encoding", "utf8", name}).status, 0);
      }
    }
  }
  // Binary forms of later versions (tags 17, 18 and 20) convert as they are.
  for (const std::string file : {"bravesoftdz__DelphiSave__alertas_abm_unManAlertas.dfm",
                                 "bravesoftdz__DelphiSave__dinerarias_unPrincipal.dfm"}) {
    SCOPED_TRACE(file);
    fs::copy_file(testing_support::CorpusDir() / "binary" / file, At(file));
    EXPECT_EQ(Run({"--batch", file}).status, 0);
    EXPECT_TRUE(fs::exists(At(file + ".txt")));
  }
  // The form whose TAB bytes were expanded fails where the damage stands,
  // with no hint.
  const std::string tabs =
      "coderserdar__DelphiComponents__Other_TurboPower_Visual_PlanIt_examples_Delphi_DataStore_"
      "Examples_FF2_ExFF2SimplePlannerU1.dfm";
  fs::copy_file(testing_support::CorpusDir() / "damaged" / tabs, At(tabs));
  EXPECT_EQ(Run({"--batch", tabs}).err, "vormflip: " + tabs + ": at byte 145: Invalid name\n");
}

#ifndef _WIN32
// A run that fails leaves an earlier output byte for byte and adds no file;
// a run killed in the middle of its conversion leaves nothing behind either.
// (A named pipe as the input holds the conversion in the middle: POSIX only.)
TEST_F(CommandLineTest, AnInterruptedConversionLeavesNoFile) {
  WriteFile(At("A.dfm.txt"), "the output of an earlier run");
  ASSERT_EQ(::mkfifo(At("A.dfm").c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder_.Path().c_str()) != 0) ::_exit(126);
    ::execl(kProgram.c_str(), kProgram.c_str(), "--batch", "A.dfm", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  // Half a form, then nothing: the conversion waits for the rest.
  const int fifo = ::open(At("A.dfm").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, kResource.data(), 200), 200);
  // Wait until the child holds its new output open (without a name, so
  // /proc shows it deleted).
  bool writing = false;
  for (int tries = 0; tries < 1000 && !writing; ++tries) {
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ignored)) {
      const std::string target = fs::read_symlink(entry.path(), ignored).string();
      if (target.rfind(folder_.Path().string() + "/", 0) == 0 &&
          target.find("(deleted)") != std::string::npos)
        writing = true;
    }
    if (!writing) ::usleep(10000);
  }
  EXPECT_TRUE(writing);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fifo);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testing_support::Listing(folder_.Path()),
            (std::vector<std::string>{"A.dfm", "A.dfm.txt"}));
  EXPECT_EQ(ReadFile(At("A.dfm.txt")), "the output of an earlier run");
}

// Without a display the desktop utility is not started: one line says so and
// points to the command-line mode. (Windows always has its windows.)
TEST_F(CommandLineTest, WithoutADisplay) {
  WriteFile(At("Main.dfm"), kResource);
  ProgramOptions no_display;
  no_display.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  const ProgramResult result = Run({"Main.dfm"}, no_display);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "vormflip: no display is available for the window (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set); \"vormflip --batch PATH...\" converts without a window\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(fs::exists(At("Main.dfm.txt")));

  // A display that is named but not there gets the same line, naming it,
  // rather than the toolkit's abort. An X display number with no server's
  // socket, and a Wayland socket name in an empty runtime folder.
  int free_display = 90;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free_display))) ++free_display;
  const std::string x_display = ":" + std::to_string(free_display);
  fs::create_directory(At("runtime"));
  const struct {
    std::vector<std::string> settings;
    std::string why;
  } kAbsent[] = {
      {{"DISPLAY=" + x_display}, "the display \"" + x_display + "\" cannot be opened"},
      {{"WAYLAND_DISPLAY=wayland-none"}, "the display \"wayland-none\" cannot be opened"},
      {{"DISPLAY=" + x_display, "WAYLAND_DISPLAY=" + At("runtime/wayland-none")},
       "neither the display \"" + x_display + "\" nor \"" + At("runtime/wayland-none") +
           "\" can be opened"},
      // The platform chosen for the toolkit is the one tried.
      {{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x_display, "WAYLAND_DISPLAY=wayland-none"},
       "the display \"" + x_display + "\" cannot be opened"},
      {{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-none"}, "DISPLAY is not set"},
  };
  for (const auto& absent : kAbsent) {
    ProgramOptions options = no_display;
    options.environment = absent.settings;
    options.environment.push_back("XDG_RUNTIME_DIR=" + At("runtime"));
    const ProgramResult named = Run({"Main.dfm"}, options);
    EXPECT_EQ(named.status, 2) << absent.why;
    EXPECT_EQ(named.err, "vormflip: no display is available for the window (" + absent.why +
                             "); \"vormflip --batch PATH...\" converts without a window\n");
    EXPECT_FALSE(fs::exists(At("Main.dfm.txt")));
  }

  // Any one of them is a display to try.
  for (const char* setting : {"DISPLAY=:99", "WAYLAND_DISPLAY=wayland-99"}) {
    ProgramOptions one = no_display;
    one.environment = {setting};
    // A program copied alone has no desktop utility beside it, so trying to
    // start it ends at once, and says so.
    const std::string alone = At("vormflip");
    if (!fs::exists(alone)) fs::copy_file(kProgram, alone);
    EXPECT_NE(testing_support::RunProgram(alone, {"Main.dfm"}, one)
                  .err.find("the desktop utility cannot be started"),
              std::string::npos)
        << setting;
  }
}
#endif

// Under a locale whose decimal separator is a comma, floats are still
// written and read with a point. (On Windows the program has the locale of
// the user, which is this test's: tests/win32.cmake runs it once more under
// Wine with LC_ALL set, which Wine takes for it.)
TEST_F(CommandLineTest, FloatsKeepThePointUnderACommaLocale) {
  const char* const kCommaLocale = "nl_NL.UTF-8";
#ifdef _WIN32
  const bool comma = vormflip::ReadSystemSettings().decimal_point == ',';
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
