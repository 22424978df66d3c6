#include "app/formloader.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <optional>

#include "app/errorbox.h"
#include "app/richedit.h"
#include "reader.h"
#include "resourceheader.h"
#include "valuetag.h"

namespace vormflip {

namespace {

using formfile::TagByte;
using formfile::TReader;
using formfile::ValueTag;

QString Text(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// ---------------------------------------------------------------------------
// Reading

// One property value, by its tag; `where` names the property in errors.
TStoredValue ReadValue(TReader& reader, const std::string& where) {
  switch (static_cast<ValueTag>(reader.PeekTag())) {
    case ValueTag::Int8:
    case ValueTag::Int16:
    case ValueTag::Int32:
      return reader.FetchInteger();
    case ValueTag::ShortString:
    case ValueTag::LongString:
      return reader.FetchString();
    case ValueTag::Identifier:
    case ValueTag::False:
    case ValueTag::True:
    case ValueTag::Nil:
      return TStoredIdent{reader.FetchIdentifier()};
    case ValueTag::Set: {
      reader.FetchTag();
      TStoredSet elements;
      for (std::string element = reader.FetchName(); !element.empty(); element = reader.FetchName())
        elements.push_back(std::move(element));
      return elements;
    }
    default:
      throw EFormError("Unsupported kind of value for " + where);
  }
}

// One object with its properties and, recursively, its children.
TStoredObject ReadObject(TReader& reader, int depth) {
  if (depth >= formfile::kMaxNestingDepth) {
    throw EFormError(std::string(formfile::messages::kNestingTooDeep));
  }
  TStoredObject object;
  const bool plain = reader.FetchObjectPrefix().flags == 0;
  object.class_name = reader.FetchName();
  object.name = reader.FetchName();
  if (!plain) throw EFormError("Inherited or ordered object " + object.name + " not supported");
  while (!reader.AtEndMarker()) {
    std::string property = reader.FetchName();
    TStoredValue value = ReadValue(reader, object.name + "." + property);
    object.properties.emplace_back(std::move(property), std::move(value));
  }
  reader.ExpectEndMarker();
  while (!reader.AtEndMarker()) object.children.push_back(ReadObject(reader, depth + 1));
  reader.ExpectEndMarker();
  return object;
}

// ---------------------------------------------------------------------------
// Values

// A colour as the forms store it: 0x00BBGGRR, or 0x800000NN for system colour
// NN, which is taken from the application's palette when it is applied.
constexpr std::int32_t kSystemColour = static_cast<std::int32_t>(0x80000000u);

struct TColourName {
  const char* name;
  std::int32_t value;
};
constexpr TColourName kColourNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clWindow", kSystemColour | 5},
    {"clWindowText", kSystemColour | 8},
    {"clBtnFace", kSystemColour | 15},
    {"clBtnText", kSystemColour | 18},
    {"clInfoText", kSystemColour | 23},
    {"clInfoBk", kSystemColour | 24},
};

// The palette role that stands for a system colour number.
std::optional<QPalette::ColorRole> SystemColourRole(std::int32_t number) {
  switch (number) {
    case 5:
      return QPalette::Base;
    case 8:
      return QPalette::WindowText;
    case 15:
      return QPalette::Button;
    case 18:
      return QPalette::ButtonText;
    case 23:
      return QPalette::ToolTipText;
    case 24:
      return QPalette::ToolTipBase;
    default:
      return std::nullopt;
  }
}

// The value as the property needs it; a value of another kind, or a word the
// property does not know, raises EFormError "Invalid value for WHERE".
[[noreturn]] void InvalidValue(const std::string& where) {
  throw EFormError("Invalid value for " + where);
}

std::int32_t Integer(const TStoredValue& value, const std::string& where) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  InvalidValue(where);
}

const std::string& String(const TStoredValue& value, const std::string& where) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  InvalidValue(where);
}

const std::string& Ident(const TStoredValue& value, const std::string& where) {
  if (const auto* ident = std::get_if<TStoredIdent>(&value)) return ident->word;
  InvalidValue(where);
}

bool Boolean(const TStoredValue& value, const std::string& where) {
  const std::string& word = Ident(value, where);
  if (word == "True") return true;
  if (word == "False") return false;
  InvalidValue(where);
}

