// What Windows gives the program. Paths and the command line go through the
// wide API and are held as UTF-8.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "formfile/settings.h"
#include "formfile/utf16.h"

namespace vormflip {

bool IsExistingFile(const std::string& path) {
  const std::optional<std::wstring> name = formfile::WidePath(path);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
         error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
}

std::string FileIdentity(const std::string& path) {
  const std::optional<std::wstring> name = formfile::WidePath(path);
  if (!name) return {};
  // No access asked for, which no sharing keeps out; folders need the flag.
  const HANDLE file =
      ::CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!known) return {};
  return std::to_string(information.dwVolumeSerialNumber) + ":" +
         std::to_string((std::uint64_t{information.nFileIndexHigh} << 32) |
                        information.nFileIndexLow);
}

std::string EntryIdentity(const std::string& path,
                          std::unordered_map<std::string, std::string>& folders) {
  const std::size_t separator = path.find_last_of("\\/:");
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator + 1);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return {};
  std::optional<std::wstring> wide = formfile::WidePath(name);
  if (!wide) return {};
  ::CharUpperBuffW(wide->data(), static_cast<DWORD>(wide->size()));
  auto [entry, added] = folders.try_emplace(folder);
  if (added) entry->second = FileIdentity(folder);
  if (entry->second.empty()) return {};
  return entry->second + "/" + formfile::Utf8FromWide(*wide);
}

int StartupShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : kShowDefault;
}

std::vector<std::string> ProgramArguments(int, char**) {
  // The C library's argv follows other quoting rules (backslashes escape
  // quotes there) and, in a narrow main, the ANSI code page; the text of the
  // command line as the process got it is split here instead.
  std::vector<std::string> pieces = SplitCommandLine(formfile::Utf8FromWide(::GetCommandLineW()));
  if (!pieces.empty()) pieces.erase(pieces.begin());  // the program's name
  return pieces;
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return formfile::Utf8FromWide(path);
    }
    path.resize(path.size() * 2);  // cut short: a longer buffer
  }
}

namespace {

// The user's decimal separator as one byte of the ANSI code page; "." when it
// is not a single byte there.
char UserDecimalPoint() {
  wchar_t separator[8] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) != 2) return '.';
  char bytes[4] = {};
  BOOL lossy = FALSE;
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, separator, 1, bytes, sizeof bytes, nullptr, &lossy);
  return length == 1 && !lossy ? bytes[0] : '.';
}

// The lead bytes of the ANSI code page, when the system has double-byte
// character support.
formfile::LeadBytes AnsiLeadBytes() {
  formfile::LeadBytes table;
  CPINFO code_page{};
  if (::GetSystemMetrics(SM_DBCSENABLED) == 0 || !::GetCPInfo(CP_ACP, &code_page)) return table;
  // Pairs of first and last byte, ended by a pair of zeros.
  for (int i = 0; i + 1 < MAX_LEADBYTES && code_page.LeadByte[i] != 0; i += 2) {
    for (unsigned byte = code_page.LeadByte[i]; byte <= code_page.LeadByte[i + 1]; ++byte)
      table.set(byte);
  }
  return table;
}

}  // namespace

TSystemSettings ReadSystemSettings() {
  TSystemSettings settings;
  settings.decimal_point = UserDecimalPoint();
  settings.options.lead_bytes = AnsiLeadBytes();
  return settings;  // paths are UTF-8: no lead bytes for them
}

}  // namespace vormflip
