// What the window behaviour needs from a window toolkit, and nothing more. The
// behaviour of the two windows and of the error box is written once against
// these interfaces; each toolkit port (Qt on Linux, Win32 on Windows)
// implements them, and the tests implement them with a fake.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/resultline.h"

namespace vormflip {

class TPublished;
struct TStoredObject;

// A place on the screen or in a window's client area, in pixels.
struct TBounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TBounds&) const = default;
};

// The controls a window can hold. A port makes them from the stored settings;
// the behaviour reaches them through the published fields of its window.
class TControl {
 public:
  virtual ~TControl() = default;
};

// A text label.
class TLabel : public TControl {
 public:
  virtual TBounds Bounds() const = 0;
  virtual void SetBounds(const TBounds& bounds) = 0;
  // The text, in the system's code page; never read as markup.
  virtual void SetCaption(const std::string& caption) = 0;
};

// A push button. Its click goes to the published method that its stored
// OnClick names.
class TButton : public TControl {};

// A rich-text edit control that the user can read, select and copy from but
// not type into.
class TRichEdit : public TControl {
 public:
  // The colour of the text inserted next (the selection attributes); Default
  // is the editor's automatic colour, the system's window-text colour.
  virtual void SetSelectionColour(PieceColour colour) = 0;
  // Replaces the selection by the text (at the caret when nothing is
  // selected), without an undo record, in the colour set last; the caret then
  // stands right behind it with nothing selected.
  virtual void InsertText(const std::string& text) = 0;
  // Empties the editor and clears its modified flag; the caret goes to the start.
  virtual void Clear() = 0;
};

// A top-level window made from its stored settings.
class TWindow {
 public:
  virtual ~TWindow() = default;
  virtual bool Visible() const = 0;
  // Makes the window visible, at the top of the stacking order, and active.
  // The first time, its OnShow handler runs before it is drawn.
  virtual void Show() = 0;
  // Started maximised or minimised (the start-up show state): maximised
  // shows it filling the screen; minimised leaves only the application's
  // task-bar entry, and OnShow waits for the first restore where the toolkit
  // can tell it.
  virtual void ShowMaximized() = 0;
  virtual void ShowMinimized() = 0;
  // Hides the window, as its close box does for a window that is not the
  // main one; the main window's close ends the application.
  virtual void Close() = 0;
  virtual TBounds ClientArea() const = 0;
  // The screen position of the window's outer top-left corner.
  virtual void MoveTo(int left, int top) = 0;
  // From now on, files dropped onto the window go to its drop handler.
  virtual void AcceptDrops() = 0;
  // Joins or leaves the topmost band of the desktop.
  virtual void SetStayOnTop(bool on_top) = 0;
};

// Handlers of a window that are not stored properties: what to do with the
// paths of a drop, in the order the shell lists them.
struct TWindowHandlers {
  std::function<void(const std::vector<std::string>& paths)> drop_files;
};

// The toolkit as a whole: windows, the error box, the application's place
// among the other applications, and the message loop.
class TToolkit {
 public:
  virtual ~TToolkit() = default;

  // Makes a hidden window from a form: every control is created and handed
  // to the published field of its name and every stored setting is applied
  // (the caller runs OnCreate once it holds the window). The first window
  // made is the application's main window. EFormError for a setting the
  // port cannot apply.
  virtual std::unique_ptr<TWindow> CreateForm(const TStoredObject& form,
                                              const TPublished& published,
                                              TWindowHandlers handlers) = 0;

  // A modal message box with the stop icon and one OK button, owned by the
  // application rather than by a window; returns when it is dismissed. While
  // it is open no window of the application takes input.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;

  // Takes the window of the application that was active most recently and,
  // when it is visible and enabled, makes it the foreground window.
  virtual void BringApplicationToFront() = 0;

  // Runs `work` away from the user-interface thread where the toolkit can,
  // so that its windows keep answering the window system meanwhile (drops
  // included), and then `done` on the user-interface thread, from the message
  // loop. `work` touches no window. A toolkit that cannot keep answering may
  // run both at once, in order, before it returns.
  virtual void RunInBackground(std::function<void()> work, std::function<void()> done) = 0;

  // Runs the message loop until the main window is closed; returns the exit status.
  virtual int Run() = 0;

  // Gives up the background work still under way, once the message loop has
  // ended for good: its `done` never runs and nothing waits for its `work`,
  // which the end of the process cuts short wherever it stands.
  virtual void AbandonBackgroundWork() = 0;

  // While the message loop runs, tells `handler` whenever the application as
  // a whole changes between active (one of its windows is the active window
  // of the desktop) and inactive (another application's is, or it is
  // minimised).
  virtual void SetActivationHandler(std::function<void(bool active)> handler) = 0;
};

}  // namespace vormflip