const TStoredSet& Set(const TStoredValue& value, const std::string& where) {
  if (const auto* set = std::get_if<TStoredSet>(&value)) return *set;
  InvalidValue(where);
}

// One of the words of an enumerated property, as its position in `words`.
template <std::size_t N>
std::size_t Choice(const TStoredValue& value, const char* const (&words)[N],
                   const std::string& where) {
  const std::string& word = Ident(value, where);
  for (std::size_t i = 0; i < N; ++i) {
    if (word == words[i]) return i;
  }
  InvalidValue(where);
}

// A colour by name or number; system colours from the application's palette.
QColor Colour(const TStoredValue& value, const std::string& where) {
  std::int32_t colour = 0;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    colour = *number;
  } else {
    const std::string& name = Ident(value, where);
    const auto* known = std::find_if(std::begin(kColourNames), std::end(kColourNames),
                                     [&](const TColourName& c) { return name == c.name; });
    if (known == std::end(kColourNames)) InvalidValue(where);
    colour = known->value;
  }
  if ((colour & kSystemColour) != 0) {
    const auto role = SystemColourRole(colour & 0xFF);
    if (!role || (colour & 0x7FFFFF00) != 0) InvalidValue(where);
    return QApplication::palette().color(*role);
  }
  if ((colour & 0x7F000000) != 0) InvalidValue(where);
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------
// Settings gathered per object before they are applied, since a form stores a
// control's font and geometry over several properties in any order.

struct TFontSettings {
  std::optional<std::string> name;
  std::optional<std::int32_t> height;
  std::optional<QColor> colour;
  std::optional<TStoredSet> style;
};

struct TControlSettings {
  std::optional<std::int32_t> left, top, width, height;
  TFontSettings font;
  bool parent_font = true;
  std::optional<std::int32_t> tab_order;
  bool top_aligned = false;
};

// Takes a Font.* property; false when the name is not one of them.
bool TakeFontProperty(TFontSettings& font, const std::string& property, const TStoredValue& value,
                      const std::string& where) {
  if (property == "Font.Name") {
    font.name = String(value, where);
  } else if (property == "Font.Height") {
    font.height = Integer(value, where);
  } else if (property == "Font.Color") {
    font.colour = Colour(value, where);
  } else if (property == "Font.Style") {
    static const char* const kStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    for (const std::string& element : Set(value, where)) {
      if (std::find(std::begin(kStyles), std::end(kStyles), element) == std::end(kStyles)) {
        InvalidValue(where);
      }
    }
    font.style = Set(value, where);
  } else if (property == "Font.Charset") {
    Ident(value, where);
  } else {
    return false;
  }
  return true;
}

// Takes a property that every control has; false when it is not one of them.
bool TakeControlProperty(TControlSettings& settings, const std::string& property,
                         const TStoredValue& value, const std::string& where) {
  if (property == "Left") {
    settings.left = Integer(value, where);
  } else if (property == "Top") {
    settings.top = Integer(value, where);
  } else if (property == "Width") {
    settings.width = Integer(value, where);
  } else if (property == "Height") {
    settings.height = Integer(value, where);
  } else if (property == "ParentFont") {
    settings.parent_font = Boolean(value, where);
  } else if (property == "Align") {
    static const char* const kAligns[] = {"alNone", "alTop"};
    settings.top_aligned = Choice(value, kAligns, where) == 1;
  } else if (TakeFontProperty(settings.font, property, value, where)) {
    // A font setting of its own ends the following of the parent's font,
    // unless a later ParentFont = True takes it back.
    settings.parent_font = false;
  } else {
    return false;
  }
  return true;
}

