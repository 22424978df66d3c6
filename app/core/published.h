// The names a window class publishes to its stored form: the fields that
// receive the controls the form creates, and the methods its event
// properties (OnCreate, OnShow, OnClick) name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/toolkit.h"

namespace vormflip {

class TPublished {
 public:
  explicit TPublished(std::string class_name) : class_name_(std::move(class_name)) {}

  // A field of the control type `Control` (TLabel, TButton, TRichEdit).
  template <class Control>
  void Field(const std::string& name, Control*& field) {
    fields_[name] = [&field](TControl* control) {
      field = dynamic_cast<Control*>(control);
      return field != nullptr;
    };
  }
  void Method(const std::string& name, std::function<void()> method) {
    methods_[name] = std::move(method);
  }

  const std::string& ClassName() const { return class_name_; }
  bool HasField(const std::string& name) const { return fields_.contains(name); }
  // Stores the control in the field of that name; false when there is no
  // such field or it cannot hold that kind of control.
  bool SetField(const std::string& name, TControl* control) const {
    const auto field = fields_.find(name);
    return field != fields_.end() && field->second(control);
  }
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> names;
    for (const auto& field : fields_) names.push_back(field.first);
    return names;
  }
  // The method of that name; nullptr when there is none.
  const std::function<void()>* FindMethod(const std::string& name) const {
    const auto method = methods_.find(name);
    return method == methods_.end() ? nullptr : &method->second;
  }

 private:
  std::string class_name_;
  std::map<std::string, std::function<bool(TControl*)>> fields_;
  std::map<std::string, std::function<void()>> methods_;
};

}  // namespace vormflip
