// Text for people at the wide Windows API: the program's UTF-8 text as
// UTF-16. Paths are converted exactly by formfile::WidePath; this is for text
// that is only shown, which may also hold bytes of the ANSI code page (the
// strings of a form, a number's text in a message).
#pragma once

#include <string>
#include <string_view>

namespace vormflip {

// UTF-8 text as wide text; text that is not UTF-8 is taken as bytes of the
// ANSI code page.
std::wstring WideText(std::string_view text);

}  // namespace vormflip
