// Windows built from their stored settings: a form resource, read with the
// library's TReader, becomes a top-level widget with its controls.
//
// What a form may hold:
//   form     Caption, Left, Top, ClientWidth, ClientHeight, BorderStyle
//            (bsDialog, bsSizeable), FormStyle (fsNormal, fsStayOnTop), Color,
//            Font.*, ActiveControl, OnCreate, OnShow, PixelsPerInch and
//            TextHeight (accepted; the geometry is taken as it stands)
//   TLabel   QLabel: Left, Top, Width, Height, Caption, Alignment, AutoSize
//            (False only), Font.*, ParentFont, Align
//   TRichEdit  TRichEdit: the geometry, Align (alNone, alTop), ReadOnly,
//            ScrollBars, WordWrap, TabOrder, Font.*, ParentFont
//   TButton  QPushButton: the geometry, Caption ("&" marks the mnemonic),
//            TabOrder, OnClick, Font.*, ParentFont
// Font.* is Font.Name (a sans-serif family stands in when it is missing),
// Font.Height (negative: the character height in pixels), Font.Color,
// Font.Style (fsBold, fsItalic, fsUnderline, fsStrikeOut) and Font.Charset
// (ignored: texts are shown through the system's code page). A control takes
// the form's font until a Font.* setting of its own; ParentFont = True after
// it goes back to the form's.
//
// Anything else fails loudly with EFormError: the forms are part of the
// program, so an unknown name is a mistake to be caught by the tests rather
// than a setting to be dropped without a word.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formfile/errors.h"
#include "formfile/stream.h"

namespace vormflip {

// A stored setting that cannot be applied: an unknown class, property, value,
// field or handler.
class EFormError : public formfile::Exception {
 public:
  using Exception::Exception;
};

// One value of a stored property.
struct TStoredIdent {
  std::string word;
  bool operator==(const TStoredIdent&) const = default;
};
using TStoredSet = std::vector<std::string>;
using TStoredValue = std::variant<std::int32_t, TStoredIdent, std::string, TStoredSet>;

// One object of a form: its class, its name, its properties in stored order
// and its children.
struct TStoredObject {
  std::string class_name;
  std::string name;
  std::vector<std::pair<std::string, TStoredValue>> properties;
  std::vector<TStoredObject> children;
};

// Reads the form of a form resource file (resource header, then the form
// stream) from the stream's position. Stream errors come from the reader;
// values the loader has no use for (floats, binary data, lists, collections)
// and inherited objects raise EFormError.
TStoredObject ReadStoredForm(formfile::TStream& resource);

// The bytes of one of the program's form resources, by its name ("mainform",
// "ureport"); built from app/forms/NAME.txt and embedded at build time.
std::string FormResource(std::string_view name);

// The names a window class publishes to its form: the fields that receive the
// controls the form creates, and the methods its event properties name.
class TPublished {
 public:
  explicit TPublished(std::string class_name) : class_name_(std::move(class_name)) {}

  template <class Control>
  void Field(const std::string& name, Control*& field) {
    fields_[name] = [&field](QWidget* control) {
      field = dynamic_cast<Control*>(control);
      return field != nullptr;
    };
  }
  void Method(const std::string& name, std::function<void()> method) {
    methods_[name] = std::move(method);
  }

  const std::string& ClassName() const { return class_name_; }
  // Stores the control in the field of that name; false when there is no such
  // field or it cannot hold that kind of control.
  bool SetField(const std::string& name, QWidget* control) const;
  bool HasField(const std::string& name) const { return fields_.count(name) != 0; }
  // The method of that name; EFormError when there is none.
  const std::function<void()>& MethodNamed(const std::string& name) const;
  std::vector<std::string> FieldNames() const;

 private:
  std::string class_name_;
  std::map<std::string, std::function<bool(QWidget*)>> fields_;
  std::map<std::string, std::function<void()>> methods_;
};

// A window whose look comes from its stored settings.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

 protected:
  // Creates the controls of the form resource, stores them in the published
  // fields, applies every stored setting and then runs OnCreate, at the
  // creation boundary of the error box.
  void LoadForm(std::string_view resource, const TPublished& published);

  // OnShow runs when the window is shown by the program, before it is drawn;
  // not when the window system shows it again after a minimise.
  void showEvent(QShowEvent* event) override;
  // Keeps the controls aligned to the top at the full client width.
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TFormBuilder;
  void AlignControls();

  std::function<void()> on_show_;
  std::vector<QWidget*> top_aligned_;
};

}  // namespace vormflip
