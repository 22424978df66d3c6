#include "app/core/application.h"

#include <exception>
#include <new>
#include <utility>

#include "app/core/errorbox.h"
#include "formfile/errors.h"

namespace vormflip {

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
  for (TWindow* window : stay_on_top_) window->SetStayOnTop(false);
  toolkit_.ShowErrorBox(title_, ErrorBoxText(message));
  for (TWindow* window : stay_on_top_) window->SetStayOnTop(true);
}

}  // namespace vormflip
