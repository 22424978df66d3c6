// The standard streams on Windows. The program is a windowed one, so that it
// opens no console window of its own when started from Explorer; started from
// a console without redirection, it writes to the console of its parent.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/platform/console.h"
#include "app/platform/widetext.h"

namespace vormflip {

namespace {

bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return IsValid(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

// A console stream of this process's console as a standard stream.
void SetConsoleStream(DWORD which, const wchar_t* device) {
  const HANDLE handle =
      ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (IsValid(handle)) ::SetStdHandle(which, handle);  // kept for the rest of the process
}

bool Write(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  if (!IsValid(handle)) return true;  // started without the stream: nowhere to write
  if (IsConsole(handle)) {
    const std::wstring wide = WideText(text);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
      if (!::WriteConsoleW(handle, wide.data() + done, piece, &written, nullptr) || written == 0)
        return false;
      done += written;
    }
    return true;
  }
  formfile::THandleStream stream(handle);
  return stream.Write(text.data(), text.size()) == text.size();
}

}  // namespace

void AttachParentConsole() {
  const bool has_input = IsValid(::GetStdHandle(STD_INPUT_HANDLE));
  const bool has_output = IsValid(::GetStdHandle(STD_OUTPUT_HANDLE));
  const bool has_error = IsValid(::GetStdHandle(STD_ERROR_HANDLE));
  if (has_input && has_output && has_error) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // no console to join
  if (!has_input) SetConsoleStream(STD_INPUT_HANDLE, L"CONIN$");
  if (!has_output) SetConsoleStream(STD_OUTPUT_HANDLE, L"CONOUT$");
  if (!has_error) SetConsoleStream(STD_ERROR_HANDLE, L"CONOUT$");
}

void HoldClosedStandardStreams() {}

bool WriteOutput(std::string_view text) { return Write(STD_OUTPUT_HANDLE, text); }
bool WriteError(std::string_view text) { return Write(STD_ERROR_HANDLE, text); }

bool OutputTakesColours() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return IsValid(output) && ::GetConsoleMode(output, &mode) &&
         ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool ErrorIsTerminal() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return IsValid(error) && ::GetConsoleMode(error, &mode);
}

formfile::FileHandle StandardInputHandle() { return ::GetStdHandle(STD_INPUT_HANDLE); }
formfile::FileHandle StandardOutputHandle() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

}  // namespace vormflip
