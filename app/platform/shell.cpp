#include "app/platform/shell.h"

namespace vormflip {

namespace {

// What ends the folder part of a path: on Windows "\" and ":" as well as "/".
#ifdef _WIN32
constexpr std::string_view kFolderSeparators = "\\/:";
#else
constexpr std::string_view kFolderSeparators = "/";
#endif

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  command_line = command_line.substr(0, command_line.find('\0'));
  std::vector<std::string> pieces;
  std::size_t i = 0;
  const std::size_t end = command_line.size();
  for (;;) {
    for (;;) {
      while (i < end && IsSeparator(command_line[i])) ++i;
      if (i + 1 < end && command_line[i] == '"' && command_line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i == end) return pieces;
    std::string piece;
    bool quoted = false;
    for (; i < end && (quoted || !IsSeparator(command_line[i])); ++i) {
      if (command_line[i] == '"') {
        quoted = !quoted;
      } else {
        piece.push_back(command_line[i]);
      }
    }
    pieces.push_back(std::move(piece));
  }
}

std::string ApplicationTitle(std::string_view executable_path) {
  std::string_view name =
      executable_path.substr(executable_path.find_last_of(kFolderSeparators) + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

namespace {

// The length of the character that starts at `text[at]`: a whole UTF-8
// sequence, or one byte where none is.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t got = 1;
  while (got < length && at + got < text.size() &&
         (static_cast<unsigned char>(text[at + got]) & 0xC0) == 0x80)
    ++got;
  return got;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // The classic walk with one place to come back to: the last "*" and the
  // point of the name it was tried against.
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && UpperAscii(pattern[p]) == UpperAscii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      resume += CharacterLength(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace vormflip
