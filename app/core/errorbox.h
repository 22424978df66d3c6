// The text of the error box, where every error ends up that escapes one of
// the program's event handlers.
#pragma once

#include <string>
#include <string_view>

namespace vormflip {

// The error's message with "." appended when it is not empty and its last
// byte is above "." (0x2E): a message that ends in a letter or digit gains a
// full stop; one that ends in ".", ")" or a space does not.
std::string ErrorBoxText(std::string_view message);

}  // namespace vormflip
