#include <unistd.h>

#include <cstdlib>

#include "app/platform/console.h"

namespace vormflip {

namespace {

void WriteAll(int fd, std::string_view text) {
  formfile::THandleStream stream(fd);
  stream.Write(text.data(), text.size());
}

}  // namespace

void AttachParentConsole() {}

void WriteOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void WriteError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

bool OutputTakesColours() {
  const char* no_color = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && (no_color == nullptr || *no_color == '\0');
}

formfile::FileHandle StandardInputHandle() { return STDIN_FILENO; }
formfile::FileHandle StandardOutputHandle() { return STDOUT_FILENO; }

}  // namespace vormflip
