#include "controls_fixture.h"
#include "kit/menu.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/toggle_controls.h"

#include <QPainter>

namespace {

using SettingsControlsTest = ControlsFixture;

// Symbols the desktop's theme lacks are drawn by our own glyphs (the test desktop has no icons at
// all); a symbol nothing can draw takes no room: no blank square before a title.
TEST_F(SettingsControlsTest, SymbolsAreDrawnOrLeaveNoRoom) {
  QStringList names{"chevron.right", "arrow.clockwise", "hand.pinch", "photo", "textformat.abc", "checkmark.seal.fill"};
  for (const auto& info : OtherTabView::sectionTable()) names << QString::fromLatin1(info.icon);
  for (const QString& name : names) {
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawSymbol(painter, name, QRectF(0, 0, 36, 36), Qt::black);
    painter.end();
    int inked = 0;
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 36; ++x) inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 20) << name.toStdString();
    EXPECT_TRUE(symbolShows(name)) << name.toStdString();
  }

  const QString unknown = QStringLiteral("no.such.symbol");
  EXPECT_FALSE(symbolShows(unknown));
  EXPECT_TRUE(std::make_shared<SymbolImageView>(unknown, 14)->isHidden());
  EXPECT_FALSE(std::make_shared<SymbolImageView>(QStringLiteral("globe"), 14)->isHidden());
  const double plain = SettingsButton(SettingsButton::Kind::push, QStringLiteral("Refresh")).sizeThatFits(400).width();
  EXPECT_EQ(SettingsButton(SettingsButton::Kind::push, QStringLiteral("Refresh"), {}, unknown).sizeThatFits(400).width(), plain);
  EXPECT_EQ(SettingsButton(SettingsButton::Kind::push, QStringLiteral("Refresh"), {}, QStringLiteral("arrow.clockwise"))
                .sizeThatFits(400)
                .width(),
            plain + 20);
}

// Only the symbol of the square check box toggles; its look follows the bound value, also when
// the value changes elsewhere.
TEST_F(SettingsControlsTest, CheckBoxFlipsOnItsSymbolOnly) {
  bool on = false;
  auto box = place(std::make_shared<CheckBox>(Binding<bool>::to(on), QStringLiteral("Label")), QRectF(10, 10, 120, 20));
  EXPECT_EQ(box->symbolName(), QStringLiteral("square"));
  click(*box, {80, 10});
  EXPECT_FALSE(on) << "the label is outside the button";
  click(*box, {9, 10});
  EXPECT_TRUE(on);
  EXPECT_EQ(box->symbolName(), QStringLiteral("checkmark.square.fill"));
  EXPECT_EQ(box->symbolColor(), kit::ControlStyle::accent());
  on = false;
  box->update();
  EXPECT_EQ(box->symbolName(), QStringLiteral("square"));
  EXPECT_EQ(box->symbolColor(), kit::ControlStyle::current().secondaryLabel());
}

// The leading row: the title toggles too; aligned, the title starts after the 18-point column
// and an 11-point gap, else after 16 points shifted by one and a 3-point gap.
TEST_F(SettingsControlsTest, LeadingCheckboxRowAlignsWithSectionTitles) {
  bool on = false;
  auto row = place(std::make_shared<SettingsLeadingCheckboxRow>(QStringLiteral("Show names"), Binding<bool>::to(on), true),
                   QRectF(10, 10, 300, 20));
  EXPECT_DOUBLE_EQ(row->titleView().frame().left(), 29);
  EXPECT_EQ(row->checkBox().accessibilityLabel(), QStringLiteral("Show names"));
  click(row->titleView(), {5, 5});
  EXPECT_TRUE(on);
  row->setAlignWithCollapsedSectionTitles(false);
  EXPECT_DOUBLE_EQ(row->titleView().frame().left(), 19);
  EXPECT_DOUBLE_EQ(row->checkBox().frame().left(), -1);
  click(row->checkBox(), {8, 10});
  EXPECT_FALSE(on);
}

