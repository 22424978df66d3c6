// The controls of the Win32 port: a label (a static control), a push button
// and the log's rich edit (Msftedit's RICHEDIT50W), each offering what the
// window behaviour needs. A control's system window is made only once all
// its stored settings are known, since some of them are styles that the
// system takes only when a window is made; until then it keeps them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/core/toolkit.h"

namespace vormflip {

class TWin32Control {
 public:
  TWin32Control(const TWin32Control&) = delete;
  TWin32Control& operator=(const TWin32Control&) = delete;
  virtual ~TWin32Control() = default;

  // Makes the control's window in `parent` with the identifier `id`, at
  // `bounds` in the parent's client area and with `font` (kept by the caller).
  void Create(HWND parent, int id, const TBounds& bounds, HFONT font);
  HWND Handle() const { return handle_; }
  // Where the control lies in its parent's client area.
  TBounds Place() const;
  void SetPlace(const TBounds& bounds);

 protected:
  TWin32Control(const wchar_t* window_class, DWORD style, DWORD extended_style);
  // The settings that the control takes once its window is made.
  virtual void Created() {}
  void SetText(const std::string& text);

  DWORD style_;

 private:
  const wchar_t* window_class_;
  DWORD extended_style_;
  std::wstring text_;
  TBounds bounds_;
  HWND handle_ = nullptr;  // owned by the parent window, destroyed with it
};

class TWin32Label : public TLabel, public TWin32Control {
 public:
  TWin32Label();
  TBounds Bounds() const override { return Place(); }
  void SetBounds(const TBounds& bounds) override { SetPlace(bounds); }
  void SetCaption(const std::string& caption) override { SetText(caption); }
  // SS_LEFT, SS_RIGHT or SS_CENTER.
  void SetAlignment(DWORD alignment);

  // The colour of the text; the window's colour shows behind it.
  COLORREF text_colour = 0;
};

class TWin32Button : public TButton, public TWin32Control {
 public:
  TWin32Button();
  // An "&" underlines the next letter and makes it the button's mnemonic.
  void SetCaption(const std::string& caption) { SetText(caption); }

  std::function<void()> on_click;
};

class TWin32RichEdit : public TRichEdit, public TWin32Control {
 public:
  TWin32RichEdit();

  void SetSelectionColour(PieceColour colour) override;
  void InsertText(const std::string& text) override;
  void Clear() override;

  // Read-only for typing only: the caret can still be placed, text selected
  // and copied.
  void SetReadOnly(bool read_only);
  // Each bar comes up only while the text does not fit in its direction.
  void SetScrollBars(bool horizontal, bool vertical);
  void SetWordWrap(bool wrap) { word_wrap_ = wrap; }

 protected:
  void Created() override;

 private:
  bool word_wrap_ = true;
};

}  // namespace vormflip
