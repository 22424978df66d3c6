/*
 * Ends a message with a full stop; unsigned, so bytes from 0x80 count.
 */
#include "app/core/errorbox.h"

namespace vormflip {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

}  // namespace vormflip
