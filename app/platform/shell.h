// The rules of the original platform's shell that the program applies
// itself: the splitting of a Windows command line, the application title, and
// the start-up show states. Plain functions of their text, on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vormflip {

// Splits a Windows command line into its pieces, the executable's name first.
// Runs of the bytes 1 to 32 separate pieces; a pair of double quotes at the
// start of a piece is skipped; a double quote opens a stretch, up to the next
// double quote or the end, in which those bytes belong to the piece; the
// quotes themselves are dropped and a backslash is an ordinary byte. The text
// ends at its first NUL byte, as the command line of a process does.
//   prog a"b c"d "x y"  ->  {"prog", "ab cd", "x y"}
// On Linux the arguments arrive already split by the exec call; this is the
// rule a Windows build applies to the text of its command line.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The application title from the executable's path: its file name without
// the directory (after the last "/", and on Windows also "\" or ":"), cut
// before its first ".", with every ASCII letter after the first byte in lower
// case (C:\Bin\MYTOOL.EXE -> Mytool, /usr/bin/Vormflip -> Vormflip). Bytes
// outside A to Z are kept, so a name in a multi-byte encoding stays intact.
std::string ApplicationTitle(std::string_view executable_path);

// Whether a file name matches a pattern of Windows' command prompt: "*"
// stands for any run of characters, "?" for any one character (a UTF-8
// sequence counts as one), the letters a to z match either case, and every
// other character only itself.
//   Main.DFM matches *.dfm and M?in.*; Main.dfm.txt does not match *.dfm
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The show states the starter of a process can ask for.
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowMinNoActive = 7;
inline constexpr int kShowDefault = 10;

}  // namespace vormflip
