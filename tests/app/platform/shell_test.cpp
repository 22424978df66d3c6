// The rules of the original platform's shell: the splitting of a Windows
// command line and the application title; and what the system says at start.
#include "app/platform/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/system.h"

namespace vormflip {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitCommandLine, PiecesOfAWindowsCommandLine) {
  struct Row {
    std::string line;
    Pieces pieces;
  };
  const Row rows[] = {
      // Separators: every byte from 1 to 32, in runs, also before the first piece.
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a\001b\r\nc  ", {"prog", "a", "b", "c"}},
      {"", {}},
      {" \t ", {}},
      // Quoted stretches: spaces belong to the piece, the quotes do not.
      {"prog \"C:\\Program Files\\My Forms\\Main.dfm\"",
       {"prog", "C:\\Program Files\\My Forms\\Main.dfm"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},
      {"\"my prog.exe\" x", {"my prog.exe", "x"}},
      {"prog x\"\"", {"prog", "x"}},
      {"prog a\"\"b", {"prog", "ab"}},
      // A quote that is never closed takes the rest of the line.
      {"prog \"unclosed  to the  end", {"prog", "unclosed  to the  end"}},
      {"prog \"", {"prog", ""}},
      // A pair of quotes at the start of a piece is skipped, again and again.
      {"prog \"\" x", {"prog", "x"}},
      {"prog \"\"x", {"prog", "x"}},
      {"prog \"\"\"\"", {"prog"}},
      {"prog \"\"\"x y\"", {"prog", "x y"}},
      {"\"\" prog", {"prog"}},
      // A backslash is an ordinary byte: no escapes.
      {"prog a\\\"b c\" d", {"prog", "a\\b c", "d"}},
      {"prog C:\\dir\\ x", {"prog", "C:\\dir\\", "x"}},
      // Bytes above 127 are no separators; the text ends at a NUL.
      {"prog \xE9t\xE9\xA0x", {"prog", "\xE9t\xE9\xA0x"}},
      {std::string("prog a\0b", 8), {"prog", "a"}},
  };
  for (const Row& row : rows) EXPECT_EQ(SplitCommandLine(row.line), row.pieces) << row.line;
}

TEST(ApplicationTitle, FromTheExecutablesName) {
  struct Row {
    const char* path;
    const char* title;
  };
  const Row rows[] = {
      {"MYTOOL.EXE", "Mytool"},
      {"/opt/bin/MYTOOL.EXE", "Mytool"},
      {"/usr/bin/vormflip", "vormflip"},  // the first byte stays as it is
      {"Vormflip", "Vormflip"},
      {"./VormFlip.v2.bin", "Vormflip"},
      {"/home/u/.hidden", ""},
      {"", ""},
      {"/usr/bin/", ""},
      {"\xC9T\xC9.exe", "\xC9t\xC9"},  // only the letters A to Z change
#ifdef _WIN32
      {"C:\\Bin\\MYTOOL.EXE", "Mytool"},
      {"C:VORMFLIP.EXE", "Vormflip"},
      {"\\\\server\\share\\v.1\\vormflip.exe", "vormflip"},
#else
      {"/opt/My\\Tools/MYTOOL.EXE", "Mytool"},
      {"My\\TOOL", "My\\tool"},  // a backslash is part of a Linux name
#endif
  };
  for (const Row& row : rows) EXPECT_EQ(ApplicationTitle(row.path), row.title) << row.path;
}

#ifndef _WIN32
// Windows' wildcards, which the program expands itself there.
TEST(MatchesWildcard, AsTheCommandPromptMatches) {
  struct Row {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Row rows[] = {
      {"Main.dfm", "*.dfm", true},
      {"MAIN.DFM", "*.dfm", true},
      {"Main.dfm.txt", "*.dfm", false},
      {"Main.dfmx", "*.dfm", false},
      {".dfm", "*.dfm", true},
      {"Main.dfm", "M?in.*", true},
      {"Mn.dfm", "M?n.dfm", false},
      {"M\xC3\xA9n.dfm", "M?n.dfm", true},  // one character of two bytes
      {"Main.dfm", "*", true},
      {"", "*", true},
      {"Main.dfm", "*a*f*", true},
      {"Main.dfm", "*x*", false},
      {"\xC3\xA9t\xC3\xA9.dfm", "\xC3\xA9*", true},
      {"\xC3\x89t\xC3\xA9.dfm", "\xC3\xA9*", false},  // only a to z in either case
      {"abc", "abc?", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " ~ " + row.pattern);
    EXPECT_EQ(MatchesWildcard(row.name, row.pattern), row.matches);
  }
}

TEST(StartupShowState, ALinuxProcessIsStartedWithoutOne) {
  EXPECT_EQ(StartupShowState(), kShowDefault);
}
#endif

}  // namespace
}  // namespace vormflip
