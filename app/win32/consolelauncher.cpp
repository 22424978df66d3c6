#include "app/win32/consolelauncher.h"

#include <windows.h>

#include <string>

#include "app/win32/systemmessage.h"
#include "formfile/utf16.h"

namespace vormflip {
namespace {

// Reports a failure of the launcher itself on standard error: on a console
// as its own text, redirected in UTF-8, as vormflip.exe writes.
int Fail(const std::wstring& what) {
  const std::wstring text = L"vormflip: " + what + L"\r\n";
  DWORD written = 0;
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!::WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    const std::string bytes = formfile::Utf8FromWide(text);
    ::WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  return 2;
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
                        nullptr, &startup, &process)) {
    std::wstring reason = SystemMessage(::GetLastError());
    if (reason.ends_with(L'.')) reason.pop_back();
    return Fail(L"cannot start vormflip.exe beside it (" + reason + L")");
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace vormflip
