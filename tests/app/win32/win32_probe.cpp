// Looks at the windows of another program the way a person would, for the
// checks of the Windows program under Wine; every command waits up to ten
// seconds for what it needs:
//   win32_probe window TITLE        the handle of the visible top-level window with that title
//   win32_probe box TITLE           the same for a message box
//   win32_probe visible TITLE       the handle, or nothing when there is none now
//   win32_probe geometry HWND       "LEFT,TOP WIDTHxHEIGHT": outer corner, client size
//   win32_probe client-origin HWND  "X,Y" of the client area's corner on the screen
//   win32_probe topmost HWND        1 in the topmost band, else 0
//   win32_probe enabled HWND        1 or 0
//   win32_probe log HWND            the text of the window's rich edit, a line each (UTF-8)
//   win32_probe text HWND           the texts of a window's static controls, a line each
//   win32_probe grab FILE [HWND]    the screen, or the window, as a PNG picture
//   win32_probe close HWND          asks the window to close, as its close box does
//   win32_probe press HWND          presses the OK button of a message box
//   win32_probe restore HWND        restores a minimised window, as its task-bar entry does
//   win32_probe start-minimised PROGRAM ARGUMENT...
//                                   starts a program asking for show state 7 (minimised, not
//                                   activated), as a shortcut set to "Minimised" does
//   win32_probe run COMMAND-LINE    starts the program the command line names first, with
//                                   the command line as it stands, as Explorer starts a verb
//   win32_probe shortcut FILE.lnk   a shortcut's target and its arguments, a line each
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formfile/utf16.h"

