// A toolkit without a window system, for the tests of the window behaviour:
// windows and controls are plain records of what was done to them, the error
// box is a list of boxes, and the rich edit keeps its text as runs of one
// colour with a caret and a selection.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/core/formbuilder.h"
#include "app/core/toolkit.h"

namespace testing_support {

using vormflip::PieceColour;
using vormflip::TBounds;

// Everything the fake toolkit does, in order: "show Form1", "front", "box ...".
using EventLog = std::vector<std::string>;

class FakeLabel : public vormflip::TLabel {
 public:
  TBounds Bounds() const override { return bounds; }
  void SetBounds(const TBounds& b) override { bounds = b; }
  void SetCaption(const std::string& text) override { caption = text; }

  TBounds bounds;
  std::string caption;
};

class FakeButton : public vormflip::TButton {
 public:
  std::string caption;
  std::function<void()> on_click;
};

// One run of text in one colour.
struct ColourRun {
  std::string text;
  PieceColour colour;
  bool operator==(const ColourRun&) const = default;
};

class FakeRichEdit : public vormflip::TRichEdit {
 public:
  void SetSelectionColour(PieceColour c) override { colour_ = c; }
  void InsertText(const std::string& text) override {
    text_.replace(selection_start, caret - selection_start, text);
    const auto from = colours_.begin() + static_cast<std::ptrdiff_t>(selection_start);
    colours_.insert(
        colours_.erase(from, from + static_cast<std::ptrdiff_t>(caret - selection_start)),
        text.size(), colour_);
    caret = selection_start = selection_start + text.size();
  }
  void Clear() override {
    text_.clear();
    colours_.clear();
    caret = selection_start = 0;
    cleared = true;
  }

  const std::string& Text() const { return text_; }
  // The text as runs of one colour.
  std::vector<ColourRun> Runs() const {
    std::vector<ColourRun> runs;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (runs.empty() || runs.back().colour != colours_[i]) runs.push_back({"", colours_[i]});
      runs.back().text.push_back(text_[i]);
    }
    return runs;
  }
  // Puts the caret (and from `anchor` on, a selection) as the user would.
  void Place(std::size_t position, std::size_t anchor) {
    selection_start = std::min(position, anchor);
    caret = std::max(position, anchor);
  }

  std::size_t caret = 0;
  std::size_t selection_start = 0;  // equal to caret when nothing is selected
  bool cleared = false;

 private:
  std::string text_;
  std::vector<PieceColour> colours_;
  PieceColour colour_ = PieceColour::Default;
};

class FakeWindow : public vormflip::TWindow {
 public:
  FakeWindow(std::string window_name, EventLog& events, vormflip::TWindowHandlers window_handlers)
      : name(std::move(window_name)), events_(events), handlers(std::move(window_handlers)) {}

  bool Visible() const override { return visible; }
  void Show() override { ShowAs("show"); }
  void ShowMaximized() override { ShowAs("show maximized"); }
  void ShowMinimized() override {
    // Only the task-bar entry: OnShow waits for the first restore.
    events_.push_back("show minimized " + name);
    minimized = true;
  }
  void Close() override {
    events_.push_back("close " + name);
    visible = false;
  }
  TBounds ClientArea() const override { return {0, 0, settings.client_width.value_or(0), 0}; }
  void MoveTo(int left, int top) override { position = {left, top, 0, 0}; }
  void AcceptDrops() override { accepts_drops = true; }
  void SetStayOnTop(bool on_top) override {
    stay_on_top = on_top;
    events_.push_back(std::string(on_top ? "on top " : "not on top ") + name);
  }

  // What the user does: restores a minimised window, drops files.
  void Restore() {
    minimized = false;
    ShowAs("restore");
  }
  void Drop(const std::vector<std::string>& paths) {
    if (accepts_drops && handlers.drop_files) handlers.drop_files(paths);
  }

  std::string name;
  vormflip::TFormSettings settings;
  bool visible = false;
  bool minimized = false;
  bool shown_once = false;
  bool accepts_drops = false;
  bool stay_on_top = false;
  TBounds position;

 private:
  void ShowAs(const std::string& how) {
    events_.push_back(how + " " + name);
    if (!shown_once && settings.on_show) {
      shown_once = true;
      settings.on_show();  // before it is drawn
    }
    shown_once = true;
    visible = true;
  }

  EventLog& events_;

 public:
  vormflip::TWindowHandlers handlers;
  std::vector<std::unique_ptr<vormflip::TControl>> controls;
};

// Applies the class properties of the program's forms to the fake controls.
class FakeFormPort : public vormflip::TFormPort {
 public:
  FakeFormPort(FakeWindow& window, const vormflip::TPublished& published)
      : window_(window), published_(published) {}

