// How the Win32 port applies a stored form: the control classes it makes, a
// table per class of the properties only that class has, and then the
// system windows, made once every setting is known: the window first, then
// its controls in tab order (the order in which Tab visits them) and the
// others after them.
#pragma once

#include <windows.h>

#include <vector>

#include "app/core/formbuilder.h"
#include "app/win32/win32window.h"

namespace vormflip {

// A stored colour as the system shows it; system colours by GetSysColor.
COLORREF Win32Colour(const TColour& colour);

class TWin32FormPort : public TFormPort {
 public:
  TWin32FormPort(TWin32Window& window, const TPublished& published)
      : window_(window), published_(published) {}

  TControl* CreateControl(const TStoredObject& stored) override;
  bool ApplyClassProperty(TControl& control, const TStoredProperty& property,
                          TControlSettings& settings) override;
  void ApplyControlSettings(TControl& control, const TControlSettings& settings) override;
  void ApplyFormSettings(const TFormSettings& settings,
                         const std::vector<TControl*>& tab_order) override;

 private:
  struct TGathered {
    TControl* control;
    TControlSettings settings;
  };

  TWin32Window& window_;
  const TPublished& published_;
  std::vector<TGathered> controls_;
};

}  // namespace vormflip
