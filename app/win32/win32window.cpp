#include "app/win32/win32window.h"

#include <exception>
#include <utility>

#include "app/platform/widetext.h"
#include "app/win32/win32toolkit.h"
#include "formfile/utf16.h"

namespace vormflip {

namespace {

// The paths of a drop, in the order the shell lists them. A path is taken
// whole, whatever its length.
std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(::DragQueryFileW(drop, i, nullptr, 0), L'\0');
    if (path.empty()) continue;
    if (::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1)) == 0) continue;
    paths.push_back(formfile::Utf8FromWide(path));
  }
  return paths;
}

}  // namespace

LRESULT CALLBACK TWin32Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The first message: from here on the window reaches its object.
    auto* created =
        static_cast<TWin32Window*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    created->handle_ = TWindowHandle(window);
  }
  auto* self = reinterpret_cast<TWin32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // Destroyed by the system (a failed creation): nothing left to destroy.
    self->handle_.Release();
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // Nothing may unwind through the system's frames: an error of the port
  // ends the message loop, which raises it again.
  try {
    return self->Dispatch(message, wparam, lparam);
  } catch (...) {
    self->toolkit_.Fail(std::current_exception());
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT TWin32Window::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DROPFILES:
      return OnDropFiles(reinterpret_cast<HDROP>(wparam));
    case WM_COMMAND:
      return OnCommand(LOWORD(wparam), HIWORD(wparam));
    case WM_CTLCOLORSTATIC:
      return OnLabelColours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(wparam));
    case WM_CLOSE:
      return OnClose();
    case WM_ACTIVATE:
      return OnActivate(message, wparam, lparam);
    case WM_ACTIVATEAPP:
      return OnActivateApplication(wparam != FALSE);
    case WM_SIZE:
      return OnSize(wparam);
    case WM_SYSCOMMAND:
      return OnSystemCommand(message, wparam, lparam);
    case DM_GETDEFID:
      return OnDefaultButton();
    default:
      return Default(message, wparam, lparam);
  }
}

LRESULT TWin32Window::Default(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::DefWindowProcW(handle_.Get(), message, wparam, lparam);
}

TWin32Window::TWin32Window(TWin32Toolkit& toolkit, bool main, TWindowHandlers handlers)
    : toolkit_(toolkit), main_(main), handlers_(std::move(handlers)) {}

TWin32Window::~TWin32Window() {
  if (handle_.Get() == nullptr) return;
  toolkit_.Forget(handle_.Get());
  // From here on the window procedure no longer reaches this object.
  ::SetWindowLongPtrW(handle_.Get(), GWLP_USERDATA, 0);
}

void TWin32Window::Create(const TWin32FrameSettings& settings) {
  // A dialog frame: a title bar with the system menu and the close box, and
  // nothing to size, minimise or maximise it with.
  const DWORD style = settings.dialog_frame ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                                            : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  DWORD extended_style = settings.dialog_frame ? WS_EX_DLGMODALFRAME : 0;
  if (settings.stay_on_top) extended_style |= WS_EX_TOPMOST;
  extended_style |= WS_EX_APPWINDOW;  // a task-bar entry, although it is a dialog
  RECT frame{0, 0, settings.client_width, settings.client_height};
  Checked(::AdjustWindowRectEx(&frame, style, FALSE, extended_style), "AdjustWindowRectEx");
  background_ = TBrushHandle(Checked(::CreateSolidBrush(settings.colour), "CreateSolidBrush"));
  const std::wstring caption = WideText(settings.caption);
  // The window procedure takes the handle on the first message.
  Checked(::CreateWindowExW(extended_style, kClassName, caption.c_str(), style,
                            settings.left.value_or(CW_USEDEFAULT), settings.top.value_or(0),
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            ::GetModuleHandleW(nullptr), this),
          "CreateWindowExW");
}

int TWin32Window::IdOf(const TWin32Control& control) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].get() == &control) return kFirstControlId + static_cast<int>(i);
  }
  return 0;
}

HFONT TWin32Window::KeepFont(TFontHandle font) {
  fonts_.push_back(std::move(font));
  return fonts_.back().Get();
}

void TWin32Window::AlignControls() {
  int top = 0;
  const int width = ClientArea().width;
  for (TWin32Control* control : top_aligned) {
    const TBounds place = control->Place();
    control->SetPlace({0, top, width, place.height});
    top += place.height;
  }
}

bool TWin32Window::Visible() const { return ::IsWindowVisible(handle_.Get()) != FALSE; }

void TWin32Window::Show() {
  RunOnShowOnce();
  // Shown and raised without ShowWindow, whose first call in a process may
  // take the start-up show state instead of the one asked for.
  Checked(
      ::SetWindowPos(handle_.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW),
      "SetWindowPos");
  ::SetActiveWindow(handle_.Get());
}

void TWin32Window::ShowMaximized() {
  RunOnShowOnce();
  ::ShowWindow(handle_.Get(), SW_SHOWMAXIMIZED);
}

