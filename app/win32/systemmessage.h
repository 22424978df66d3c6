// The system's own words for an error code of the Win32 API, for messages
// that say why a call failed.
#pragma once

#include <windows.h>

#include <string>

namespace vormflip {

// The system's message for `code` without the line end it comes with, or
// "error N" when the system has none.
std::wstring SystemMessage(DWORD code);

}  // namespace vormflip
