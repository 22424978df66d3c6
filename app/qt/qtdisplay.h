// Whether the window system that Qt is about to connect to is there, asked
// before Qt is loaded: Qt ends the process, with advice to reinstall it, when
// its platform cannot open its display.
#pragma once

#include <string>

namespace vormflip {

// Empty when one of the displays named by DISPLAY (X) and WAYLAND_DISPLAY
// answers (only the one of the platform QT_QPA_PLATFORM chooses, when it
// chooses X or Wayland), or when QT_QPA_PLATFORM chooses another platform;
// else which displays were tried, as "the display ":99" cannot be opened".
std::string UnopenedDisplays();

}  // namespace vormflip