// Collapsing removes the separator and the content; the chevron turns a quarter.
// A row of buttons that the desktop's font makes wider than the row goes on in lines beside its
// picture instead of running past the section's edge.
TEST_F(SettingsControlsTest, AWrappingRowKeepsItsButtonsInside) {
  auto row = std::make_shared<SettingsRow>(12);
  row->setWrapsLeading(true);
  auto picture = std::make_shared<kit::View>();
  row->addLeading(picture, 48);
  std::vector<std::shared_ptr<SettingsButton>> buttons;
  for (const char* title : {"Add", "Remove", "Reveal in the file manager"}) {
    buttons.push_back(std::make_shared<SettingsButton>(SettingsButton::Kind::push, QString::fromLatin1(title)));
    row->addLeading(buttons.back());
  }
  double oneLine = 48;
  for (const auto& b : buttons) oneLine += 12 + b->sizeThatFits(1000).width();

  struct Case {
    double width;
    bool wraps;
  };
  for (const Case c : {Case{oneLine + 10, false}, Case{oneLine - 10, true}, Case{oneLine * 0.6, true}}) {
    const QSizeF size = row->sizeThatFits(c.width);
    row->setFrame(QRectF(QPointF(), size));
    row->layoutSubtreeIfNeeded();
    for (const auto& b : buttons) {
      EXPECT_LE(b->frame().right(), c.width + 0.01) << c.width;
      EXPECT_LE(b->frame().bottom(), size.height() + 0.01) << c.width;
      EXPECT_GE(b->frame().left(), 48 + 12) << c.width;
    }
    EXPECT_EQ(buttons[2]->frame().top() > buttons[0]->frame().top(), c.wraps) << c.width;
    EXPECT_EQ(picture->frame().left(), 0);
  }
}

TEST_F(SettingsControlsTest, CollapsibleSectionFoldsItsContent) {
  bool collapsed = false;
  auto section = place(std::make_shared<CollapsibleSettingsSection>(QStringLiteral("Design"), QStringLiteral("paintbrush"),
                                                                    Binding<bool>::to(collapsed), 4, 10, QColor(0, 0, 0, 20), 12),
                       QRectF(0, 0, 400, 300));
  auto row = std::make_shared<SettingsText>(QStringLiteral("Row"));
  section->content().addArrangedSubview(row);
  const double expanded = section->sizeThatFits(400).height();
  EXPECT_TRUE(section->showsSeparator());
  EXPECT_DOUBLE_EQ(section->chevronRotation(), 90);
  EXPECT_FALSE(section->content().isHidden());
  EXPECT_DOUBLE_EQ(section->content().insets().top, 13);

  click(*section, section->headerRect().center());
  EXPECT_TRUE(collapsed);
  // The content fades out over the header's animation, then goes with its rows.
  EXPECT_TRUE(section->isContentLeaving());
  EXPECT_FALSE(section->content().isHidden());
  advance(0.26);
  EXPECT_FALSE(section->isContentLeaving());
  EXPECT_TRUE(section->content().isHidden());
  EXPECT_TRUE(section->content().arrangedSubviews().empty());
  EXPECT_FALSE(section->showsSeparator());
  EXPECT_DOUBLE_EQ(section->chevronRotation(), 0);
  EXPECT_LT(section->sizeThatFits(400).height(), expanded);
  click(*section, {200, 290});  // below the header: nothing
  EXPECT_TRUE(collapsed);
}

