#pragma once
// The pop-up button that chooses the launcher's background style: one item per style in
// declaration order, titled with the style's label and carrying its raw value. The real Liquid
// Glass style needs system version 26 or later: before that its item is shown disabled and a
// stored Liquid Glass style shows the "White blur" item ("Classic"), leaving the setting as it is.
// Main thread only.

#include "settings/settings_options.h"
#include "settingsui/settings_buttons.h"

// Whether the running system offers `style`.
bool isBackgroundStyleAvailable(BackgroundStyle style);
// Replaces the button's items with the seven style items.
void populateBackgroundStyleMenu(PopUpButton& button);
// Selects the item showing `style` ("Classic" for an unavailable one); no match keeps the selection.
void selectBackgroundStyleItem(PopUpButton& button, BackgroundStyle style);

class BackgroundStylePopUpButton : public PopUpButton {
 public:
  explicit BackgroundStylePopUpButton(Binding<BackgroundStyle> selection);

  // Rebuilds the items and selects the bound style.
  void update() override;
  // The chosen item's style into the binding; items without a style's raw value change nothing.
  void selectionChanged(kit::MenuItem& item);

 private:
  Binding<BackgroundStyle> selection_;
};
