#include "app/win32/consolelauncher.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace vormflip {
namespace {

// Reports a failure of the launcher itself on standard error: on a console
// as its own text, redirected in UTF-8, as vormflip.exe writes.
int Fail(const std::wstring& what) {
  const std::wstring text = L"vormflip: " + what + L"\r\n";
  DWORD written = 0;
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!::WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          length, nullptr, nullptr);
    ::WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  return 2;
}

// The system's words for the last error of this thread, or its number.
std::wstring LastErrorText() {
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length != 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  return words.empty() ? L"error " + std::to_wstring(code) : words;
}

}  // namespace

int RunConsoleLauncher() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return Fail(L"cannot tell where it lies");
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  const std::size_t dot = program.find_last_of(L".\\/");
  if (dot == std::wstring::npos || program[dot] != L'.') return Fail(L"has no .com name");
  program.replace(dot, std::wstring::npos, L".exe");

  // Ctrl+C goes to both programs on the console; the windowed one ends on it
  // and this one then ends with its status.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  // The command line as it came, program name and all: vormflip.exe splits it
  // by its own rules and skips the first piece.
  std::wstring command_line = ::GetCommandLineW();
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process))
    return Fail(L"cannot start vormflip.exe beside it (" + LastErrorText() + L")");
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace vormflip