// `font` with the settings that are given applied to it.
QFont FontOf(const TFontSettings& settings, QFont font) {
  if (settings.name) {
    font.setFamilies({Text(*settings.name)});
    // Used by the font matching only when the family is not on the system.
    font.setStyleHint(QFont::SansSerif);
  }
  if (settings.height) {
    // A negative height is the character height in pixels; a positive one
    // (cell height) is taken as the same, the difference being the leading.
    const std::int32_t pixels = *settings.height < 0 ? -*settings.height : *settings.height;
    if (pixels > 0) font.setPixelSize(pixels);
  }
  if (settings.style) {
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    for (const std::string& element : *settings.style) {
      if (element == "fsBold") font.setBold(true);
      if (element == "fsItalic") font.setItalic(true);
      if (element == "fsUnderline") font.setUnderline(true);
      if (element == "fsStrikeOut") font.setStrikeOut(true);
    }
  }
  return font;
}

// The font and text colour of a window or of a control with a font of its own.
void ApplyFont(QWidget& widget, const TFontSettings& settings) {
  widget.setFont(FontOf(settings, widget.font()));
  if (settings.colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, *settings.colour);
    palette.setColor(QPalette::Text, *settings.colour);
    widget.setPalette(palette);
  }
}

}  // namespace

TStoredObject ReadStoredForm(formfile::TStream& resource) {
  formfile::SkipResourceHeader(resource);
  TReader reader(resource);
  reader.CheckSignature();
  TStoredObject form = ReadObject(reader, 0);
  reader.Release();
  return form;
}

std::string FormResource(std::string_view name) {
  QFile file(QStringLiteral(":/forms/") +
             QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
             QStringLiteral(".dfm"));
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFormError("No form resource " + std::string(name));
  }
  return file.readAll().toStdString();
}

bool TPublished::SetField(const std::string& name, QWidget* control) const {
  const auto field = fields_.find(name);
  return field != fields_.end() && field->second(control);
}

const std::function<void()>& TPublished::MethodNamed(const std::string& name) const {
  const auto method = methods_.find(name);
  if (method == methods_.end()) throw EFormError("No method " + name + " in " + class_name_);
  return method->second;
}

std::vector<std::string> TPublished::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& field : fields_) names.push_back(field.first);
  return names;
}

// Builds one form: first its controls, then the window itself.
class TFormBuilder {
 public:
  TFormBuilder(TForm& form, const TPublished& published) : form_(form), published_(published) {}

  void Build(const TStoredObject& stored);

 private:
  struct TOrdered {
    std::int32_t tab_order;
    QWidget* control;
  };

  // The window's own settings, gathered before they are applied.
  struct TFormSettings {
    std::optional<std::int32_t> left, top, client_width, client_height;
    bool dialog_frame = false;
    bool stay_on_top = false;
    TFontSettings font;
    QWidget* active_control = nullptr;
    std::function<void()> on_create;
  };

  // Applies the caption and colour at once and gathers the rest, which the
  // window takes only as a whole.
  TFormSettings TakeFormProperties(const TStoredObject& stored);
  // Frame, stay-on-top band, font, position and client size.
  void ApplyWindow(const TFormSettings& settings);
  // Creates one control, stores it in its field and applies its settings.
  void BuildControl(const TStoredObject& stored);
  // The widget that stands for a control class, a child of the form.
  QWidget* CreateControl(const TStoredObject& stored);
  // The settings that only one kind of control has; EFormError for any other.
  void ApplyLabel(QLabel& label, const std::string& property, const TStoredValue& value,
                  const std::string& where);
  void ApplyRichEdit(TRichEdit& editor, const std::string& property, const TStoredValue& value,
                     const std::string& where);
  void ApplyButton(QPushButton& button, const std::string& property, const TStoredValue& value,
                   const std::string& where);

  TForm& form_;
  const TPublished& published_;
  std::vector<TOrdered> tab_order_;
};

void TFormBuilder::Build(const TStoredObject& stored) {
  if (stored.class_name != published_.ClassName()) {
    throw EFormError("Form of class " + stored.class_name + " cannot be loaded into " +
                     published_.ClassName());
  }
  form_.setObjectName(Text(stored.name));
  for (const TStoredObject& child : stored.children) BuildControl(child);
  for (const std::string& field : published_.FieldNames()) {
    if (form_.findChild<QWidget*>(Text(field), Qt::FindDirectChildrenOnly) == nullptr) {
      throw EFormError("No control for the field " + published_.ClassName() + "." + field);
    }
  }
  const TFormSettings settings = TakeFormProperties(stored);
  ApplyWindow(settings);

  std::stable_sort(tab_order_.begin(), tab_order_.end(),
                   [](const TOrdered& a, const TOrdered& b) { return a.tab_order < b.tab_order; });
  for (std::size_t i = 1; i < tab_order_.size(); ++i) {
    QWidget::setTabOrder(tab_order_[i - 1].control, tab_order_[i].control);
  }
  if (settings.active_control != nullptr) settings.active_control->setFocus();
  if (settings.on_create) RunHandler(settings.on_create);
}

