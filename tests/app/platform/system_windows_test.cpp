// What Windows gives the program: the show state the starter asked for, the
// arguments from the command line and the title from the program's file name,
// as child processes of this test program see them; and the settings of the
// user's locale and the ANSI code page, which this program checks itself
// when started as
//   system_windows_test --expect-settings DECIMAL_POINT [LEAD_BYTE_RANGES...]
// under a given locale (tests/win32.cmake: Wine takes the user's locale of a
// program from LC_ALL in the environment the host system starts it with).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/platform/system.h"
#include "formfile/settings.h"
#include "formfile/utf16.h"
#include "run_program.h"

namespace {

// The ranges of a lead-byte table, as " 81-9F E0-FC".
std::string Ranges(const formfile::LeadBytes& table) {
  std::string ranges;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!table.test(byte) || (byte > 0 && table.test(byte - 1))) continue;
    unsigned last = byte;
    while (last + 1 < 256 && table.test(last + 1)) ++last;
    char range[16];
    std::snprintf(range, sizeof range, " %02X-%02X", byte, last);
    ranges += range;
  }
  return ranges;
}

// What the system gave this process, a line each.
std::string Report() {
  const vormflip::TSystemSettings settings = vormflip::ReadSystemSettings();
  std::string report = std::string("decimal: ") + settings.decimal_point + "\n";
  report += "leadbytes:" + Ranges(settings.options.lead_bytes) + "\n";
  // Paths are UTF-8, whatever the ANSI code page.
  report += "pathleadbytes:" + Ranges(settings.path_lead_bytes) + "\n";
  report += "show: " + std::to_string(vormflip::StartupShowState()) + "\n";
  for (const std::string& argument : vormflip::ProgramArguments(0, nullptr))
    report += "arg: " + argument + "\n";
  report += "title: " + vormflip::ApplicationTitle(vormflip::ExecutablePath()) + "\n";
  return report;
}

void Print(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// This program again, started with `arguments` after its name on the command
// line exactly as given and, when `show` is not negative, that show state;
// its report.
std::string ChildReport(const std::wstring& arguments, int show = -1) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command_line = L"\"" + std::wstring(self) + L"\" --report-settings " + arguments;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr;
  ::CreatePipe(&out_read, &out_write, &inheritable, 0);
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  if (show >= 0) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
  }
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(out_write);
  std::string report;
  if (started) {
    testing_support::run_program_detail::Drain(out_read, report);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  ::CloseHandle(out_read);
  return report;
}

// The values of the lines of a report with this key ("decimal: ," gives ","),
// in order.
std::vector<std::string> Values(const std::string& report, const std::string& key) {
  std::vector<std::string> values;
  const std::string start = key + ":";
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = std::min(report.find('\n', at), report.size());
    const std::string line = report.substr(at, end - at);
    if (line.rfind(start, 0) == 0) {
      const std::string value = line.substr(start.size());
      values.push_back(value.empty() ? value : value.substr(1));
    }
    at = end + 1;
  }
  return values;
}

std::string Value(const std::string& report, const std::string& key) {
  const std::vector<std::string> values = Values(report, key);
  return values.size() == 1 ? values.front() : "(not once in the report)";
}

TEST(SystemSettings, TheShowStateTheStarterAskedFor) {
  EXPECT_EQ(Value(ChildReport(L""), "show"), "10");  // none asked: the default
  EXPECT_EQ(Value(ChildReport(L"", SW_SHOWMINNOACTIVE), "show"), "7");
  EXPECT_EQ(Value(ChildReport(L"", SW_SHOWMAXIMIZED), "show"), "3");
}

// The command line as the process got it, split by the program's own rules
// (no backslash escapes), every name as UTF-8; the title from the file name.
TEST(SystemSettings, ArgumentsFromTheCommandLineAndTheTitle) {
  const std::string report =
      ChildReport(L"a\"b c\"d \"C:\\My Forms\\\" \u00E9t\u00E9.dfm \U0001F4C4 \"\" x\\\"y z\"");
  const std::vector<std::string> arguments = Values(report, "arg");
  EXPECT_EQ(arguments,
            (std::vector<std::string>{"--report-settings", "ab cd", "C:\\My Forms\\",
                                      "\xC3\xA9t\xC3\xA9.dfm", "\xF0\x9F\x93\x84", "x\\y z"}))
      << report;
  EXPECT_EQ(Value(report, "title"), "system_windows_test");  // the first letter as it is
}

// --expect-settings: the decimal point and the lead-byte ranges ("81-9F") this
// process got, against those expected; the exit status says whether they are.
int ExpectSettings(int count, char** expected) {
  const std::string report = Report();
  std::string lead_bytes;
  for (int i = 1; i < count; ++i) lead_bytes += std::string(i > 1 ? " " : "") + expected[i];
  const bool as_expected = Value(report, "decimal") == expected[0] &&
                           Value(report, "leadbytes") == lead_bytes &&
                           Value(report, "pathleadbytes").empty();
  Print(report + (as_expected ? "as expected\n" : "NOT as expected\n"));
  return as_expected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--report-settings") == 0) {
    Print(Report());
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--expect-settings") == 0)
    return ExpectSettings(argc - 2, argv + 2);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
