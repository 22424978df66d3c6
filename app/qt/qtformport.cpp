/*
 * Turns the properties of a stored form into Qt widgets and their settings. CreateControl makes
 * the widget, and ApplyClassProperty offers each property to the setter tables, which act on the
 * widget at once or note a value in the control's settings. ApplyControlSettings then gives font
 * and place, and records top-aligned widgets in the window. ApplyFormSettings counts on those
 * records and on finished controls, as it lines them up, chains the tab order and sets the focus.
 */
#include "app/qt/qtformport.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <string_view>

#include "app/qt/qtcontrols.h"

namespace vormflip {

namespace {

// What a class's setter may reach besides its control and property.
struct TSetterContext {
  TControlSettings& settings;
  TQtWindow& window;
  const TPublished& published;
};

template <class Control>
using TSetter = TClassSetter<Control, TSetterContext>;

// Only noted here: a widget can be chained to its neighbours only when the others exist, which
// ApplyFormSettings does from the ordered list.
void TakeTabOrder(TControl&, const TStoredProperty& property, TSetterContext& context) {
  context.settings.tab_order = property.Integer();
}

const TSetter<TQtLabel> kLabelSetters[] = {
    {"Caption", [](TQtLabel& label, const TStoredProperty& p,
                   TSetterContext&) { label.setText(LocalText(p.String())); }},
    {"Alignment",
     [](TQtLabel& label, const TStoredProperty& p, TSetterContext&) {
       // Kept in step with the names given to Choice, whose result is the index: taCenter is third
       // in both, so 2 picks AlignHCenter.
       static const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
       label.setAlignment(kAlignments[p.Choice({"taLeftJustify", "taRightJustify", "taCenter"})] |
                          Qt::AlignTop);
     }},
    // A label keeps the size it is given; one that sizes itself to its
    // caption is not made here.
    {"AutoSize",
     [](TQtLabel&, const TStoredProperty& p, TSetterContext&) {
       if (p.Boolean()) p.Invalid();
     }},
};

const TSetter<TQtRichEdit> kRichEditSetters[] = {
    {"ReadOnly",
     [](TQtRichEdit& editor, const TStoredProperty& p, TSetterContext&) {
       const bool read_only = p.Boolean();
       editor.setReadOnly(read_only);
       // Read-only for typing only: the caret can still be placed, text
       // selected and copied, with the mouse and with the keyboard.
       if (read_only) {
         // Must follow setReadOnly, which sets the interaction flags itself and would undo these.
         editor.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
       }
     }},
    {"ScrollBars",
     [](TQtRichEdit& editor, const TStoredProperty& p, TSetterContext&) {
       // The index doubles as a bit mask, so the order of the names matters: ssHorizontal is 1,
       // ssVertical is 2, and ssBoth is 3, which has both bits set.
       const std::size_t bars = p.Choice({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
       // Either bar comes up only while the text does not fit in its direction.
       editor.setHorizontalScrollBarPolicy((bars & 1) != 0 ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
       editor.setVerticalScrollBarPolicy((bars & 2) != 0 ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
     }},
    {"WordWrap",
     [](TQtRichEdit& editor, const TStoredProperty& p, TSetterContext&) {
       editor.setLineWrapMode(p.Boolean() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
     }},
    {"TabOrder", [](TQtRichEdit& editor, const TStoredProperty& p,
                    TSetterContext& c) { TakeTabOrder(editor, p, c); }},
};

const TSetter<TQtButton> kButtonSetters[] = {
    {"Caption", [](TQtButton& button, const TStoredProperty& p,
                   TSetterContext&) { button.setText(LocalText(p.String())); }},
    {"OnClick",
     [](TQtButton& button, const TStoredProperty& p, TSetterContext& c) {
       // The handler is looked up now, while the form is built, and not at the click. With the
       // window as context, the connection ends when either the button or the window is destroyed.
       QObject::connect(&button, &QPushButton::clicked, &c.window, MethodNamed(c.published, p));
     }},
    {"TabOrder", [](TQtButton& button, const TStoredProperty& p,
                    TSetterContext& c) { TakeTabOrder(button, p, c); }},
};

// `font` with the settings that are given applied to it.
QFont FontOf(const TFontSettings& settings, QFont font) {
  // A setting that is absent leaves that part of the passed font as it was.
  if (settings.name) {
    font.setFamilies({LocalText(*settings.name)});
    // Used by the font matching only when the family is not on the system.
    font.setStyleHint(QFont::SansSerif);
  }
  // Qt takes only pixel sizes above zero, so a zero or negative height keeps the size the font
  // came with.
  if (settings.pixel_height && *settings.pixel_height > 0)
    font.setPixelSize(*settings.pixel_height);
  // When styles are given they decide all four: a set holding only Bold also turns off an italic
  // the font had, and an empty set makes it plain.
  if (settings.styles) {
    const auto has = [&](TFontStyle style) {
      return (*settings.styles & static_cast<std::uint8_t>(style)) != 0;
    };
    font.setBold(has(TFontStyle::Bold));
    font.setItalic(has(TFontStyle::Italic));
    font.setUnderline(has(TFontStyle::Underline));
    font.setStrikeOut(has(TFontStyle::StrikeOut));
  }
  return font;
}

// The font and text colour of a window or of a control with a font of its own.
void ApplyFont(QWidget& widget, const TFontSettings& settings) {
  // Starts from the widget's present font, so whatever the settings leave out stays.
  widget.setFont(FontOf(settings, widget.font()));
  if (settings.colour) {
    QPalette palette = widget.palette();
    // Labels draw with WindowText and text editors with Text, so both roles get the colour.
    palette.setColor(QPalette::WindowText, QtColour(*settings.colour));
    palette.setColor(QPalette::Text, QtColour(*settings.colour));
    widget.setPalette(palette);
  }
}

}  // namespace

QColor QtColour(const TColour& colour) {
  // A system colour carries a number in place of red, green and blue; number 15, for one, gives
  // the palette's Button role. The result is a fixed colour, so a later change of palette does not
  // reach it.
  if (!colour.system) return QColor(colour.red, colour.green, colour.blue);
  QPalette::ColorRole role = QPalette::WindowText;
  switch (colour.number) {
    case 5:
      role = QPalette::Base;
      break;
    case 15:
      role = QPalette::Button;
      break;
    case 18:
      role = QPalette::ButtonText;
      break;
    case 23:
      role = QPalette::ToolTipText;
      break;
    case 24:
      role = QPalette::ToolTipBase;
      break;
    default:  // 8, the window text
      break;
  }
  return QApplication::palette().color(role);
}

TControl* TQtFormPort::CreateControl(const TStoredObject& stored) {
  QWidget* widget = nullptr;
  // Both pointers lead to the same object through different bases; each is taken from the concrete
  // type, where the compiler knows the conversion.
  TControl* control = nullptr;
  if (stored.class_name == "TLabel") {
    auto* label = new TQtLabel(&window_);
    widget = label;
    control = label;
  } else if (stored.class_name == "TRichEdit") {
    auto* editor = new TQtRichEdit(&window_);
    widget = editor;
    control = editor;
  } else if (stored.class_name == "TButton") {
    auto* button = new TQtButton(&window_);
    widget = button;
    control = button;
  } else {
    return nullptr;
  }
  widget->setObjectName(LocalText(stored.name));
  return control;
}

bool TQtFormPort::ApplyClassProperty(TControl& control, const TStoredProperty& property,
                                     TControlSettings& settings) {
  TSetterContext context{settings, window_, published_};
  // The tables are tried in turn until one returns true; false means that none of them took the
  // property.
  return ApplyFromTable(kLabelSetters, control, property, context) ||
         ApplyFromTable(kRichEditSetters, control, property, context) ||
         ApplyFromTable(kButtonSetters, control, property, context);
}

void TQtFormPort::ApplyControlSettings(TControl& control, const TControlSettings& settings) {
  // TControl and QWidget are separate bases of the control, so only a dynamic_cast gets across. In
  // its reference form it throws std::bad_cast for a control that is no widget.
  auto& widget = dynamic_cast<QWidget&>(control);
  // A control that uses its parent's font gets none of its own, so Qt lets it inherit the one
  // ApplyFormSettings puts on the window.
  if (!settings.parent_font) ApplyFont(widget, settings.font);
  widget.setGeometry(settings.left.value_or(widget.x()), settings.top.value_or(widget.y()),
                     settings.width.value_or(widget.width()),
                     settings.height.value_or(widget.height()));
  // The order of these calls is the order from top to bottom: with heights 20 and 30,
  // AlignControls puts the first at 0 and the second at 20.
  if (settings.top_aligned) window_.top_aligned.push_back(&widget);
}

void TQtFormPort::ApplyFormSettings(const TFormSettings& settings,
                                    const std::vector<TControl*>& tab_order) {
  if (settings.caption) window_.setWindowTitle(LocalText(*settings.caption));
  if (settings.colour) {
    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, QtColour(*settings.colour));
    window_.setPalette(palette);
  }
  // ApplyFont changes a copy of the window's current palette, so the background set above
  // survives.
  ApplyFont(window_, settings.font);
  Qt::WindowFlags flags = Qt::Window;
  if (settings.dialog_frame) {
    // A title bar with the system menu and the close box, and nothing to
    // minimise, maximise or size it with.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
  }
  if (settings.stay_on_top) flags |= Qt::WindowStaysOnTopHint;
  // Setting the flags replaces the former ones and hides a window that is on screen, so showing it
  // has to come afterwards.
  window_.setWindowFlags(flags);
  // Left and Top place the outer corner of the frame, as QWidget::move does.
  if (settings.left || settings.top)
    window_.move(settings.left.value_or(0), settings.top.value_or(0));
  const int width = settings.client_width.value_or(window_.width());
  const int height = settings.client_height.value_or(window_.height());
  if (settings.dialog_frame) {
    // Fixes the minimum and maximum to the same size, so the frame cannot be dragged larger or
    // smaller.
    window_.setFixedSize(width, height);
  } else {
    window_.resize(width, height);
  }
  // A hidden window gets its resize event only when it is shown, so the controls are lined up here
  // by a direct call.
  window_.AlignControls();
  // Links neighbours pairwise, front to back: a, b, c gives a to b, then b to c. With fewer than
  // two controls the loop does nothing.
  for (std::size_t i = 1; i < tab_order.size(); ++i) {
    QWidget::setTabOrder(&dynamic_cast<QWidget&>(*tab_order[i - 1]),
                         &dynamic_cast<QWidget&>(*tab_order[i]));
  }
  // Qt remembers the request while the window is hidden and gives the control the focus once the
  // window is active.
  if (settings.active_control != nullptr)
    dynamic_cast<QWidget&>(*settings.active_control).setFocus();
}

}  // namespace vormflip
