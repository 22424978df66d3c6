/*
 * Turns a stored form into bound controls and gathered settings. BuildForm has the port create
 * each child, ties it to the published field of the same name, and looks each property up in
 * tables, the shared ones before the port's own. The port receives an object's settings only when
 * all its properties are gathered, and the form's come after those of its controls. A name that
 * nothing recognises ends in EFormError. CreateForm is the outer step: it obtains the window from
 * the toolkit and then runs the OnCreate method.
 */
#include "app/core/formbuilder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vormflip {

namespace {

// A plain function pointer is enough, as the lambdas in the tables capture nothing.
template <class Settings>
using TTaker = void (*)(Settings&, const TStoredProperty&);

template <class Settings>
struct TPropertyEntry {
  std::string_view name;
  TTaker<Settings> take;
};

// Looks the property up in a table and takes it; false when it is not there.
template <class Settings, std::size_t N>
bool TakeFrom(const TPropertyEntry<Settings> (&table)[N], Settings& settings,
              const TStoredProperty& property) {
  // Names must match exactly, letter case included.
  const auto* entry = std::find_if(std::begin(table), std::end(table),
                                   [&](const auto& e) { return e.name == property.name; });
  if (entry == std::end(table)) return false;
  entry->take(settings, property);
  return true;
}

// Each style's position in kStyles is its bit, so the order there must stay that of TFontStyle:
// fsItalic at index 1 gives 1 << 1 = 2, and a set of fsBold and fsStrikeOut gives 1 | 8 = 9. An
// empty set gives 0, which still counts as a setting, unlike an absent property.
std::uint8_t FontStyles(const TStoredProperty& property) {
  std::uint8_t styles = 0;
  for (const std::string& element : property.Set()) {
    static constexpr std::string_view kStyles[] = {"fsBold", "fsItalic", "fsUnderline",
                                                   "fsStrikeOut"};
    const auto* style = std::find(std::begin(kStyles), std::end(kStyles), element);
    if (style == std::end(kStyles)) property.Invalid();
    styles = static_cast<std::uint8_t>(styles | 1 << (style - std::begin(kStyles)));
  }
  return styles;
}

// Used for controls and for the form alike. Font.Charset is read as an identifier and then
// dropped.
const TPropertyEntry<TFontSettings> kFontProperties[] = {
    {"Font.Name", [](TFontSettings& f, const TStoredProperty& p) { f.name = p.String(); }},
    // A negative height is the character height in pixels; a positive one
    // (the cell height) is taken as the same, the difference being the leading.
    {"Font.Height",
     [](TFontSettings& f, const TStoredProperty& p) { f.pixel_height = std::abs(p.Integer()); }},
    {"Font.Color", [](TFontSettings& f, const TStoredProperty& p) { f.colour = p.Colour(); }},
    {"Font.Style", [](TFontSettings& f, const TStoredProperty& p) { f.styles = FontStyles(p); }},
    {"Font.Charset", [](TFontSettings&, const TStoredProperty& p) { p.Ident(); }},
};

// TabOrder is not among these: it can reach settings.tab_order only through the port's
// ApplyClassProperty, which is handed the settings for that purpose.
const TPropertyEntry<TControlSettings> kControlProperties[] = {
    {"Left", [](TControlSettings& c, const TStoredProperty& p) { c.left = p.Integer(); }},
    {"Top", [](TControlSettings& c, const TStoredProperty& p) { c.top = p.Integer(); }},
    {"Width", [](TControlSettings& c, const TStoredProperty& p) { c.width = p.Integer(); }},
    {"Height", [](TControlSettings& c, const TStoredProperty& p) { c.height = p.Integer(); }},
    {"ParentFont",
     [](TControlSettings& c, const TStoredProperty& p) { c.parent_font = p.Boolean(); }},
    {"Align",
     [](TControlSettings& c, const TStoredProperty& p) {
       // Relies on Choice giving the position in its list: alNone is 0, alTop is 1. Reordering the
       // list would change the meaning; the form's choices below work the same way.
       c.top_aligned = p.Choice({"alNone", "alTop"}) == 1;
     }},
};

const TPropertyEntry<TFormSettings> kFormProperties[] = {
    {"Caption", [](TFormSettings& f, const TStoredProperty& p) { f.caption = p.String(); }},
    {"Left", [](TFormSettings& f, const TStoredProperty& p) { f.left = p.Integer(); }},
    {"Top", [](TFormSettings& f, const TStoredProperty& p) { f.top = p.Integer(); }},
    {"ClientWidth",
     [](TFormSettings& f, const TStoredProperty& p) { f.client_width = p.Integer(); }},
    {"ClientHeight",
     [](TFormSettings& f, const TStoredProperty& p) { f.client_height = p.Integer(); }},
    {"BorderStyle",
     [](TFormSettings& f, const TStoredProperty& p) {
       f.dialog_frame = p.Choice({"bsSizeable", "bsDialog"}) == 1;
     }},
    {"FormStyle",
     [](TFormSettings& f, const TStoredProperty& p) {
       f.stay_on_top = p.Choice({"fsNormal", "fsStayOnTop"}) == 1;
     }},
    {"Color", [](TFormSettings& f, const TStoredProperty& p) { f.colour = p.Colour(); }},
    // The geometry is taken as it stands, for any density.
    {"PixelsPerInch", [](TFormSettings&, const TStoredProperty& p) { p.Integer(); }},
    {"TextHeight", [](TFormSettings&, const TStoredProperty& p) { p.Integer(); }},
};

[[noreturn]] void UnknownProperty(const TStoredProperty& property) {
  throw EFormError("Unknown property " + property.where);
}

// A control with its stored TabOrder, kept aside until every control exists and they can be
// sorted.
struct TOrdered {
  std::int32_t tab_order;
  TControl* control;
};

// Creates one control, binds it to its field and applies its settings.
TControl* BuildControl(const TStoredObject& stored, const TPublished& published, TFormPort& port,
                       std::vector<TOrdered>& tab_order) {
  // Forms are one level deep. This and the field test come before the port is asked for a control,
  // so a refused child creates nothing.
  if (!stored.children.empty()) throw EFormError("Control " + stored.name + " cannot hold others");
  if (!published.HasField(stored.name)) {
    throw EFormError("No field " + published.ClassName() + "." + stored.name);
  }
  TControl* control = port.CreateControl(stored);
  if (control == nullptr) {
    throw EFormError("Unknown control class " + stored.class_name + " of " + stored.name);
  }
  if (!published.SetField(stored.name, control)) {
    throw EFormError("The field " + published.ClassName() + "." + stored.name + " cannot hold a " +
                     stored.class_name);
  }
  TControlSettings settings;
  // The shared tables are asked first, so a port never sees a name they hold, such as Width.
  // Properties are taken in stored order, which decides between ParentFont and the Font settings:
  // the later one wins.
  for (const TStoredProperty& property : stored.properties) {
    if (TakeFrom(kControlProperties, settings, property)) continue;
    if (TakeFrom(kFontProperties, settings.font, property)) {
      // A font setting of its own ends the following of the form's font,
      // unless a later ParentFont = True takes it back.
      settings.parent_font = false;
      continue;
    }
    if (!port.ApplyClassProperty(*control, property, settings)) UnknownProperty(property);
  }
  port.ApplyControlSettings(*control, settings);
  // A control without a TabOrder is left out of the list given to ApplyFormSettings.
  if (settings.tab_order) tab_order.push_back({*settings.tab_order, control});
  return control;
}

}  // namespace

