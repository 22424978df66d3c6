// What the operating system gives the program: the file system's existence
// test, the start-up show state, where the program itself lies, and the
// settings of the user's locale. One implementation per platform.
#pragma once

#include <string>

namespace vormflip {

// Whether the path names an existing file that is not a directory.
bool IsExistingFile(const std::string& path);

// The show state asked for by the starter of the process (kShowDefault when
// none was given; a Linux process is always started without one).
int StartupShowState();

// The full path of the running program's executable; empty when the system
// cannot tell.
std::string ExecutablePath();

// Sets the library's DecimalPoint and LeadByteTable from the user's locale
// and code page, once at start-up.
void InitSettingsFromSystem();

}  // namespace vormflip
