/*
 * Finds out whether an X or Wayland server can be reached, using only xcb and plain sockets so
 * that nothing of Qt is needed. UnopenedDisplays narrows the candidates by QT_QPA_PLATFORM, then
 * tries X before Wayland and stops at the first that answers. Names that fail are gathered, and
 * their number decides the wording of the message.
 */
#include "app/qt/qtdisplay.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vormflip {

namespace {

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so callers get either null or at least one
  // character; WaylandDisplayAnswers relies on that for front().
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool XDisplayAnswers(const char* name) {
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  // xcb_connect returns an object even when it fails, so it is released on both outcomes.
  xcb_disconnect(connection);
  return answers;
}

// A Wayland display is a socket: the name itself when it is a path, else the
// name in the user's runtime folder.
bool WaylandDisplayAnswers(const char* name) {
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = Setting("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for the closing zero, which comes from the zeroed address as memcpy
  // brings none.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool answers =
      ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return answers;
}

}  // namespace

std::string UnopenedDisplays() {
  // A platform chosen by name: X and Wayland are tried alone, any other is
  // Qt's to open.
  const std::string platform = Setting("QT_QPA_PLATFORM") ? Setting("QT_QPA_PLATFORM") : "";
  const bool x_platform = platform.empty() || platform.starts_with("xcb");
  const bool wayland_platform = platform.empty() || platform.starts_with("wayland");
  if (!x_platform && !wayland_platform) return {};
  std::vector<std::string> tried;
  const char* x = x_platform ? Setting("DISPLAY") : nullptr;
  if (x != nullptr) {
    if (XDisplayAnswers(x)) return {};
    tried.emplace_back(x);
  }
  if (const char* wayland = wayland_platform ? Setting("WAYLAND_DISPLAY") : nullptr) {
    if (WaylandDisplayAnswers(wayland)) return {};
    tried.emplace_back(wayland);
  }
  if (tried.empty()) {
    if (x_platform && wayland_platform) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return x_platform ? "DISPLAY is not set" : "WAYLAND_DISPLAY is not set";
  }
  if (tried.size() == 1) return "the display \"" + tried[0] + "\" cannot be opened";
  // X is tried first, so tried[0] is its name.
  return "neither the display \"" + tried[0] + "\" nor \"" + tried[1] + "\" can be opened";
}

}  // namespace vormflip
