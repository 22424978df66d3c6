#include "app/win32/win32controls.h"

#include <richedit.h>

#include "app/platform/widetext.h"
#include "app/win32/win32handles.h"

namespace vormflip {

TWin32Control::TWin32Control(const wchar_t* window_class, DWORD style, DWORD extended_style)
    : style_(style | WS_CHILD | WS_VISIBLE),
      window_class_(window_class),
      extended_style_(extended_style) {}

void TWin32Control::Create(HWND parent, int id, const TBounds& bounds, HFONT font) {
  bounds_ = bounds;
  handle_ = Checked(::CreateWindowExW(extended_style_, window_class_, text_.c_str(), style_,
                                      bounds.left, bounds.top, bounds.width, bounds.height, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      ::GetModuleHandleW(nullptr), nullptr),
                    "CreateWindowExW");
  ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  Created();
}

TBounds TWin32Control::Place() const {
  if (handle_ == nullptr) return bounds_;
  RECT rect;
  Checked(::GetWindowRect(handle_, &rect), "GetWindowRect");
  ::MapWindowPoints(nullptr, ::GetParent(handle_), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void TWin32Control::SetPlace(const TBounds& bounds) {
  bounds_ = bounds;
  if (handle_ != nullptr)
    Checked(::MoveWindow(handle_, bounds.left, bounds.top, bounds.width, bounds.height, TRUE),
            "MoveWindow");
}

void TWin32Control::SetText(const std::string& text) {
  text_ = WideText(text);
  if (handle_ != nullptr) Checked(::SetWindowTextW(handle_, text_.c_str()), "SetWindowTextW");
}

TWin32Label::TWin32Label() : TWin32Control(L"STATIC", SS_LEFT, 0) {}

void TWin32Label::SetAlignment(DWORD alignment) {
  style_ = (style_ & ~static_cast<DWORD>(SS_TYPEMASK)) | alignment;
}

TWin32Button::TWin32Button() : TWin32Control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0) {}

// ---------------------------------------------------------------- rich edit

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The rich edit's own window procedure, the same for every one of them (it
// belongs to the window class), kept for the one below to pass messages on.
WNDPROC rich_edit_procedure = nullptr;

// The log is read-only, so Tab has nothing to type: it asks not to be given
// the key, and the message loop's dialog handling moves the focus to the
// next or previous control with it. Nor does that handling select the whole
// text when Tab brings the focus in (a line reported next would replace it):
// the caret stays where it was.
LRESULT CALLBACK RichEditProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = ::CallWindowProcW(rich_edit_procedure, window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
  if (message == WM_GETDLGCODE && wparam == VK_TAB) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key == nullptr || key->message == WM_KEYDOWN || key->message == WM_CHAR)
      result &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);
  }
  return result;
}

}  // namespace

TWin32RichEdit::TWin32RichEdit()
    : TWin32Control(MSFTEDIT_CLASS,
                    ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_TABSTOP | ES_SAVESEL,
                    WS_EX_CLIENTEDGE) {}

void TWin32RichEdit::Created() {
  // A target line width of 1 with no device turns wrapping off; 0 wraps at
  // the window's edge.
  Checked(::SendMessageW(Handle(), EM_SETTARGETDEVICE, 0, word_wrap_ ? 0 : 1),
          "EM_SETTARGETDEVICE");
  // No length limit of its own beyond what the control can hold.
  ::SendMessageW(Handle(), EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  const auto previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RichEditProcedure)));
  if (previous != &RichEditProcedure) rich_edit_procedure = previous;
}

void TWin32RichEdit::SetReadOnly(bool read_only) {
  style_ = read_only ? style_ | ES_READONLY : style_ & ~static_cast<DWORD>(ES_READONLY);
  if (Handle() != nullptr)
    Checked(::SendMessageW(Handle(), EM_SETREADONLY, read_only, 0), "EM_SETREADONLY");
}

void TWin32RichEdit::SetScrollBars(bool horizontal, bool vertical) {
  style_ &= ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
  if (horizontal) style_ |= WS_HSCROLL;
  if (vertical) style_ |= WS_VSCROLL;
}

void TWin32RichEdit::SetSelectionColour(PieceColour colour) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  if (colour == PieceColour::Default) {
    // The colour of the default attributes, the automatic one unless the
    // font says otherwise.
    ::SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  } else {
    format.crTextColor = colour == PieceColour::Green ? kGreen : kRed;
    format.dwEffects = 0;
  }
  format.dwMask = CFM_COLOR;
  format.dwEffects &= CFE_AUTOCOLOR;
  Checked(
      ::SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)),
      "EM_SETCHARFORMAT");
}

void TWin32RichEdit::InsertText(const std::string& text) {
  // FALSE: no undo record. The control takes CR LF as one paragraph break.
  const std::wstring wide = WideText(text);
  ::SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TWin32RichEdit::Clear() {
  Checked(::SetWindowTextW(Handle(), L""), "SetWindowTextW");
  ::SendMessageW(Handle(), EM_SETMODIFY, FALSE, 0);
  ::SendMessageW(Handle(), EM_SETSEL, 0, 0);
}

}  // namespace vormflip
