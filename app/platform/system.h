// What the operating system gives the program: the file system's existence
// test, the start-up show state, the arguments and where the program itself
// lies, and the settings of the user's locale. One implementation per
// platform.
//
// Paths and names are held as the system gives them: bytes on POSIX systems;
// UTF-8 on Windows, converted to and from the wide API where they meet it.
#pragma once

#include <string>
#include <vector>

#include "formfile/options.h"
#include "formfile/settings.h"

namespace vormflip {

// Whether the path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

// Whether the path names a regular file: one that can be read again from the
// start, unlike a pipe or a device, which could make a reader wait for ever.
bool IsRegularFile(const std::string& path);

// The show state asked for by the starter of the process (kShowDefault when
// none was given; a Linux process is always started without one).
int StartupShowState();

// The arguments after the program's name: on Windows the process's command
// line (GetCommandLineW) split by SplitCommandLine; elsewhere `argv` as the
// exec call split it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The full path of the running program's executable; empty when the system
// cannot tell.
std::string ExecutablePath();

// What the user's locale and code page say, read once at start-up and handed
// from there to whatever needs it.
struct TSystemSettings {
  // The user's decimal separator. The text form has "." all the same.
  char decimal_point = '.';
  // For the conversions: the lead bytes of the code page of the forms' strings.
  formfile::TConvertOptions options;
  // The lead bytes of the encoding that paths are held in, which the
  // extension search steps over: the locale's where paths are bytes in its
  // code page; none on Windows, where paths are UTF-8, in which no byte of a
  // character is ever a ".", "\" or ":".
  formfile::LeadBytes path_lead_bytes;
};

// Reads the settings from the system: on POSIX systems it first takes the
// user's locale for the process's C locale (setlocale(LC_ALL, "")). Called
// once, at start-up, before any other thread runs.
TSystemSettings ReadSystemSettings();

}  // namespace vormflip
