// The error box: where every error ends up that escapes one of the program's
// event handlers, and the guard that puts those handlers at such a boundary.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace vormflip {

// The text of the box for an error's message: the message with "." appended
// when it is not empty and its last byte is above "." (0x2E). A message that
// ends in a letter or digit gains a full stop; one that ends in ".", ")" or a
// space does not.
std::string ErrorBoxText(std::string_view message);

// Puts up the box with a caption and a text and returns when it is dismissed.
using ErrorBoxPresenter = std::function<void(const QString& caption, const QString& text)>;

// Replaces the presenter and returns the one before it. The default shows a
// modal critical message box with one OK button, owned by the application
// rather than by a window; tests put in one that records the box instead.
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// Shows the box for a message, captioned with the application title (the
// application name) and with the text of ErrorBoxText.
void ShowErrorBox(std::string_view message);

// Runs an event handler at a boundary: any error that escapes it is shown in
// the error box and goes no further, so the application carries on. Returns
// whether the handler ran to its end.
bool RunHandler(const std::function<void()>& handler);

}  // namespace vormflip
