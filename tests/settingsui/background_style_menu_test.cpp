#include "controls_fixture.h"
#include "kit/menu.h"
#include "settingsui/background_style_menu.h"

namespace {

class BackgroundStyleMenuTest : public ControlsFixture {
 protected:
  void runVersion(int major) { backend.mutableSystemInfo().compatibilityVersion = kit::OperatingSystemVersion{major, 0, 0}; }
  QStringList represented(const PopUpButton& b) const {
    QStringList out;
    for (int i = 0; i < b.numberOfItems(); ++i) out << b.itemAt(i)->representedObject().toString();
    return out;
  }
  BackgroundStyle stored = BackgroundStyle::realLiquidGlass;
};

// Seven items in declaration order with their raw values; Liquid Glass is offered from version 26
// on, and before that a stored Liquid Glass shows "White blur" and stays stored.
TEST_F(BackgroundStyleMenuTest, ItemsAndSelectionBelowAndAtVersion26) {
  const QStringList raw = {"TransparentWhite", "TransparentBlack", "RealLiquidGlass", "Classic", "AppleLaunchpadBlur",
                           "AppleLaunchpadBlurWallpaper", "Background picture"};
  struct Case {
    int version;
    bool glassEnabled;
    QString selected;
  };
  for (const Case& c : {Case{15, false, "Classic"}, Case{26, true, "RealLiquidGlass"}}) {
    runVersion(c.version);
    auto button = std::make_shared<BackgroundStylePopUpButton>(Binding<BackgroundStyle>::to(stored));
    button->update();  // a second rebuild leaves the same seven items
    EXPECT_EQ(represented(*button), raw) << c.version;
    for (int i = 0; i < button->numberOfItems(); ++i)
      EXPECT_EQ(button->itemAt(i)->isEnabled(), i != 2 || c.glassEnabled) << c.version << " item " << i;
    ASSERT_NE(button->selectedItem(), nullptr);
    EXPECT_EQ(button->selectedItem()->representedObject().toString(), c.selected) << c.version;
    EXPECT_EQ(button->itemAt(3)->title(), QStringLiteral("White blur"));
    EXPECT_EQ(stored, BackgroundStyle::realLiquidGlass) << "showing changes nothing stored";
    EXPECT_EQ(isBackgroundStyleAvailable(BackgroundStyle::realLiquidGlass), c.glassEnabled);
  }
}

// A choice through the menu writes the binding; before 26 a chosen Liquid Glass item (were it
// enabled) becomes "Classic"; an item without a style's raw value changes nothing.
TEST_F(BackgroundStyleMenuTest, ChoicesWriteTheBinding) {
  runVersion(15);
  stored = BackgroundStyle::transparentWhite;
  auto button = place(std::make_shared<BackgroundStylePopUpButton>(Binding<BackgroundStyle>::to(stored)), QRectF(10, 10, 200, 22));
  server().setMenuChooser([](kit::Menu& menu) { return menu.itemAt(4); });
  click(*button, {20, 10});
  EXPECT_EQ(stored, BackgroundStyle::darkBlur);
  EXPECT_EQ(button->indexOfSelectedItem(), 4);

  button->selectionChanged(*button->itemAt(2));
  EXPECT_EQ(stored, BackgroundStyle::blurredBackground);
  EXPECT_EQ(button->indexOfSelectedItem(), 3);

  kit::MenuItem* odd = button->addItem(QStringLiteral("Other"), 42);
  button->selectionChanged(*odd);
  EXPECT_EQ(stored, BackgroundStyle::blurredBackground);
}

}  // namespace
