/*
 * Fills and drives the background style menu, with one version check behind each decision about
 * the Liquid Glass item. Every item carries its style's raw value; update() refills the menu and
 * selects by that string, and a choice travels back through selectionChanged into the binding. The
 * raw value, not the title or the position, ties an item to its style.
 */
#include "settingsui/background_style_menu.h"

#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/system_info.h"

namespace {

bool runsVersion26OrLater() {
  // Version 26.0.0 itself counts; 25.9 does not.
  return kit::backend().systemInfo().compatibilityVersion >= kit::OperatingSystemVersion{26, 0, 0};
}

}  // namespace

bool isBackgroundStyleAvailable(BackgroundStyle style) {
  return runsVersion26OrLater() || style != BackgroundStyle::realLiquidGlass;
}

void populateBackgroundStyleMenu(PopUpButton& button) {
  button.removeAllItems();
  const bool version26 = runsVersion26OrLater();
  for (BackgroundStyle style : allCases<BackgroundStyle>()) {
    kit::MenuItem* item = button.addItem(displayName(style), rawValue(style));
    item->setEnabled(version26 || style != BackgroundStyle::realLiquidGlass);
  }
}

void selectBackgroundStyleItem(PopUpButton& button, BackgroundStyle style) {
  const QString target = isBackgroundStyleAvailable(style) ? rawValue(style) : rawValue(BackgroundStyle::blurredBackground);
  for (int i = 0; i < button.numberOfItems(); ++i) {
    const QVariant& object = button.itemAt(i)->representedObject();
    if (object.typeId() != QMetaType::QString) continue;
    if (object.toString() == target) {
      button.selectItemAt(i);
      return;
    }
  }
}

BackgroundStylePopUpButton::BackgroundStylePopUpButton(Binding<BackgroundStyle> selection) : selection_(std::move(selection)) {
  onSelectionChanged = [this](kit::MenuItem& item) { selectionChanged(item); };
  update();
}

void BackgroundStylePopUpButton::update() {
  populateBackgroundStyleMenu(*this);
  selectBackgroundStyleItem(*this, selection_());
}

void BackgroundStylePopUpButton::selectionChanged(kit::MenuItem& item) {
  const QVariant& object = item.representedObject();
  if (object.typeId() != QMetaType::QString) return;
  const std::optional<BackgroundStyle> style = optionFromRaw<BackgroundStyle>(object.toString());
  if (!style) return;
  // The item is disabled on these systems, but a selection that still arrives is stored as
  // blurredBackground and the menu is moved to it, so that button and setting agree.
  if (!runsVersion26OrLater() && *style == BackgroundStyle::realLiquidGlass) {
    selection_.write(BackgroundStyle::blurredBackground);
    selectBackgroundStyleItem(*this, BackgroundStyle::blurredBackground);
    return;
  }
  selection_.write(*style);
}
