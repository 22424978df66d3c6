// The Win32 port of the toolkit interface: windows from stored forms, the
// error box, bringing the application to the front, the application's
// activation, and the message loop.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "app/core/toolkit.h"
#include "app/win32/win32handles.h"

namespace vormflip {

class TWin32Toolkit : public TToolkit {
 public:
  // Loads the rich edit control (Msftedit.dll), registers the window class
  // and makes the hidden window that hears from the background work.
  TWin32Toolkit();
  ~TWin32Toolkit() override;
  TWin32Toolkit(const TWin32Toolkit&) = delete;
  TWin32Toolkit& operator=(const TWin32Toolkit&) = delete;

  std::unique_ptr<TWindow> CreateForm(const TStoredObject& form, const TPublished& published,
                                      TWindowHandlers handlers) override;
  // MessageBoxW with the stop icon and one OK button, without an owner and
  // task-modal: every window of the application is disabled while it is open.
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void BringApplicationToFront() override;
  // `work` on a thread of its own; `done` from the message loop once the
  // thread has posted that it is through (message boxes' loops included).
  void RunInBackground(std::function<void()> work, std::function<void()> done) override;
  // The message loop, with the keyboard of dialogs (Tab between the controls,
  // Alt and a button's underlined letter presses it). Raises again an error
  // that a window procedure caught.
  int Run() override;
  // The threads of the work under way are let go (detached): the end of the
  // process ends them.
  void AbandonBackgroundWork() override;
  // From WM_ACTIVATEAPP, and the main window's minimising and restoring.
  void SetActivationHandler(std::function<void(bool active)> handler) override;

  // From the windows.
  void WindowActivated(HWND window) { last_active_ = window; }
  void Forget(HWND window);
  void ApplicationActivated(bool active);
  void MainWindowMinimised(bool minimised);
  // Ends the message loop, which raises the error.
  void Fail(std::exception_ptr error);

 private:
  // One piece of background work: its thread and what runs after it.
  struct TJob {
    std::thread thread;
    std::function<void()> done;
  };
  static LRESULT CALLBACK JobProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void FinishJob(TJob* job);
  void TellActivation();

  TModuleHandle rich_edit_;
  std::list<TJob> jobs_;
  TWindowHandle job_window_;  // after jobs_: destroyed first, once every thread is joined
  HWND main_window_ = nullptr;
  HWND last_active_ = nullptr;
  bool running_ = false;
  bool application_active_ = true;
  bool minimised_ = false;
  bool told_active_ = true;
  std::function<void(bool active)> activation_handler_;
  std::exception_ptr failure_;
};

}  // namespace vormflip
