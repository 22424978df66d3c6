// A top-level window of the Win32 port, made from stored settings: shows,
// hides, takes the shell's drops, keeps its top-aligned controls at the full
// client width, and colours its labels. Its window procedure is thin: each
// message it handles goes to one handler.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/toolkit.h"
#include "app/win32/win32controls.h"
#include "app/win32/win32handles.h"

namespace vormflip {

class TWin32Toolkit;

// What the system window is made with.
struct TWin32FrameSettings {
  std::string caption;
  bool dialog_frame = false;  // fixed size, a close box, nothing to minimise or maximise
  bool stay_on_top = false;
  COLORREF colour = 0;
  std::optional<int> left, top;
  int client_width = 0, client_height = 0;
};

class TWin32Window : public TWindow {
 public:
  // The name of the window class; registered by the toolkit.
  static constexpr const wchar_t* kClassName = L"VormflipForm";
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // `main`: closing this window ends the application; any other only hides.
  TWin32Window(TWin32Toolkit& toolkit, bool main, TWindowHandlers handlers);
  ~TWin32Window() override;

  bool Visible() const override;
  void Show() override;
  void ShowMaximized() override;
  void ShowMinimized() override;
  void Close() override;
  TBounds ClientArea() const override;
  void MoveTo(int left, int top) override;
  void AcceptDrops() override;
  void SetStayOnTop(bool on_top) override;

  // Makes the system window, hidden. Every window of the program is a
  // top-level window of its own, with a task-bar entry: a window that has an
  // owner keeps a place above it, which under Wine also keeps it in the
  // topmost band when the owner's place there is taken over, and on Windows
  // takes the owner out of the band with it.
  void Create(const TWin32FrameSettings& settings);
  HWND Handle() const { return handle_.Get(); }

  // Set by the form port: the controls (owned here, numbered by their place
  // from kFirstControlId on), the fonts they use, and what the window does
  // with them.
  static constexpr int kFirstControlId = 100;
  template <class Control>
  Control* Adopt(std::unique_ptr<Control> control) {
    Control* raw = control.get();
    controls_.push_back(std::move(control));
    return raw;
  }
  int IdOf(const TWin32Control& control) const;
  HFONT KeepFont(TFontHandle font);
  std::function<void()> on_show;
  std::vector<TWin32Control*> top_aligned;
  TWin32Control* active_control = nullptr;
  void AlignControls();

 private:
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Default(UINT message, WPARAM wparam, LPARAM lparam);

  // The handlers of the window procedure.
  LRESULT OnDropFiles(HDROP drop);
  LRESULT OnCommand(int id, int code);
  LRESULT OnLabelColours(HDC context, HWND control);
  LRESULT OnEraseBackground(HDC context);
  LRESULT OnClose();
  LRESULT OnActivate(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnActivateApplication(bool active);
  LRESULT OnSize(WPARAM kind);
  LRESULT OnSystemCommand(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnDefaultButton();

  // OnShow, the first time the window is shown by the program.
  void RunOnShowOnce();

  TWin32Toolkit& toolkit_;
  bool main_;
  TWindowHandlers handlers_;
  bool shown_ = false;
  bool show_on_restore_ = false;  // started minimised: OnShow at the first restore
  HWND focus_ = nullptr;          // the control that had the focus when the window lost it
  std::vector<std::unique_ptr<TWin32Control>> controls_;
  std::vector<TFontHandle> fonts_;
  TBrushHandle background_;
  TWindowHandle handle_;  // last: destroyed first, before the fonts and brush it uses
};

}  // namespace vormflip