TFormBuilder::TFormSettings TFormBuilder::TakeFormProperties(const TStoredObject& stored) {
  TFormSettings settings;
  for (const auto& [property, value] : stored.properties) {
    const std::string where = stored.name + "." + property;
    if (property == "Left") {
      settings.left = Integer(value, where);
    } else if (property == "Top") {
      settings.top = Integer(value, where);
    } else if (property == "ClientWidth") {
      settings.client_width = Integer(value, where);
    } else if (property == "ClientHeight") {
      settings.client_height = Integer(value, where);
    } else if (property == "Caption") {
      form_.setWindowTitle(Text(String(value, where)));
    } else if (property == "BorderStyle") {
      static const char* const kBorders[] = {"bsSizeable", "bsDialog"};
      settings.dialog_frame = Choice(value, kBorders, where) == 1;
    } else if (property == "FormStyle") {
      static const char* const kStyles[] = {"fsNormal", "fsStayOnTop"};
      settings.stay_on_top = Choice(value, kStyles, where) == 1;
    } else if (property == "Color") {
      QPalette palette = form_.palette();
      palette.setColor(QPalette::Window, Colour(value, where));
      form_.setPalette(palette);
    } else if (property == "ActiveControl") {
      settings.active_control =
          form_.findChild<QWidget*>(Text(Ident(value, where)), Qt::FindDirectChildrenOnly);
      if (settings.active_control == nullptr) InvalidValue(where);
    } else if (property == "OnCreate") {
      settings.on_create = published_.MethodNamed(Ident(value, where));
    } else if (property == "OnShow") {
      form_.on_show_ = published_.MethodNamed(Ident(value, where));
    } else if (property == "PixelsPerInch" || property == "TextHeight") {
      Integer(value, where);  // the geometry is taken as it stands
    } else if (!TakeFontProperty(settings.font, property, value, where)) {
      throw EFormError("Unknown property " + where);
    }
  }
  return settings;
}

void TFormBuilder::ApplyWindow(const TFormSettings& settings) {
  ApplyFont(form_, settings.font);
  Qt::WindowFlags flags = Qt::Window;
  if (settings.dialog_frame) {
    // A title bar with the system menu and the close box, and nothing to
    // minimise, maximise or size it with.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
  }
  if (settings.stay_on_top) flags |= Qt::WindowStaysOnTopHint;
  form_.setWindowFlags(flags);
  // Left and Top place the outer corner of the frame, as QWidget::move does.
  if (settings.left || settings.top) {
    form_.move(settings.left.value_or(0), settings.top.value_or(0));
  }
  const int width = settings.client_width.value_or(form_.width());
  const int height = settings.client_height.value_or(form_.height());
  if (settings.dialog_frame) {
    form_.setFixedSize(width, height);
  } else {
    form_.resize(width, height);
  }
  form_.AlignControls();
}

QWidget* TFormBuilder::CreateControl(const TStoredObject& stored) {
  if (stored.class_name == "TLabel") {
    auto* label = new QLabel(&form_);
    label->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    return label;
  }
  if (stored.class_name == "TRichEdit") return new TRichEdit(&form_);
  if (stored.class_name == "TButton") return new QPushButton(&form_);
  throw EFormError("Unknown control class " + stored.class_name + " of " + stored.name);
}