// The feathers follow the scroll geometry: the top one grows with the offset up to 24 points, the
// bottom one is what lies below the visible part, at most a tenth of its height.
TEST_F(SettingsControlsTest, ScrollFeathers) {
  struct Case {
    double offset, content, visible;
    double top, bottom;
  };
  for (const Case c : {Case{0, 1000, 300, 0, 30}, Case{10, 1000, 300, 10, 30}, Case{500, 1000, 300, 24, 30},
                       Case{690, 1000, 300, 24, 10}, Case{700, 1000, 300, 24, 0}, Case{0, 200, 300, 0, 0}, Case{-5, 1000, 300, 0, 30}}) {
    EXPECT_DOUBLE_EQ(SettingsScrollView::topFeatherHeight(c.offset, 0), c.top) << c.offset;
    EXPECT_DOUBLE_EQ(SettingsScrollView::bottomFeatherHeight(c.content, 0, c.offset, c.visible), c.bottom) << c.offset;
  }
  auto scroll = place(std::make_shared<SettingsScrollView>(), QRectF(0, 0, 300, 300));
  scroll->setFeathersEnabled(true);
  for (int i = 0; i < 40; ++i) {
    auto row = std::make_shared<SettingsText>(QStringLiteral("Row %1").arg(i));
    row->setFrame(QRectF(0, 0, 100, 25));
    scroll->stack().addArrangedSubview(row, QStringLiteral("row%1").arg(i));
  }
  scroll->setNeedsLayout();
  window->contentView()->layoutSubtreeIfNeeded();
  EXPECT_DOUBLE_EQ(scroll->topFeather(), 0);
  EXPECT_DOUBLE_EQ(scroll->bottomFeather(), 30);
  ASSERT_TRUE(scroll->scrollToIdentity(QStringLiteral("row20")));
  EXPECT_GT(scroll->scrollView().offsetY(), 0);
  EXPECT_DOUBLE_EQ(scroll->topFeather(), 24);
  ASSERT_NE(scroll->scrollView().layer()->mask(), nullptr);
  EXPECT_FALSE(scroll->scrollToIdentity(QStringLiteral("missing")));
}

TEST_F(SettingsControlsTest, SegmentedPickerReportsTheUsersChoiceOnly) {
  std::vector<int> chosen;
  auto picker = place(std::make_shared<SegmentedPicker>(QStringList{"Apps", "Folders", "Options"}), QRectF(10, 10, 300, 24));
  picker->onChange = [&](int i) { chosen.push_back(i); };
  click(*picker, picker->segmentRect(2).center());
  click(*picker, picker->segmentRect(2).center());
  picker->setSelectedIndex(0);
  picker->setSelectedIndex(7);
  EXPECT_EQ(picker->selectedIndex(), -1);
  click(*picker, picker->segmentRect(1).center());
  EXPECT_EQ(chosen, (std::vector<int>{2, 1}));
}

// A pop-up's items need no actions: the chosen enabled item is selected and reported; disabled
// items and a dismissed menu change nothing.
TEST_F(SettingsControlsTest, PopUpButtonSelectsTheChosenItem) {
  auto popUp = place(std::make_shared<PopUpButton>(), QRectF(10, 10, 160, 22));
  popUp->addItem(QStringLiteral("One"), 1);
  popUp->addItem(QStringLiteral("Two"), 2)->setEnabled(false);
  popUp->addItem(QStringLiteral("Three"), 3);
  QVariantList reported;
  popUp->onSelectionChanged = [&](kit::MenuItem& item) { reported << item.representedObject(); };
  EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
  int pick = 2;
  server().setMenuChooser([&](kit::Menu& menu) { return pick < 0 ? nullptr : menu.itemAt(pick); });
  click(*popUp, {20, 10});
  EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
  pick = 1;
  click(*popUp, {20, 10});
  pick = -1;
  click(*popUp, {20, 10});
  EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
  EXPECT_EQ(reported, (QVariantList{3}));
  EXPECT_FALSE(popUp->itemAt(0)->hasAction()) << "the items keep no action";
}

TEST_F(SettingsControlsTest, ButtonsRunTheirActionOnAReleaseInsideWhileEnabled) {
  int runs = 0;
  auto button = place(std::make_shared<SettingsButton>(SettingsButton::Kind::push, QStringLiteral("Hide all"), [&] { ++runs; }),
                      QRectF(10, 10, 100, 22));
  click(*button, {50, 11});
  press(*button, {50, 11});
  release(*button, {150, 11});  // dragged off: no click
  button->setEnabled(false);
  click(*button, {50, 11});
  EXPECT_EQ(runs, 1);
}

}  // namespace
