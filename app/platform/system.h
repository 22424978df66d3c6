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

#include "formfile/settings.h"

namespace vormflip {

// Whether the path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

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

// Sets the library's DecimalPoint and LeadByteTable from the user's locale
// and code page, once at start-up.
void InitSettingsFromSystem();

// The lead bytes of the encoding that paths are held in, which the extension
// search steps over: those of LeadByteTable where paths are bytes in the
// locale's code page; none on Windows, where paths are UTF-8, in which no
// byte of a character is ever a ".", "\" or ":".
const formfile::LeadBytes& PathLeadBytes();

}  // namespace vormflip