void TFormBuilder::BuildControl(const TStoredObject& stored) {
  if (!stored.children.empty()) throw EFormError("Control " + stored.name + " cannot hold others");
  if (!published_.HasField(stored.name)) {
    throw EFormError("No field " + published_.ClassName() + "." + stored.name);
  }
  QWidget* control = CreateControl(stored);
  control->setObjectName(Text(stored.name));
  if (!published_.SetField(stored.name, control)) {
    throw EFormError("The field " + published_.ClassName() + "." + stored.name + " cannot hold a " +
                     stored.class_name);
  }

  auto* label = dynamic_cast<QLabel*>(control);
  TControlSettings settings;
  for (const auto& [property, value] : stored.properties) {
    const std::string where = stored.name + "." + property;
    if (TakeControlProperty(settings, property, value, where)) continue;
    if (property == "TabOrder" && label == nullptr) {  // a label never takes the focus
      settings.tab_order = Integer(value, where);
    } else if (label != nullptr) {
      ApplyLabel(*label, property, value, where);
    } else if (auto* editor = dynamic_cast<TRichEdit*>(control)) {
      ApplyRichEdit(*editor, property, value, where);
    } else if (auto* button = dynamic_cast<QPushButton*>(control)) {
      ApplyButton(*button, property, value, where);
    }
  }

  if (!settings.parent_font) ApplyFont(*control, settings.font);
  control->setGeometry(settings.left.value_or(control->x()), settings.top.value_or(control->y()),
                       settings.width.value_or(control->width()),
                       settings.height.value_or(control->height()));
  if (settings.top_aligned) form_.top_aligned_.push_back(control);
  if (settings.tab_order) tab_order_.push_back({*settings.tab_order, control});
}

void TFormBuilder::ApplyLabel(QLabel& label, const std::string& property, const TStoredValue& value,
                              const std::string& where) {
  if (property == "Caption") {
    label.setText(Text(String(value, where)));
  } else if (property == "Alignment") {
    static const char* const kAlignments[] = {"taLeftJustify", "taRightJustify", "taCenter"};
    static const Qt::Alignment kQtAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    label.setAlignment(kQtAlignments[Choice(value, kAlignments, where)] | Qt::AlignTop);
  } else if (property == "AutoSize") {
    // A label keeps the size it is given; one that sizes itself to its
    // caption is not made here.
    if (Boolean(value, where)) InvalidValue(where);
  } else {
    throw EFormError("Unknown property " + where);
  }
}

void TFormBuilder::ApplyRichEdit(TRichEdit& editor, const std::string& property,
                                 const TStoredValue& value, const std::string& where) {
  if (property == "ReadOnly") {
    const bool read_only = Boolean(value, where);
    editor.setReadOnly(read_only);
    // Read-only for typing only: the caret can still be placed, text selected
    // and copied, with the mouse and with the keyboard.
    if (read_only) {
      editor.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
  } else if (property == "ScrollBars") {
    static const char* const kScrollBars[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
    const std::size_t bars = Choice(value, kScrollBars, where);
    // Either bar comes up only while the text does not fit in its direction.
    editor.setHorizontalScrollBarPolicy((bars & 1) != 0 ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    editor.setVerticalScrollBarPolicy((bars & 2) != 0 ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
  } else if (property == "WordWrap") {
    editor.setLineWrapMode(Boolean(value, where) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  } else {
    throw EFormError("Unknown property " + where);
  }
}

void TFormBuilder::ApplyButton(QPushButton& button, const std::string& property,
                               const TStoredValue& value, const std::string& where) {
  if (property == "Caption") {
    button.setText(Text(String(value, where)));
  } else if (property == "OnClick") {
    std::function<void()> method = published_.MethodNamed(Ident(value, where));
    QObject::connect(&button, &QPushButton::clicked, &form_,
                     [method = std::move(method)] { RunHandler(method); });
  } else {
    throw EFormError("Unknown property " + where);
  }
}

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::LoadForm(std::string_view resource, const TPublished& published) {
  formfile::TMemoryStream stream;
  stream.WriteBuffer(resource.data(), resource.size());
  stream.SetPosition(0);
  const TStoredObject stored = ReadStoredForm(stream);
  TFormBuilder(*this, published).Build(stored);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (on_show_ && !event->spontaneous()) RunHandler(on_show_);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls();
}

void TForm::AlignControls() {
  int top = 0;
  for (QWidget* control : top_aligned_) {
    control->setGeometry(0, top, width(), control->height());
    top += control->height();
  }
}

}  // namespace vormflip
