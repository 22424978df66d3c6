// RunProgram on Windows: the program started with CreateProcessW on pipes,
// its command line quoted as the program splits it (a piece with blanks in
// double quotes; no argument can hold a double quote there, nor can any file
// name).
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "formfile/utf16.h"

namespace testing_support {

namespace run_program_detail {

inline std::wstring Wide(const std::string& text) {
  return formfile::WidePath(text).value();  // the tests give UTF-8
}

// The environment of this process without the names in `unset` and with the
// settings added (NAME=VALUE, which replace any of the same name), as
// CreateProcessW takes it.
inline std::wstring EnvironmentBlock(const std::vector<std::string>& settings,
                                     const std::vector<std::string>& unset = {}) {
  std::vector<std::wstring> entries;
  wchar_t* current = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1)
    entries.emplace_back(entry);
  ::FreeEnvironmentStringsW(current);
  const auto remove = [&](const std::wstring& name) {  // NAME=
    std::erase_if(entries, [&](const std::wstring& e) {
      return _wcsnicmp(e.c_str(), name.c_str(), name.size()) == 0;
    });
  };
  for (const std::string& name : unset) remove(Wide(name) + L"=");
  for (const std::string& setting : settings) {
    const std::wstring wide = Wide(setting);
    remove(wide.substr(0, wide.find(L'=') + 1));
    entries.push_back(wide);
  }
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

// Reads a pipe to its end.
inline void Drain(HANDLE pipe, std::string& sink) {
  char block[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) sink.append(block, got);
}

}  // namespace run_program_detail

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {}) {
  using namespace run_program_detail;
  if (options.terminal) throw std::logic_error("no terminal for a program on Windows");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&in_read, &in_write, &inheritable, 0) ||
      !::CreatePipe(&out_read, &out_write, &inheritable, 0) ||
      !::CreatePipe(&err_read, &err_write, &inheritable, 0))
    std::abort();
  for (HANDLE ours : {in_write, out_read, err_read})
    ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  // A piece is quoted only where it must be, so that cmd, which reads its
  // own command line, takes "/c" as a switch.
  const auto piece = [](const std::string& text) {
    const std::wstring wide = Wide(text);
    if (!wide.empty() && wide.find_first_of(L" \t") == std::wstring::npos) return wide;
    return L"\"" + wide + L"\"";
  };
  std::wstring command_line = L"\"" + Wide(program) + L"\"";
  for (const std::string& arg : args) command_line += L" " + piece(arg);
  std::wstring environment = EnvironmentBlock(options.environment, options.unset);
  const std::wstring folder = options.folder.empty() ? std::wstring() : Wide(options.folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(Wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);

  ProgramResult result;
  if (!started) {
    for (HANDLE ours : {in_write, out_read, err_read}) ::CloseHandle(ours);
    result.status = 127;
    return result;
  }
  std::thread out_reader(Drain, out_read, std::ref(result.out));
  std::thread err_reader(Drain, err_read, std::ref(result.err));
  DWORD written = 0;
  if (!options.input.empty())
    ::WriteFile(in_write, options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                nullptr);
  ::CloseHandle(in_write);
  out_reader.join();
  err_reader.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  result.status = static_cast<int>(status);
  for (HANDLE handle : {process.hProcess, process.hThread, out_read, err_read})
    ::CloseHandle(handle);
  return result;
}

}  // namespace testing_support
