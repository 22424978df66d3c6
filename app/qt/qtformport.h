// How the Qt port applies a stored form to its widgets: the control classes
// it makes, a table per class of the properties only that class has, and the
// gathered settings of every control and of the window.
#pragma once

#include <QColor>

#include "app/core/formbuilder.h"
#include "app/qt/qtwindow.h"

namespace vormflip {

// A stored colour as Qt shows it; system colours come from the application's
// palette.
QColor QtColour(const TColour& colour);

class TQtFormPort : public TFormPort {
 public:
  TQtFormPort(TQtWindow& window, const TPublished& published)
      : window_(window), published_(published) {}

  TControl* CreateControl(const TStoredObject& stored) override;
  bool ApplyClassProperty(TControl& control, const TStoredProperty& property,
                          TControlSettings& settings) override;
  void ApplyControlSettings(TControl& control, const TControlSettings& settings) override;
  void ApplyFormSettings(const TFormSettings& settings,
                         const std::vector<TControl*>& tab_order) override;

 private:
  TQtWindow& window_;
  const TPublished& published_;
};

}  // namespace vormflip