namespace {

std::wstring Wide(const char* text) {
  const std::optional<std::u16string> units = formfile::Utf16FromUtf8(text);
  return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The text of a control of another process, which only the control itself
// knows (GetWindowTextW gives another process's captions only).
std::wstring ControlText(HWND control) {
  std::wstring text(static_cast<std::size_t>(::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      ::SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

void Print(const std::wstring& text) {
  const std::string utf8 = formfile::Utf8FromWide(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

HWND Handle(const char* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
}

// The visible top-level window with exactly this title (of the message-box
// class when `box`), waiting for it when `wait`.
HWND Find(const std::wstring& title, bool box, bool wait) {
  struct Search {
    const std::wstring& title;
    bool box;
    HWND found;
  };
  for (int i = 0; i < 400; ++i) {
    Search search{title, box, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) {
          auto& s = *reinterpret_cast<Search*>(data);
          if (::IsWindowVisible(window) && TextOf(window) == s.title &&
              (ClassOf(window) == L"#32770") == s.box) {
            s.found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || !wait) return search.found;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return nullptr;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM data) {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// ---------------------------------------------------------------- PNG

std::uint32_t Crc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Big32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const char* type, const std::string& data) {
  const std::string body = type + data;
  return Big32(static_cast<std::uint32_t>(data.size())) + body + Big32(Crc(body));
}

// RGB rows as a PNG file, compressed with stored deflate blocks only.
std::string Png(int width, int height, const std::string& rows) {
  std::string deflate = "\x78\x01";
  for (std::size_t at = 0; at < rows.size() || at == 0;) {
    const std::size_t length = std::min<std::size_t>(rows.size() - at, 65535);
    const bool last = at + length >= rows.size();
    deflate += static_cast<char>(last ? 1 : 0);
    deflate += {static_cast<char>(length), static_cast<char>(length >> 8),
                static_cast<char>(~length), static_cast<char>(~length >> 8)};
    deflate += rows.substr(at, length);
    at += length;
    if (last) break;
  }
  std::uint32_t a = 1, b = 0;
  for (const char c : rows) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  deflate += Big32(b << 16 | a);
  const std::string header = Big32(static_cast<std::uint32_t>(width)) +
                             Big32(static_cast<std::uint32_t>(height)) +
                             std::string("\x08\x02\0\0\0", 5);
  return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", deflate) + Chunk("IEND", "");
}

// The screen, or the part a window covers, as a PNG file.
bool Grab(const char* file, HWND window) {
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (window != nullptr && !::GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left, height = area.bottom - area.top;
  const HDC screen = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  const bool copied = ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ::GdiFlush();
  std::string rows;
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height && copied; ++y) {
    rows += '\0';  // no filter
    const auto* row = static_cast<const unsigned char*>(pixels) + y * stride;
    for (int x = 0; x < width; ++x) {
      rows += static_cast<char>(row[x * 3 + 2]);  // BGR to RGB
      rows += static_cast<char>(row[x * 3 + 1]);
      rows += static_cast<char>(row[x * 3]);
    }
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (!copied) return false;
  std::ofstream out(file, std::ios::binary);
  const std::string png = Png(width, height, rows);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return out.good();
}

// A shortcut's target and arguments, read as Explorer reads them.
bool PrintShortcut(const char* file) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
  bool read = false;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
    IPersistFile* persisted = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted)))) {
      wchar_t target[MAX_PATH] = {};
      wchar_t arguments[INFOTIPSIZE] = {};
      read = SUCCEEDED(persisted->Load(Wide(file).c_str(), STGM_READ)) &&
             SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
             SUCCEEDED(link->GetArguments(arguments, INFOTIPSIZE));
      if (read) Print(std::wstring(target) + L"\n" + arguments + L"\n");
      persisted->Release();
    }
    link->Release();
  }
  ::CoUninitialize();
  return read;
}

int Usage() {
  std::fputs(
      "usage: win32_probe window|box|visible TITLE | geometry|client-origin|topmost|enabled|"
      "log|text|close|press|restore HWND | grab FILE [HWND] | "
      "start-minimised PROGRAM ARGUMENT... | run COMMAND-LINE | shortcut FILE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::_setmode(::_fileno(stdout), _O_BINARY);  // lines end in LF, as the shell reads them
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "window" || command == "box" || command == "visible") {
    const HWND found = Find(Wide(argv[2]), command == "box", command != "visible");
    if (found == nullptr) return command == "visible" ? 0 : 1;
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(found)));
    return 0;
  }
  if (command == "grab") return Grab(argv[2], argc > 3 ? Handle(argv[3]) : nullptr) ? 0 : 1;
  if (command == "start-minimised") {
    std::wstring command_line;
    for (int i = 2; i < argc; ++i) command_line += (i > 2 ? L" \"" : L"\"") + Wide(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(Wide(argv[2]).c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, nullptr, &startup, &process))
      return 1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
  }
  if (command == "run") {
    std::wstring command_line = Wide(argv[2]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
      return 1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
  }
  if (command == "shortcut") return PrintShortcut(argv[2]) ? 0 : 1;
  const HWND window = Handle(argv[2]);
  if (!::IsWindow(window)) return 1;
  if (command == "geometry") {
    RECT outer, client;
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &client);
    std::printf("%ld,%ld %ldx%ld\n", outer.left, outer.top, client.right, client.bottom);
  } else if (command == "client-origin") {
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("%ld,%ld\n", origin.x, origin.y);
  } else if (command == "topmost") {
    std::printf("%d\n", (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
  } else if (command == "enabled") {
    std::printf("%d\n", ::IsWindowEnabled(window) != FALSE);
  } else if (command == "log") {
    for (HWND child : Children(window)) {
      if (_wcsicmp(ClassOf(child).c_str(), L"RICHEDIT50W") != 0) continue;
      std::wstring text;
      for (const wchar_t c : ControlText(child)) {
        if (c != L'\n') text += c == L'\r' ? L'\n' : c;  // a line break is CR LF or CR
      }
      Print(text);
    }
  } else if (command == "text") {
    for (HWND child : Children(window)) {
      if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && !ControlText(child).empty())
        Print(ControlText(child) + L"\n");
    }
  } else if (command == "close") {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (command == "press") {
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else if (command == "restore") {
    ::PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else {
    return Usage();
  }
  return 0;
}
