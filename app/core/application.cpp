/*
 * Runs handlers so that a std::exception escaping them ends in an error box, and keeps the
 * windows' topmost state in step with the open boxes and the application's activity. Showing a box
 * and a change of activation both update their own part of that state, then call
 * PlaceStayOnTopWindows to apply it.
 */
#include "app/core/application.h"

#include <exception>
#include <new>
#include <utility>

#include "app/core/errorbox.h"
#include "formfile/errors.h"

namespace vormflip {

TApplication::TApplication(TToolkit& toolkit, std::string title)
    : toolkit_(toolkit), title_(std::move(title)) {
  toolkit_.SetActivationHandler([this](bool active) { ApplicationActivated(active); });
}

// The handler captures this object, so the toolkit must let go of it first.
TApplication::~TApplication() { toolkit_.SetActivationHandler(nullptr); }

std::function<void()> TApplication::AtBoundary(std::function<void()> handler) {
  return [this, handler = std::move(handler)] { RunHandler(handler); };
}

bool TApplication::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const formfile::Exception& error) {
    ShowErrorBox(error.Message());
  } catch (const std::bad_alloc&) {
    ShowErrorBox(formfile::messages::kOutOfMemory);
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
  return false;
}

void TApplication::ShowErrorBox(std::string_view message) {
  // A count, not a flag: with a second box opened over the first, closing one leaves 1 and the
  // windows stay down.
  ++open_boxes_;
  PlaceStayOnTopWindows();
  try {
    toolkit_.ShowErrorBox(title_, ErrorBoxText(message));
  } catch (...) {
    --open_boxes_;
    throw;
  }
  --open_boxes_;
  PlaceStayOnTopWindows();
}

void TApplication::ApplicationActivated(bool active) {
  active_ = active;
  PlaceStayOnTopWindows();
}

void TApplication::PlaceStayOnTopWindows() {
  for (std::size_t i = 0; i < stay_on_top_.size(); ++i) {
    TStayOnTop& entry = stay_on_top_[i];
    const bool on_top = open_boxes_ == 0 && (i == 0 || active_);
    if (entry.on_top == on_top) continue;
    entry.on_top = on_top;
    entry.window->SetStayOnTop(on_top);
  }
}

}  // namespace vormflip