  vormflip::TControl* CreateControl(const vormflip::TStoredObject& stored) override {
    std::unique_ptr<vormflip::TControl> control;
    if (stored.class_name == "TLabel") control = std::make_unique<FakeLabel>();
    if (stored.class_name == "TButton") control = std::make_unique<FakeButton>();
    if (stored.class_name == "TRichEdit") control = std::make_unique<FakeRichEdit>();
    if (!control) return nullptr;
    window_.controls.push_back(std::move(control));
    return window_.controls.back().get();
  }
  bool ApplyClassProperty(vormflip::TControl& control, const vormflip::TStoredProperty& p,
                          vormflip::TControlSettings& settings) override {
    if (auto* label = dynamic_cast<FakeLabel*>(&control)) {
      if (p.name == "Caption") return label->caption = p.String(), true;
      if (p.name == "Alignment" || p.name == "AutoSize") return p.Ident(), true;
    }
    if (auto* button = dynamic_cast<FakeButton*>(&control)) {
      if (p.name == "Caption") return button->caption = p.String(), true;
      if (p.name == "OnClick") return button->on_click = MethodNamed(published_, p), true;
    }
    if (dynamic_cast<FakeRichEdit*>(&control) != nullptr) {
      if (p.name == "ReadOnly" || p.name == "ScrollBars" || p.name == "WordWrap")
        return p.Ident(), true;
    }
    if (p.name == "TabOrder" && dynamic_cast<FakeLabel*>(&control) == nullptr)
      return settings.tab_order = p.Integer(), true;
    return false;
  }
  void ApplyControlSettings(vormflip::TControl& control,
                            const vormflip::TControlSettings& settings) override {
    control_settings[&control] = settings;
    if (auto* label = dynamic_cast<FakeLabel*>(&control)) {
      label->bounds = {settings.left.value_or(0), settings.top.value_or(0),
                       settings.width.value_or(0), settings.height.value_or(0)};
    }
  }
  void ApplyFormSettings(const vormflip::TFormSettings& settings,
                         const std::vector<vormflip::TControl*>& order) override {
    window_.settings = settings;
    window_.stay_on_top = settings.stay_on_top;
    window_.position = {settings.left.value_or(0), settings.top.value_or(0), 0, 0};
    tab_order = order;
  }

  std::vector<vormflip::TControl*> tab_order;
  std::map<const vormflip::TControl*, vormflip::TControlSettings> control_settings;

 private:
  FakeWindow& window_;
  const vormflip::TPublished& published_;
};

class FakeToolkit : public vormflip::TToolkit {
 public:
  std::unique_ptr<vormflip::TWindow> CreateForm(const vormflip::TStoredObject& form,
                                                const vormflip::TPublished& published,
                                                vormflip::TWindowHandlers handlers) override {
    auto window = std::make_unique<FakeWindow>(form.name, events, std::move(handlers));
    FakeFormPort port(*window, published);
    BuildForm(form, published, port);
    events.push_back("create " + form.name);
    windows.push_back(window.get());
    return window;
  }
  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    events.push_back("box " + caption + ": " + text);
    boxes.push_back(text);
  }
  void BringApplicationToFront() override { events.push_back("front"); }
  // At once, unless the test holds background work back to finish it later.
  void RunInBackground(std::function<void()> work, std::function<void()> done) override {
    if (!hold_background) {
      work();
      done();
      return;
    }
    background.emplace_back(std::move(work), std::move(done));
  }
  // Finishes the background work held back first; whether there was any.
  bool FinishBackground() {
    if (background.empty()) return false;
    auto [work, done] = std::move(background.front());
    background.pop_front();
    work();
    done();
    return true;
  }
  // What the user does while the message loop runs, if anything, before
  // closing the main window.
  int Run() override {
    events.push_back("run");
    if (during_run) during_run();
    return run_status;
  }
  // The work held back is dropped unfinished.
  void AbandonBackgroundWork() override {
    if (!background.empty())
      events.push_back("abandon " + std::to_string(background.size()) + " unfinished");
    background.clear();
  }
  void SetActivationHandler(std::function<void(bool active)> handler) override {
    activation_handler = std::move(handler);
  }

  // What the user does: goes to another application (false) or comes back.
  void SetApplicationActive(bool active) {
    if (activation_handler) activation_handler(active);
  }

  FakeWindow& Window(const std::string& name) {
    for (FakeWindow* window : windows)
      if (window->name == name) return *window;
    throw std::logic_error("no window " + name);
  }

  EventLog events;
  std::vector<std::string> boxes;
  bool hold_background = false;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> background;
  std::vector<FakeWindow*> windows;
  int run_status = 0;
  std::function<void()> during_run;
  std::function<void(bool active)> activation_handler;
};

}  // namespace testing_support
