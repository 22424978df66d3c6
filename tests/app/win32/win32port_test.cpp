// The Win32 port with its real windows, in this process under Wine on a
// virtual X server (scripts/test-windows): the stored settings as the system
// windows show them, the log's coloured insertion at the caret, the keyboard
// of the buttons, drops, the error box with its rules, and the stay-on-top
// rules as the system tells the application's activation. Skipped where no
// window can be made.
#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>
#include <richedit.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/application.h"
#include "app/core/mainform.h"
#include "app/core/storedform.h"
#include "app/core/ureport.h"
#include "app/win32/win32controls.h"
#include "app/win32/win32toolkit.h"
#include "app/win32/win32window.h"
#include "formfile/utf16.h"
#include "temp_folder.h"
#include "window_forms.h"

// Rectangles compared and printed by their four sides.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

namespace vormflip {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kResource = testing_support::MainWindowResource();

HWND Of(TWindow& window) { return dynamic_cast<TWin32Window&>(window).Handle(); }
template <class Control>
HWND Of(Control* control) {
  return dynamic_cast<TWin32Control&>(*control).Handle();
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool Topmost(HWND window) { return (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
LONG Style(HWND window) { return ::GetWindowLongW(window, GWL_STYLE); }

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}
RECT ClientRect(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return rect;
}
// A control's place in its window's client area.
RECT PlaceOf(HWND control) {
  RECT rect = WindowRect(control);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Lets the toolkit's message loop handle what is queued, then return.
void RunQueued(TWin32Toolkit& toolkit) {
  ::PostQuitMessage(0);
  toolkit.Run();
}

// Runs the message loop until `done` says so, or at most ten seconds.
template <class Condition>
void RunUntil(TWin32Toolkit& toolkit, Condition done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    RunQueued(toolkit);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs the message loop until what the window system had to say about
// windows just shown (focus, activation) has arrived: until nothing more
// comes for a fifth of a second, or at most five seconds.
void Settle(TWin32Toolkit& toolkit) {
  for (int i = 0, quiet = 0; i < 100 && quiet < 4; ++i) {
    quiet = ::GetQueueStatus(QS_ALLINPUT) == 0 ? quiet + 1 : 0;
    RunQueued(toolkit);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Tells the application's windows that it became active or inactive, as the
// system does when the user goes to another application and back.
void TellActivation(TWin32Toolkit& toolkit, const std::vector<HWND>& windows, bool active) {
  for (HWND window : windows) ::PostMessageW(window, WM_ACTIVATEAPP, active, 0);
  RunQueued(toolkit);
}

// The text of the log as the control holds it, CR for each line break.
std::wstring EditorText(HWND editor) {
  GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
  std::wstring text(static_cast<std::size_t>(::SendMessageW(editor, EM_GETTEXTLENGTHEX,
                                                            reinterpret_cast<WPARAM>(&length), 0)) +
                        1,
                    L'\0');
  GETTEXTEX get{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                nullptr};
  text.resize(
      static_cast<std::size_t>(::SendMessageW(editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                              reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// The colours of the log's text as runs: "d" the automatic colour, "g" green,
// "r" red, each with its text.
std::vector<std::pair<char, std::wstring>> ColourRuns(HWND editor) {
  const std::wstring text = EditorText(editor);
  std::vector<std::pair<char, std::wstring>> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    ::SendMessageW(editor, EM_SETSEL, i, static_cast<LPARAM>(i + 1));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    ::SendMessageW(editor, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    char colour = '?';
    if ((format.dwEffects & CFE_AUTOCOLOR) != 0) {
      colour = 'd';
    } else if (format.crTextColor == RGB(0, 128, 0)) {
      colour = 'g';
    } else if (format.crTextColor == RGB(255, 0, 0)) {
      colour = 'r';
    }
    if (runs.empty() || runs.back().first != colour) runs.push_back({colour, L""});
    runs.back().second.push_back(text[i]);
  }
  return runs;
}

// The first top-level window of this process with this class and caption,
// once it is there (up to ten seconds).
HWND AwaitWindow(const wchar_t* window_class, const std::wstring& caption) {
  for (int i = 0; i < 1000; ++i) {
    if (HWND found = ::FindWindowW(window_class, caption.c_str())) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

class Win32PortTest : public testing::Test {
 protected:
  void SetUp() override {
    // A window the system cannot make means no window system to test on.
    const HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                         nullptr, nullptr);
    if (probe == nullptr)
      GTEST_SKIP() << "no window system (scripts/test-windows runs these on Xvfb)";
    ::DestroyWindow(probe);
    toolkit_ = std::make_unique<TWin32Toolkit>();
    application_ = std::make_unique<TApplication>(*toolkit_, "Vormflip");
  }
  void TearDown() override {
    report_.reset();
    form_.reset();
    application_.reset();
    toolkit_.reset();
  }

  TForm1& Make(std::vector<std::string> arguments = {}) {
    form_ = std::make_unique<TForm1>(*application_, std::move(arguments), TSystemSettings{});
    report_ = std::make_unique<TReportForm>(*application_);
    return *form_;
  }
  HWND Main() { return Of(form_->Window()); }
  HWND Log() { return Of(report_->Window()); }
  HWND Editor() { return Of(report_->Editor); }

  TempFolder folder_;
  std::unique_ptr<TWin32Toolkit> toolkit_;
  std::unique_ptr<TApplication> application_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TReportForm> report_;
};

TEST_F(Win32PortTest, TheMainWindowAsTheStoredSettingsMakeIt) {
  TForm1& form = Make();
  const HWND main = Main();
  EXPECT_EQ(TextOf(main), L"Vormflip");
  EXPECT_EQ(WindowRect(main).left, 15);  // FormCreate's place, not the stored one
  EXPECT_EQ(WindowRect(main).top, 15);
  EXPECT_EQ(ClientRect(main), (RECT{0, 0, 179, 110}));
  EXPECT_TRUE(Topmost(main));
  EXPECT_TRUE(Style(main) & WS_SYSMENU);
  EXPECT_FALSE(Style(main) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(::IsWindowVisible(main));
  EXPECT_FALSE(::GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  TLabel* const labels[] = {form.Label1, form.Label2, form.Label3, form.Label4};
  const int tops[] = {8, 32, 56, 80};
  for (int i = 0; i < 4; ++i) {
    const HWND label = Of(labels[i]);
    SCOPED_TRACE(i);
    EXPECT_EQ(PlaceOf(label), (RECT{56, tops[i], 56 + 32, tops[i] + 13}));
    EXPECT_EQ(Style(label) & SS_TYPEMASK, SS_CENTER);
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // Red text on the window's colour, the info-tip colour.
    const HDC context = ::CreateCompatibleDC(nullptr);
    const LRESULT brush = ::SendMessageW(main, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                                         reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(::GetTextColor(context), RGB(255, 0, 0));
    EXPECT_EQ(::GetBkColor(context), ::GetSysColor(COLOR_INFOBK));
    LOGBRUSH background{};
    ::GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof background, &background);
    EXPECT_EQ(background.lbColor, ::GetSysColor(COLOR_INFOBK));
    ::DeleteDC(context);
  }

  form.Window().Show();
  EXPECT_TRUE(::IsWindowVisible(main));
  EXPECT_TRUE(::GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(PlaceOf(Of(labels[i])), (RECT{2, tops[i], 177, tops[i] + 13}));
  EXPECT_EQ(TextOf(Of(form.Label1)), L"Pleur en sleur hier");
  EXPECT_EQ(TextOf(Of(form.Label4)), L"DFM naar TXT en vice versa");
}

TEST_F(Win32PortTest, TheLogWindowAsTheStoredSettingsMakeIt) {
  Make();
  const HWND log = Log();
  EXPECT_EQ(TextOf(log), L"Resultaten");
  EXPECT_EQ(WindowRect(log).left, 272);
  EXPECT_EQ(WindowRect(log).top, 108);
  EXPECT_EQ(ClientRect(log), (RECT{0, 0, 716, 433}));
  EXPECT_TRUE(Topmost(log));
  // A place in the topmost band of its own: no owner to share it with.
  EXPECT_EQ(::GetWindow(log, GW_OWNER), nullptr);

  const HWND editor = Editor();
  wchar_t editor_class[32] = {};
  ::GetClassNameW(editor, editor_class, 32);
  EXPECT_EQ(_wcsicmp(editor_class, L"RICHEDIT50W"), 0) << editor_class;
  EXPECT_EQ(PlaceOf(editor), (RECT{0, 0, 716, 393}));
  EXPECT_TRUE(Style(editor) & ES_READONLY);
  const HWND clear = Of(report_->ClearBtn);
  const HWND close = Of(report_->CloseBtn);
  EXPECT_EQ(TextOf(clear), L"Resultaten wissen");
  EXPECT_EQ(TextOf(close), L"Resultaten &sluiten");
  EXPECT_EQ(PlaceOf(clear), (RECT{8, 400, 129, 425}));
  EXPECT_EQ(PlaceOf(close), (RECT{592, 400, 713, 425}));
  // Tab goes editor, ClearBtn, CloseBtn; CloseBtn has the focus first.
  EXPECT_EQ(::GetNextDlgTabItem(log, editor, FALSE), clear);
  EXPECT_EQ(::GetNextDlgTabItem(log, clear, FALSE), close);
  report_->Window().Show();
  RunQueued(*toolkit_);
  EXPECT_EQ(::GetFocus(), close);
}

TEST_F(Win32PortTest, LinesGoInAtTheCaretInTheirColours) {
  Make();
  report_->ReportResult("C:\\F\\Main.dfm", true, "");
  report_->ReportResult("C:\\F\\Main.bak", false, "Bestand is geen Delphi From");
  EXPECT_TRUE(::IsWindowVisible(Log()));
  const std::vector<std::pair<char, std::wstring>> expected = {
      {'d', L"C:\\F\\Main.dfm: "},
      {'g', L"conversie geslaagd.\r"},
      {'d', L"C:\\F\\Main.bak: conversie "},
      {'r', L"niet"},
      {'d', L" geslaagd ("},
      {'r', L"Bestand is geen Delphi From"},
      {'d', L").\r"},
  };
  EXPECT_EQ(ColourRuns(Editor()), expected);

  // The user puts the caret at the start of the second line: the next line
  // goes in there, and the one after it behind that one.
  const LRESULT second_line = ::SendMessageW(Editor(), EM_LINEINDEX, 1, 0);
  ::SendMessageW(Editor(), EM_SETSEL, static_cast<WPARAM>(second_line), second_line);
  report_->ReportResult("x.dfm", true, "");
  report_->ReportResult("\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x84.dfm", true, "");
  EXPECT_EQ(EditorText(Editor()),
            L"C:\\F\\Main.dfm: conversie geslaagd.\rx.dfm: conversie geslaagd.\r"
            L"\u00E9t\u00E9 \U0001F4C4.dfm: conversie geslaagd.\r"
            L"C:\\F\\Main.bak: conversie niet geslaagd (Bestand is geen Delphi From).\r");

  report_->ClearBtnClick();
  EXPECT_EQ(EditorText(Editor()), L"");
  EXPECT_FALSE(::SendMessageW(Editor(), EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(::IsWindowVisible(Log()));
}

// Lines are not wrapped, and each scroll bar comes up only while the text
// does not fit the view in its direction.
TEST_F(Win32PortTest, LongLinesScrollWithoutWrapping) {
  Make();
  report_->Window().Show();
  const LONG bars = WS_HSCROLL | WS_VSCROLL;
  EXPECT_EQ(Style(Editor()) & bars, 0);
  report_->ReportResult(std::string(400, 'w') + ".dfm", true, "");
  EXPECT_EQ(::SendMessageW(Editor(), EM_GETLINECOUNT, 0, 0), 2);  // the line and the empty last
  EXPECT_EQ(Style(Editor()) & bars, WS_HSCROLL);
  for (int i = 0; i < 40; ++i) report_->ReportResult("x.dfm", true, "");
  EXPECT_EQ(Style(Editor()) & bars, bars);
  report_->ClearBtnClick();
  EXPECT_EQ(Style(Editor()) & bars, 0);
}

// The buttons as the user presses them: a click on "Resultaten wissen", and
// Alt+S for "Resultaten &sluiten" through the message loop.
TEST_F(Win32PortTest, TheButtonsByMouseAndByTheirLetter) {
  Make();
  report_->ReportResult("a.dfm", true, "");
  ::SendMessageW(Of(report_->ClearBtn), BM_CLICK, 0, 0);
  EXPECT_EQ(EditorText(Editor()), L"");
  ASSERT_TRUE(::IsWindowVisible(Log()));
  ::SetFocus(Editor());
  // Alt down, S, as the keyboard sends them: WM_SYSCHAR with the Alt bit.
  ::PostMessageW(Editor(), WM_SYSCHAR, 's', 1 | (1 << 29));
  RunQueued(*toolkit_);
  EXPECT_FALSE(::IsWindowVisible(Log()));
}

// A key pressed and let go in the control that has the focus, as the
// keyboard sends it, with Shift held or not.
void PressKey(TWin32Toolkit& toolkit, UINT key, bool shift = false) {
  BYTE keys[256]{};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  const HWND focus = ::GetFocus();
  ::PostMessageW(focus, WM_KEYDOWN, key, 1);
  ::PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
  RunQueued(toolkit);
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
}

// Enter and Space click the focused button; Tab and Shift+Tab go round the
// log text and the buttons, in both directions, also out of the log text.
TEST_F(Win32PortTest, TheButtonsAndTheLogByTheKeyboard) {
  Make();
  for (const UINT key : {UINT{VK_RETURN}, UINT{VK_SPACE}}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Space");
    report_->ReportResult("a.dfm", true, "");
    ::SetFocus(Of(report_->ClearBtn));
    PressKey(*toolkit_, key);
    EXPECT_EQ(EditorText(Editor()), L"");
    EXPECT_TRUE(::IsWindowVisible(Log()));
    ::SetFocus(Of(report_->CloseBtn));
    PressKey(*toolkit_, key);
    EXPECT_FALSE(::IsWindowVisible(Log()));
  }

  report_->ReportResult("a.dfm", true, "");
  const std::wstring line = EditorText(Editor());
  ::SetFocus(Editor());
  // Enter in the log clicks nothing.
  PressKey(*toolkit_, VK_RETURN);
  EXPECT_EQ(EditorText(Editor()), line);
  EXPECT_TRUE(::IsWindowVisible(Log()));
  const HWND clear = Of(report_->ClearBtn);
  const HWND close = Of(report_->CloseBtn);
  const struct {
    bool shift;
    HWND from, to;
  } kSteps[] = {
      {false, Editor(), clear}, {false, clear, close}, {false, close, Editor()},
      {true, Editor(), close},  {true, close, clear},  {true, clear, Editor()},
  };
  for (const auto& step : kSteps) {
    ASSERT_EQ(::GetFocus(), step.from);
    PressKey(*toolkit_, VK_TAB, step.shift);
    EXPECT_EQ(::GetFocus(), step.to) << (step.shift ? "Shift+Tab" : "Tab");
  }
  EXPECT_TRUE(::IsWindowVisible(Log()));
  EXPECT_EQ(EditorText(Editor()), line);
  // Tabbed into, the log keeps its caret and selects nothing: the next line
  // goes in after the first.
  report_->ReportResult("b.dfm", true, "");
  EXPECT_EQ(EditorText(Editor()), line + L"b.dfm: conversie geslaagd.\r");
}

// Work given up once the message loop has ended for good (the main window
// closed during a conversion): the toolkit's end does not wait for it, and
// what was to run after it never runs.
TEST_F(Win32PortTest, WorkGivenUpIsNotWaitedFor) {
  const HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  std::atomic<bool> finished{false};
  bool done = false;
  toolkit_->RunInBackground(
      [&] {
        ::WaitForSingleObject(release, 10000);
        finished = true;
      },
      [&] { done = true; });
  RunQueued(*toolkit_);
  toolkit_->AbandonBackgroundWork();
  const auto given_up = std::chrono::steady_clock::now();
  application_.reset();
  toolkit_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - given_up, std::chrono::seconds(1));
  ::SetEvent(release);
  for (int i = 0; i < 1000 && !finished; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(done);
  ::CloseHandle(release);
}

// A drop as the shell hands it over: the paths in its order, converted (in
// the background, one after the other), and the drop released.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  std::wstring files;
  for (const std::string& path : paths) files += formfile::WidePath(path).value() + L'\0';
  files += L'\0';
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                       sizeof(DROPFILES) + files.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(drop + 1, files.data(), files.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(Win32PortTest, DroppedFilesInTheShellsOrder) {
  Make();
  form_->Window().Show();
  const std::string a = folder_ / "a.dfm";
  const std::string b = folder_ / "\xC3\xA9t\xC3\xA9.dfm";
  WriteFile(a, kResource);
  WriteFile(b, kResource);
  const HDROP drop = MakeDrop({b, folder_ / "none.txt", a});
  ::PostMessageW(Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  RunUntil(*toolkit_, [&] { return ::SendMessageW(Editor(), EM_GETLINECOUNT, 0, 0) == 4; });
  const std::wstring wa = formfile::WidePath(a).value(), wb = formfile::WidePath(b).value();
  EXPECT_EQ(EditorText(Editor()), wb + L": conversie geslaagd.\r" +
                                      formfile::WidePath(folder_ / "none.txt").value() +
                                      L": conversie niet geslaagd (Bestand niet gevonden).\r" + wa +
                                      L": conversie geslaagd.\r");
  EXPECT_EQ(ReadFile(b + ".txt"), testing_support::MainWindowText());
  EXPECT_EQ(::GlobalSize(drop), 0u);  // DragFinish freed it
}

// An error in a drop: the box with the stop icon comes up with every window
// of the application disabled and out of the topmost band, the drop already
// released; the rest of the drop is skipped; afterwards the windows are back.
TEST_F(Win32PortTest, AnErrorInADropShowsTheBoxWithTheWindowsDisabled) {
  Make();
  form_->Window().Show();
  report_->Window().Show();
  const std::string bad = folder_ / "bad.txt";
  const std::string next = folder_ / "next.dfm";
  WriteFile(bad, "object Form1: TForm1\r\n  Left = )\r\nend\r\n");
  WriteFile(next, kResource);
  const HDROP drop = MakeDrop({bad, next});
  Settle(*toolkit_);
  TellActivation(*toolkit_, {Main(), Log()}, true);
  struct Seen {
    std::wstring text;
    bool main_enabled = true, log_enabled = true, main_topmost = true, log_topmost = true;
    SIZE_T drop_size = 1;
    HICON icon = nullptr;
    std::vector<int> buttons;
  } seen;
  const HWND main = Main(), log = Log();
  std::thread dismisser([&] {
    const HWND box = AwaitWindow(L"#32770", L"Vormflip");
    if (box == nullptr) return;
    // Up, once the windows are disabled and it shows its text.
    for (int i = 0; i < 1000 && (seen.text.empty() || ::IsWindowEnabled(main)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::EnumChildWindows(
          box,
          [](HWND child, LPARAM text) {
            wchar_t child_class[16] = {};
            ::GetClassNameW(child, child_class, 16);
            if (_wcsicmp(child_class, L"Static") == 0 && !TextOf(child).empty())
              *reinterpret_cast<std::wstring*>(text) = TextOf(child);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&seen.text));
    }
    seen.main_enabled = ::IsWindowEnabled(main);
    seen.log_enabled = ::IsWindowEnabled(log);
    seen.main_topmost = Topmost(main);
    seen.log_topmost = Topmost(log);
    seen.drop_size = ::GlobalSize(drop);
    // The stop icon, and one button: OK.
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM into) {
          auto& box_seen = *reinterpret_cast<Seen*>(into);
          wchar_t child_class[16] = {};
          ::GetClassNameW(child, child_class, 16);
          if (_wcsicmp(child_class, L"Button") == 0)
            box_seen.buttons.push_back(::GetDlgCtrlID(child));
          if (_wcsicmp(child_class, L"Static") == 0 && (Style(child) & SS_TYPEMASK) == SS_ICON)
            box_seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  ::PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  // The loop runs until the box has been dismissed; then the main window is
  // closed, which ends it.
  std::thread closer([&] {
    dismisser.join();
    ::PostMessageW(main, WM_CLOSE, 0, 0);
  });
  toolkit_->Run();
  closer.join();
  EXPECT_EQ(seen.text, L"Invalid property value on line 2.");
  EXPECT_EQ(seen.icon, ::LoadIconW(nullptr, IDI_HAND));
  EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
  EXPECT_FALSE(seen.main_enabled);
  EXPECT_FALSE(seen.log_enabled);
  EXPECT_FALSE(seen.main_topmost);
  EXPECT_FALSE(seen.log_topmost);
  EXPECT_EQ(seen.drop_size, 0u);
  EXPECT_TRUE(::IsWindowEnabled(main));
  EXPECT_TRUE(::IsWindowEnabled(log));
  // The main window is back in the band at once; the log window once the
  // application is active (here the box's going may leave it inactive).
  EXPECT_TRUE(Topmost(main));
  TellActivation(*toolkit_, {main, log}, true);
  EXPECT_TRUE(Topmost(log));
  EXPECT_FALSE(
      std::filesystem::exists(testing_support::FsPath(next + ".txt")));  // the rest skipped
  EXPECT_EQ(EditorText(Editor()), L"");
}

// The application's activation as the system tells it: the log window leaves
// the topmost band while the application is inactive or its main window
// minimised, and comes back; the main window stays.
TEST_F(Win32PortTest, OnlyTheMainWindowStaysOnTopWhileTheApplicationIsInactive) {
  Make();
  form_->Window().Show();
  report_->Window().Show();
  const HWND main = Main(), log = Log();
  Settle(*toolkit_);
  const auto tell = [&](bool active) { TellActivation(*toolkit_, {main, log}, active); };
  tell(false);
  EXPECT_TRUE(Topmost(main));
  EXPECT_FALSE(Topmost(log));
  tell(true);
  EXPECT_TRUE(Topmost(main));
  EXPECT_TRUE(Topmost(log));

  ::ShowWindow(main, SW_MINIMIZE);
  tell(true);  // still active, but minimised
  EXPECT_FALSE(Topmost(log));
  ::ShowWindow(main, SW_RESTORE);
  tell(true);
  EXPECT_TRUE(Topmost(main));
  EXPECT_TRUE(Topmost(log));
}

}  // namespace
}  // namespace vormflip
