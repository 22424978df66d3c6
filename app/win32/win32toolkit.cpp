#include "app/win32/win32toolkit.h"

#include <algorithm>
#include <utility>

#include "app/core/formbuilder.h"
#include "app/platform/widetext.h"
#include "app/win32/win32formport.h"
#include "app/win32/win32window.h"

namespace vormflip {

namespace {

constexpr wchar_t kJobClassName[] = L"VormflipWork";
// Posted by a background thread when its work is through; its LPARAM is the job.
constexpr UINT kJobDone = WM_APP + 1;

}  // namespace

TWin32Toolkit::TWin32Toolkit()
    : rich_edit_(Checked(::LoadLibraryW(L"Msftedit.dll"), "LoadLibraryW(Msftedit.dll)")) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = TWin32Window::Procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  // The program's icon (app/windows/vormflip.rc), the small one taken from
  // the same group; a program built without it (the tests) has the system's.
  window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(1));
  if (window_class.hIcon == nullptr) window_class.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = TWin32Window::kClassName;
  // Registered once per process; a second toolkit finds it there.
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastError("RegisterClassExW");
  WNDCLASSEXW job_class{};
  job_class.cbSize = sizeof job_class;
  job_class.lpfnWndProc = JobProcedure;
  job_class.hInstance = ::GetModuleHandleW(nullptr);
  job_class.lpszClassName = kJobClassName;
  if (!::RegisterClassExW(&job_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastError("RegisterClassExW");
  // A message-only window: no place on screen, only a queue.
  job_window_ =
      TWindowHandle(Checked(::CreateWindowExW(0, kJobClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, ::GetModuleHandleW(nullptr), nullptr),
                            "CreateWindowExW"));
  ::SetWindowLongPtrW(job_window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWin32Toolkit::~TWin32Toolkit() {
  // Work under way ends on its own; what was to run after it does not.
  for (TJob& job : jobs_) job.thread.join();
}

std::unique_ptr<TWindow> TWin32Toolkit::CreateForm(const TStoredObject& form,
                                                   const TPublished& published,
                                                   TWindowHandlers handlers) {
  const bool main = main_window_ == nullptr;
  auto window = std::make_unique<TWin32Window>(*this, main, std::move(handlers));
  TWin32FormPort port(*window, published);
  const TFormSettings settings = BuildForm(form, published, port);
  window->on_show = settings.on_show;
  if (main) main_window_ = window->Handle();
  return window;
}

void TWin32Toolkit::ShowErrorBox(const std::string& caption, const std::string& text) {
  Checked(::MessageBoxW(nullptr, WideText(text).c_str(), WideText(caption).c_str(),
                        MB_ICONSTOP | MB_OK | MB_TASKMODAL),
          "MessageBoxW");
}

void TWin32Toolkit::BringApplicationToFront() {
  const HWND window = last_active_;
  if (window == nullptr || !::IsWindowVisible(window) || !::IsWindowEnabled(window)) return;
  ::SetForegroundWindow(window);
}

void TWin32Toolkit::RunInBackground(std::function<void()> work, std::function<void()> done) {
  TJob& job = jobs_.emplace_back();
  job.done = std::move(done);
  const HWND window = job_window_.Get();
  job.thread = std::thread([work = std::move(work), window, job = &job] {
    work();
    ::PostMessageW(window, kJobDone, 0, reinterpret_cast<LPARAM>(job));
  });
}

LRESULT CALLBACK TWin32Toolkit::JobProcedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  auto* self = reinterpret_cast<TWin32Toolkit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message != kJobDone || self == nullptr)
    return ::DefWindowProcW(window, message, wparam, lparam);
  try {
    self->FinishJob(reinterpret_cast<TJob*>(lparam));
  } catch (...) {
    self->Fail(std::current_exception());
  }
  return 0;
}

void TWin32Toolkit::FinishJob(TJob* job) {
  // The end of work that was given up: nothing of it is left to finish.
  if (std::none_of(jobs_.begin(), jobs_.end(), [job](const TJob& j) { return &j == job; })) return;
  job->thread.join();
  const std::function<void()> done = std::move(job->done);
  jobs_.remove_if([job](const TJob& j) { return &j == job; });
  done();
}

int TWin32Toolkit::Run() {
  running_ = true;
  TellActivation();  // what changed before the loop
  MSG message{};
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;  // the quit request
    if (got == -1) {
      running_ = false;
      RaiseLastError("GetMessageW");
    }
    const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr || !::IsDialogMessageW(root, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (failure_) break;
  }
  running_ = false;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return static_cast<int>(message.wParam);
}

void TWin32Toolkit::AbandonBackgroundWork() {
  // A thread let go still posts its end to the job window, which is gone by
  // then or finds no job of that address.
  for (TJob& job : jobs_) job.thread.detach();
  jobs_.clear();
}

void TWin32Toolkit::SetActivationHandler(std::function<void(bool active)> handler) {
  activation_handler_ = std::move(handler);
}

void TWin32Toolkit::Forget(HWND window) {
  if (last_active_ == window) last_active_ = nullptr;
  if (main_window_ == window) main_window_ = nullptr;
}

void TWin32Toolkit::ApplicationActivated(bool active) {
  application_active_ = active;
  TellActivation();
}

void TWin32Toolkit::MainWindowMinimised(bool minimised) {
  minimised_ = minimised;
  TellActivation();
}

void TWin32Toolkit::Fail(std::exception_ptr error) {
  if (!failure_) failure_ = std::move(error);
  ::PostQuitMessage(1);
}

void TWin32Toolkit::TellActivation() {
  const bool active = application_active_ && !minimised_;
  // Every top-level window hears WM_ACTIVATEAPP; the application changes once.
  if (active == told_active_ || !running_) return;
  told_active_ = active;
  if (activation_handler_) activation_handler_(active);
}

}  // namespace vormflip