void TWin32Window::ShowMinimized() {
  show_on_restore_ = !shown_;
  ::ShowWindow(handle_.Get(), SW_SHOWMINNOACTIVE);
}

void TWin32Window::Close() {
  if (main_) {
    ::PostQuitMessage(0);
  } else {
    ::ShowWindow(handle_.Get(), SW_HIDE);
  }
}

TBounds TWin32Window::ClientArea() const {
  RECT client;
  Checked(::GetClientRect(handle_.Get(), &client), "GetClientRect");
  return {0, 0, client.right, client.bottom};
}

void TWin32Window::MoveTo(int left, int top) {
  Checked(::SetWindowPos(handle_.Get(), nullptr, left, top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
          "SetWindowPos");
}

void TWin32Window::AcceptDrops() { ::DragAcceptFiles(handle_.Get(), TRUE); }

void TWin32Window::SetStayOnTop(bool on_top) {
  Checked(::SetWindowPos(handle_.Get(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
          "SetWindowPos");
}

void TWin32Window::RunOnShowOnce() {
  if (shown_) return;
  shown_ = true;
  show_on_restore_ = false;
  if (on_show) on_show();  // before the window is drawn
}

// ---------------------------------------------------------------- handlers

LRESULT TWin32Window::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  {
    const TDropHandle held(drop);  // released before the files are converted, whatever happens
    paths = DroppedPaths(drop);
  }
  if (handlers_.drop_files) handlers_.drop_files(paths);
  return 0;
}

LRESULT TWin32Window::OnCommand(int id, int code) {
  const auto index = static_cast<std::size_t>(id - kFirstControlId);
  if (id < kFirstControlId || index >= controls_.size() || code != BN_CLICKED) return 0;
  if (auto* button = dynamic_cast<TWin32Button*>(controls_[index].get());
      button && button->on_click)
    button->on_click();
  return 0;
}

LRESULT TWin32Window::OnLabelColours(HDC context, HWND control) {
  const auto index = static_cast<std::size_t>(::GetDlgCtrlID(control) - kFirstControlId);
  if (index < controls_.size()) {
    if (const auto* label = dynamic_cast<const TWin32Label*>(controls_[index].get())) {
      ::SetTextColor(context, label->text_colour);
      LOGBRUSH brush{};
      ::GetObjectW(background_.Get(), sizeof brush, &brush);
      ::SetBkColor(context, brush.lbColor);
      return reinterpret_cast<LRESULT>(background_.Get());
    }
  }
  return Default(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                 reinterpret_cast<LPARAM>(control));
}

LRESULT TWin32Window::OnEraseBackground(HDC context) {
  RECT client;
  ::GetClientRect(handle_.Get(), &client);
  ::FillRect(context, &client, background_.Get());
  return 1;
}

LRESULT TWin32Window::OnClose() {
  Close();
  return 0;
}

LRESULT TWin32Window::OnActivate(UINT message, WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    // Keep the control that had the focus, for when the window comes back.
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(handle_.Get(), focus)) focus_ = focus;
    return 0;
  }
  toolkit_.WindowActivated(handle_.Get());
  const LRESULT result = Default(message, wparam, lparam);
  HWND focus = focus_ != nullptr           ? focus_
               : active_control != nullptr ? active_control->Handle()
                                           : nullptr;
  if (focus != nullptr && HIWORD(wparam) == 0) ::SetFocus(focus);
  return result;
}

LRESULT TWin32Window::OnActivateApplication(bool active) {
  toolkit_.ApplicationActivated(active);
  return 0;
}

LRESULT TWin32Window::OnSize(WPARAM kind) {
  if (main_) toolkit_.MainWindowMinimised(kind == SIZE_MINIMIZED);
  if (kind != SIZE_MINIMIZED) {
    if (show_on_restore_) RunOnShowOnce();
    AlignControls();
  }
  return 0;
}

LRESULT TWin32Window::OnSystemCommand(UINT message, WPARAM wparam, LPARAM lparam) {
  // Restored from the task bar after a minimised start: OnShow first.
  if ((wparam & 0xFFF0) == SC_RESTORE && show_on_restore_) RunOnShowOnce();
  return Default(message, wparam, lparam);
}

// Asked by the message loop's dialog handling when Enter is pressed: the
// button that has the focus is the one Enter clicks; with the focus
// elsewhere there is none.
LRESULT TWin32Window::OnDefaultButton() {
  const HWND focus = ::GetFocus();
  if (focus == nullptr || ::GetParent(focus) != handle_.Get()) return 0;
  const int id = ::GetDlgCtrlID(focus);
  const auto index = static_cast<std::size_t>(id - kFirstControlId);
  if (id < kFirstControlId || index >= controls_.size() ||
      dynamic_cast<TWin32Button*>(controls_[index].get()) == nullptr)
    return 0;
  return MAKELRESULT(id, DC_HASDEFID);
}

}  // namespace vormflip
