/*
 * Turns a stored form into live Win32 windows in two phases. First, control objects are made
 * without system windows, the class tables pass properties on to them, and their other settings
 * are gathered in a list. ApplyFormSettings has to come last: it creates the window, then each
 * gathered control's window inside it with its resolved font, and finally aligns the controls. The
 * window takes over the control objects and the fonts, so the port itself holds only references,
 * plain pointers and copied settings.
 */
#include "app/win32/win32formport.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "app/platform/widetext.h"
#include "app/win32/win32controls.h"
#include "app/win32/win32handles.h"

namespace vormflip {

namespace {

// What a class's setter may reach besides its control and property.
struct TSetterContext {
  TControlSettings& settings;
  const TPublished& published;
};

template <class Control>
using TSetter = TClassSetter<Control, TSetterContext>;

// The number is only noted in the settings; the control itself is not touched, since Tab follows
// the order in which the windows are made later.
void TakeTabOrder(TControl&, const TStoredProperty& property, TSetterContext& context) {
  context.settings.tab_order = property.Integer();
}

const TSetter<TWin32Label> kLabelSetters[] = {
    {"Caption", [](TWin32Label& label, const TStoredProperty& p,
                   TSetterContext&) { label.SetCaption(p.String()); }},
    {"Alignment",
     [](TWin32Label& label, const TStoredProperty& p, TSetterContext&) {
       // Indexed by the position of the stored name in the Choice list below, so both lists must
       // keep the same order: taRightJustify is 1 and picks SS_RIGHT.
       static const DWORD kAlignments[] = {SS_LEFT, SS_RIGHT, SS_CENTER};
       label.SetAlignment(kAlignments[p.Choice({"taLeftJustify", "taRightJustify", "taCenter"})]);
     }},
    // A label keeps the size it is given; one that sizes itself to its
    // caption is not made here.
    {"AutoSize",
     [](TWin32Label&, const TStoredProperty& p, TSetterContext&) {
       if (p.Boolean()) p.Invalid();
     }},
};

const TSetter<TWin32RichEdit> kRichEditSetters[] = {
    {"ReadOnly", [](TWin32RichEdit& editor, const TStoredProperty& p,
                    TSetterContext&) { editor.SetReadOnly(p.Boolean()); }},
    {"ScrollBars",
     [](TWin32RichEdit& editor, const TStoredProperty& p, TSetterContext&) {
       // The position in the list doubles as two bits, 1 for horizontal and 2 for vertical:
       // ssVertical is 2 and gives only the vertical bar, ssBoth is 3 and gives both. Reordering
       // the names would break this.
       const std::size_t bars = p.Choice({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
       editor.SetScrollBars((bars & 1) != 0, (bars & 2) != 0);
     }},
    {"WordWrap", [](TWin32RichEdit& editor, const TStoredProperty& p,
                    TSetterContext&) { editor.SetWordWrap(p.Boolean()); }},
    {"TabOrder", [](TWin32RichEdit& editor, const TStoredProperty& p,
                    TSetterContext& c) { TakeTabOrder(editor, p, c); }},
};

const TSetter<TWin32Button> kButtonSetters[] = {
    {"Caption", [](TWin32Button& button, const TStoredProperty& p,
                   TSetterContext&) { button.SetCaption(p.String()); }},
    {"OnClick", [](TWin32Button& button, const TStoredProperty& p,
                   TSetterContext& c) { button.on_click = MethodNamed(c.published, p); }},
    {"TabOrder", [](TWin32Button& button, const TStoredProperty& p,
                    TSetterContext& c) { TakeTabOrder(button, p, c); }},
};

// A font with every setting: the control's own over the window's over the
// defaults of a form.
struct TFullFont {
  std::string name = "MS Sans Serif";
  int pixel_height = 11;
  TColour colour{true, 8};  // clWindowText
  std::uint8_t styles = 0;
};

// A setting that is present replaces the one in the font passed in; the rest stay. Styles are
// replaced as a whole, not merged: over a bold window font, a control that stores only italic
// comes out italic and not bold.
TFullFont Over(const TFontSettings& settings, TFullFont font) {
  if (settings.name) font.name = *settings.name;
  if (settings.pixel_height) font.pixel_height = *settings.pixel_height;
  if (settings.colour) font.colour = *settings.colour;
  if (settings.styles) font.styles = *settings.styles;
  return font;
}

TFontHandle MakeFont(const TFullFont& font) {
  const auto has = [&](TFontStyle style) {
    return (font.styles & static_cast<std::uint8_t>(style)) != 0;
  };
  // A negative height asks for that character height, as Font.Height does.
  return TFontHandle(Checked(
      ::CreateFontW(-font.pixel_height, 0, 0, 0, has(TFontStyle::Bold) ? FW_BOLD : FW_NORMAL,
                    has(TFontStyle::Italic), has(TFontStyle::Underline), has(TFontStyle::StrikeOut),
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, WideText(font.name).c_str()),
      "CreateFontW"));
}

}  // namespace

// A system colour is looked up at the time of the call, so the result does not follow a later
// change of the system's colours.
COLORREF Win32Colour(const TColour& colour) {
  if (colour.system) return ::GetSysColor(colour.number);
  return RGB(colour.red, colour.green, colour.blue);
}

// Gives null for any other class name. A control made here belongs to the window and has no system
// window yet.
TControl* TWin32FormPort::CreateControl(const TStoredObject& stored) {
  if (stored.class_name == "TLabel") return window_.Adopt(std::make_unique<TWin32Label>());
  if (stored.class_name == "TRichEdit") return window_.Adopt(std::make_unique<TWin32RichEdit>());
  if (stored.class_name == "TButton") return window_.Adopt(std::make_unique<TWin32Button>());
  return nullptr;
}

// The first table that takes the property ends the search; false means that none did.
bool TWin32FormPort::ApplyClassProperty(TControl& control, const TStoredProperty& property,
                                        TControlSettings& settings) {
  TSetterContext context{settings, published_};
  return ApplyFromTable(kLabelSetters, control, property, context) ||
         ApplyFromTable(kRichEditSetters, control, property, context) ||
         ApplyFromTable(kButtonSetters, control, property, context);
}

void TWin32FormPort::ApplyControlSettings(TControl& control, const TControlSettings& settings) {
  controls_.push_back({&control, settings});
}

void TWin32FormPort::ApplyFormSettings(const TFormSettings& settings,
                                       const std::vector<TControl*>& tab_order) {
  TWin32FrameSettings frame;
  frame.caption = settings.caption.value_or("");
  frame.dialog_frame = settings.dialog_frame;
  frame.stay_on_top = settings.stay_on_top;
  frame.colour = Win32Colour(settings.colour.value_or(TColour{true, COLOR_BTNFACE}));
  frame.left = settings.left;
  frame.top = settings.top;
  frame.client_width = settings.client_width.value_or(0);
  frame.client_height = settings.client_height.value_or(0);
  window_.Create(frame);

  const TFullFont form_font = Over(settings.font, {});
  const HFONT window_font = window_.KeepFont(MakeFont(form_font));
  // Tab visits the controls in the order their windows were made.
  std::vector<TGathered*> order;
  // Pointers into controls_ are collected from here on, so nothing may be added to that vector
  // until the last loop is done.
  for (TControl* control : tab_order) {
    for (TGathered& gathered : controls_)
      if (gathered.control == control) order.push_back(&gathered);
  }
  for (TGathered& gathered : controls_) {
    if (std::find(order.begin(), order.end(), &gathered) == order.end()) order.push_back(&gathered);
  }
  for (TGathered* gathered : order) {
    const TControlSettings& own = gathered->settings;
    auto& control = dynamic_cast<TWin32Control&>(*gathered->control);
    const TFullFont font = own.parent_font ? form_font : Over(own.font, form_font);
    if (auto* label = dynamic_cast<TWin32Label*>(&control))
      label->text_colour = Win32Colour(font.colour);
    const TBounds bounds{own.left.value_or(0), own.top.value_or(0), own.width.value_or(0),
                         own.height.value_or(0)};
    // Controls that use the window's font share its one handle; any other gets a font of its own,
    // handed to the window because the control does not keep it alive.
    control.Create(window_.Handle(), window_.IdOf(control), bounds,
                   own.parent_font ? window_font : window_.KeepFont(MakeFont(font)));
    if (own.top_aligned) window_.top_aligned.push_back(&control);
  }
  // Only now are all the top-aligned controls listed and their windows made.
  window_.AlignControls();
  if (settings.active_control != nullptr)
    window_.active_control = &dynamic_cast<TWin32Control&>(*settings.active_control);
}

}  // namespace vormflip
