// Small owning types for the handles of the Win32 API, each released by its
// destructor, and the check that turns a failed call into an error of the
// program's own with the system's message.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <utility>

#include "formfile/errors.h"

namespace vormflip {

// A call of the Win32 API that failed.
class EWin32Error : public formfile::Exception {
 public:
  using Exception::Exception;
};

// Raises EWin32Error "CALL failed: MESSAGE" with the system's message for
// GetLastError.
[[noreturn]] void RaiseLastError(const char* call);

// The result of a call, which fails when it is zero or null.
template <class Result>
Result Checked(Result result, const char* call) {
  if (!result) RaiseLastError(call);
  return result;
}

// One handle, released by `Free` unless it is null. Moves, never copies.
template <class Handle, auto Free>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(Handle handle) : handle_(handle) {}
  ~TOwned() {
    if (handle_ != nullptr) Free(handle_);
  }
  TOwned(TOwned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  TOwned& operator=(TOwned&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }

  Handle Get() const { return handle_; }
  // Gives the handle up without releasing it.
  Handle Release() { return std::exchange(handle_, nullptr); }

 private:
  Handle handle_ = nullptr;
};

using TWindowHandle = TOwned<HWND, ::DestroyWindow>;
using TFontHandle = TOwned<HFONT, ::DeleteObject>;
using TBrushHandle = TOwned<HBRUSH, ::DeleteObject>;
using TModuleHandle = TOwned<HMODULE, ::FreeLibrary>;
// A drop from the shell: released with DragFinish, whatever happens to its paths.
using TDropHandle = TOwned<HDROP, ::DragFinish>;

}  // namespace vormflip
