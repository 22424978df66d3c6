#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/platform/console.h"

namespace vormflip {

namespace {

bool WriteAll(int fd, std::string_view text) {
  formfile::THandleStream stream(fd);
  return stream.Write(text.data(), text.size()) == text.size();
}

}  // namespace

void AttachParentConsole() {}

void HoldClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Open the other way round: reading standard input or writing the other
    // two fails, as it would have on the closed stream. The lowest free
    // number is this one, as the ones below it are open.
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held != fd && held >= 0) ::close(held);
  }
}

bool WriteOutput(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }
bool WriteError(std::string_view text) { return WriteAll(STDERR_FILENO, text); }

bool OutputTakesColours() {
  const char* no_color = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && (no_color == nullptr || *no_color == '\0');
}

bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

formfile::FileHandle StandardInputHandle() { return STDIN_FILENO; }
formfile::FileHandle StandardOutputHandle() { return STDOUT_FILENO; }

}  // namespace vormflip