// Hands back the function FindMethod points to, not a copy; BuildForm copies it when it assigns it
// to the settings.
const std::function<void()>& MethodNamed(const TPublished& published,
                                         const TStoredProperty& property) {
  const std::string& name = property.Ident();
  const std::function<void()>* method = published.FindMethod(name);
  if (method == nullptr) throw EFormError("No method " + name + " in " + published.ClassName());
  return *method;
}

TFormSettings BuildForm(const TStoredObject& form, const TPublished& published, TFormPort& port) {
  if (form.class_name != published.ClassName()) {
    throw EFormError("Form of class " + form.class_name + " cannot be loaded into " +
                     published.ClassName());
  }
  std::vector<TOrdered> ordered;
  // Keeps each name with its control, for ActiveControl to be resolved below.
  std::vector<std::pair<std::string, TControl*>> controls;
  for (const TStoredObject& child : form.children) {
    controls.emplace_back(child.name, BuildControl(child, published, port, ordered));
  }
  // The reverse of the field test in BuildControl: there each control needs a field, here each
  // field needs a control, so no published pointer is left unfilled.
  for (const std::string& field : published.FieldNames()) {
    if (form.Child(field) == nullptr) {
      throw EFormError("No control for the field " + published.ClassName() + "." + field);
    }
  }

  // The form's own properties wait until the controls are built, because ActiveControl refers to
  // one of them by name.
  TFormSettings settings;
  for (const TStoredProperty& property : form.properties) {
    if (TakeFrom(kFormProperties, settings, property)) continue;
    if (TakeFrom(kFontProperties, settings.font, property)) continue;
    if (property.name == "ActiveControl") {
      const auto named = std::find_if(controls.begin(), controls.end(),
                                      [&](const auto& c) { return c.first == property.Ident(); });
      // Invalid must not return, as the next line dereferences the result of the search.
      if (named == controls.end()) property.Invalid();
      settings.active_control = named->second;
    } else if (property.name == "OnCreate") {
      settings.on_create = MethodNamed(published, property);
    } else if (property.name == "OnShow") {
      settings.on_show = MethodNamed(published, property);
    } else {
      UnknownProperty(property);
    }
  }
  // Stored order breaks ties: controls A, B and C with TabOrder 2, 0 and 0 come out as B, C, A.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TOrdered& a, const TOrdered& b) { return a.tab_order < b.tab_order; });
  std::vector<TControl*> tab_order;
  tab_order.reserve(ordered.size());
  for (const TOrdered& entry : ordered) tab_order.push_back(entry.control);
  port.ApplyFormSettings(settings, tab_order);
  return settings;
}

void CreateForm(TToolkit& toolkit, const TStoredObject& form, const TPublished& published,
                TWindowHandlers handlers, std::unique_ptr<TWindow>& window) {
  // The window is stored through the caller's reference before OnCreate runs, because the handler
  // may already use it: TForm1 passes its window_, and FormCreate moves it.
  window = toolkit.CreateForm(form, published, std::move(handlers));
  if (const TStoredProperty* on_create = form.Find("OnCreate"))
    MethodNamed(published, *on_create)();
}

}  // namespace vormflip
