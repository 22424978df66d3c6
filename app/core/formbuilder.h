// Building a window from its stored form, the same for every toolkit: the
// controls are created by the port, bound to the published fields by name,
// and given their settings. The properties every control and every form may
// have are gathered here, since a toolkit takes a font or a geometry only as
// a whole; a port adds a table per control class of the properties that only
// that class has:
//
//   form      Caption, Left, Top, ClientWidth, ClientHeight, BorderStyle
//             (bsSizeable, bsDialog), FormStyle (fsNormal, fsStayOnTop),
//             Color, Font.*, ActiveControl, OnCreate, OnShow, PixelsPerInch and
//             TextHeight (accepted; the geometry is taken as it stands)
//   control   Left, Top, Width, Height, Align (alNone, alTop), Font.*, ParentFont
//   Font.*    Font.Name, Font.Height (negative: the character height in
//             pixels), Font.Color, Font.Style (fsBold, fsItalic, fsUnderline,
//             fsStrikeOut), Font.Charset (accepted: texts are shown through the
//             system's code page). A control takes the form's font until a
//             Font.* setting of its own; ParentFont = True after it goes back.
//
// Anything else fails loudly with EFormError: the forms are part of the
// program, so an unknown name is a mistake for the tests to catch rather than
// a setting to be dropped without a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/published.h"
#include "app/core/storedform.h"
#include "app/core/toolkit.h"

namespace vormflip {

enum class TFontStyle : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

struct TFontSettings {
  std::optional<std::string> name;
  std::optional<int> pixel_height;  // the character height
  std::optional<TColour> colour;
  std::optional<std::uint8_t> styles;  // TFontStyle bits
  bool Any() const { return name || pixel_height || colour || styles; }
};

struct TControlSettings {
  std::optional<std::int32_t> left, top, width, height;
  TFontSettings font;
  bool parent_font = true;  // takes the form's font
  bool top_aligned = false;
  std::optional<std::int32_t> tab_order;
};

struct TFormSettings {
  std::optional<std::string> caption;
  std::optional<std::int32_t> left, top, client_width, client_height;
  bool dialog_frame = false;  // fixed size, a close box, nothing to minimise or maximise
  bool stay_on_top = false;
  std::optional<TColour> colour;
  TFontSettings font;
  TControl* active_control = nullptr;
  std::function<void()> on_create;
  std::function<void()> on_show;
};

// What a toolkit port gives the builder.
class TFormPort {
 public:
  virtual ~TFormPort() = default;
  // A new control of the stored object's class, owned by the window; nullptr
  // for a class the port does not make.
  virtual TControl* CreateControl(const TStoredObject& stored) = 0;
  // Applies a property that only the control's class has, or gathers it into
  // `settings`; false when the class has no property of that name.
  virtual bool ApplyClassProperty(TControl& control, const TStoredProperty& property,
                                  TControlSettings& settings) = 0;
  // The gathered settings of one control, after all its properties.
  virtual void ApplyControlSettings(TControl& control, const TControlSettings& settings) = 0;
  // The window's own settings, after all its controls; then the controls in
  // tab order (stable for equal TabOrder values).
  virtual void ApplyFormSettings(const TFormSettings& settings,
                                 const std::vector<TControl*>& tab_order) = 0;
};

// One row of a port's table of the properties a control class has: the
// property's name and what applies it to a control of that class. `Context`
// is what the port's setters may reach besides the control and the property.
template <class Control, class Context>
struct TClassSetter {
  std::string_view name;
  void (*apply)(Control&, const TStoredProperty&, Context&);
};

// Applies the property from the table of the control's class; false when the
// control is not of that class or the class has no such property.
template <class Control, class Context, std::size_t N>
bool ApplyFromTable(const TClassSetter<Control, Context> (&table)[N], TControl& control,
                    const TStoredProperty& property, Context& context) {
  auto* typed = dynamic_cast<Control*>(&control);
  if (typed == nullptr) return false;
  for (const TClassSetter<Control, Context>& setter : table) {
    if (setter.name != property.name) continue;
    setter.apply(*typed, property, context);
    return true;
  }
  return false;
}

// The method an event property names; EFormError "No method NAME in CLASS".
const std::function<void()>& MethodNamed(const TPublished& published,
                                         const TStoredProperty& property);

// Builds the window: checks the form's class against the published class,
// creates and binds every control and applies its settings, checks that
// every published field received its control, then applies the window's
// settings. Returns them, so that the port can hook up OnShow.
TFormSettings BuildForm(const TStoredObject& form, const TPublished& published, TFormPort& port);

// Makes the window of a stored form on the toolkit, hands it to `window`,
// and then runs the form's OnCreate handler, when it has one.
void CreateForm(TToolkit& toolkit, const TStoredObject& form, const TPublished& published,
                TWindowHandlers handlers, std::unique_ptr<TWindow>& window);

}  // namespace vormflip
