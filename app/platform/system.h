// What the operating system gives the program: the file system's existence
// test, the start-up show state, the arguments and where the program itself
// lies, and the settings of the user's locale. One implementation per
// platform.
//
// Paths and names are held as the system gives them: bytes on POSIX systems;
// UTF-8 on Windows, converted to and from the wide API where they meet it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "formfile/options.h"
#include "formfile/settings.h"

namespace vormflip {

// Whether the path may name an existing file that is not a directory: false
// when the system says that nothing is there, or a directory. A path that the
// system cannot look at (too long, a folder that may not be searched) may
// name one: opening it says what is wrong.
bool IsExistingFile(const std::string& path);

// What the file a path leads to (through any link) is, as text that every
// path to that file shares: its device and inode (on Windows its volume and
// file index); empty when the system shows no file there.
std::string FileIdentity(const std::string& path);

// The entry a path names, as text that every path to that entry shares,
// whether the entry is there yet or not: its folder's FileIdentity and its
// name (in capitals on Windows, where letter case tells no names apart);
// empty when the folder cannot be looked at. `folders` keeps each folder's
// identity, by its spelling, from one call to the next.
std::string EntryIdentity(const std::string& path,
                          std::unordered_map<std::string, std::string>& folders);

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
