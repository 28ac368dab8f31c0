// The seven later sections of the Options tab, built as the tab builds them: which rows stand,
// which controls are enabled, and what their controls write.

#include "catalogue/app_manager.h"
#include "controls_fixture.h"
#include "fake_option_section_shell.h"
#include "kit/menu.h"
#include "kit/user_defaults.h"
#include "settings/english_strings.h"
#include "settings/notification_badge_switch.h"
#include "settings/settings_manager.h"
#include "settingsui/options_sections.h"
#include "settingsui/other_options_reactions.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/stepper_control.h"
#include "settingsui/toggle_controls.h"
#include "settingsui/trackpad_guide_image_button.h"
#include "support/scoped_env.h"

#include <functional>

namespace {

// Tests call make() for the settings and the context, then show() to build one section from them,
// and find controls by the text a user would see. Rows built by an earlier show() belong to the
// objects of that time, so after another make() the section has to be shown again.
class OptionSectionsTest : public ControlsFixture {
 protected:
  OptionSectionsTest() {
    installEnglishStrings();
  }

  // Settings over `stored` and an empty catalogue, and the tab's context over them.
  OptionsSectionContext& make(const QVariantMap& stored = {}) {
    // The store lives as long as the test and is not emptied here. A test that calls make() in a
    // loop must therefore set every key that differs between its passes.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) defaults.set(it.key(), it.value());
    settings = std::make_unique<SettingsManager>(defaults);
    QObject::connect(settings.get(), &SettingsManager::appsRefreshRequested, settings.get(),
                     [this](bool, bool) { ++refreshes; });
    apps = std::make_unique<AppManager>(defaults, AppManager::Settings{}, false);
    // Lets work deferred by the two managers finish, so that a section is built from settled
    // values.
    backend.virtualClock().runUntilIdle();
    state = std::make_shared<OptionsTabState>();
    context = std::make_unique<OptionsSectionContext>(OptionsSectionContext{*settings, *apps, shell, state, 360});
    return *context;
  }

  // Builds a section into the window, one row under the other.
  void show(OptionsSectionRows (*section)(OptionsSectionContext&)) {
    // Rows of the section shown before must go first, or the searches below would find their
    // controls too.
    window->contentView()->removeAllSubviews();
    double y = 0;
    for (const auto& row : section(*context)) {
      row->setFrame(QRectF(0, y, row->frame().width(), row->frame().height()));
      window->contentView()->addSubview(row);
      y += row->frame().height() + 12;
    }
    // Layout is done at once because tests ask for positions and click right after this call.
    window->contentView()->layoutSubtreeIfNeeded();
  }

  // Collects the views of a type, parents before children and siblings in order. Tests rely on
  // that order when they take the first or second control. A subclass of T is found as well.
  template <typename T>
  std::vector<T*> all() {
    std::vector<T*> out;
    // Held in a std::function because a lambda needs a name to call itself.
    std::function<void(kit::View&)> walk = [&](kit::View& v) {
      if (auto* t = dynamic_cast<T*>(&v)) out.push_back(t);
      for (const auto& child : v.subviews()) walk(*child);
    };
    walk(*window->contentView());
    return out;
  }
  // Returns null when no box has exactly this label, which tests also use to show that a row was
  // left out.
  CheckBox* checkbox(const QString& title) {
    for (CheckBox* box : all<CheckBox>()) {
      if (box->accessibilityLabel() == title) return box;
    }
    return nullptr;
  }
  // Finds a menu by any of its items, chosen or not, so the search works whatever value is stored.
  // The first match wins, so the title given should belong to one menu of the section.
  PopUpButton* menuWith(const QString& itemTitle) {
    for (PopUpButton* popUp : all<PopUpButton>()) {
      for (int i = 0; i < popUp->numberOfItems(); ++i) {
        if (popUp->itemAt(i)->title() == itemTitle) return popUp;
      }
    }
    return nullptr;
  }
  SettingsButton* button(const QString& title) {
    for (SettingsButton* b : all<SettingsButton>()) {
      if (b->title() == title) return b;
    }
    return nullptr;
  }
  bool hasText(const QString& text) {
    for (SettingsText* t : all<SettingsText>()) {
      if (t->text() == text) return true;
    }
    return false;
  }
  // A missing control counts as unavailable. A test that expects false therefore does not show
  // that the control exists, unless it checks that separately.
  static bool available(const SettingsControl* control) {
    return control && control->isEnabled() && control->layer()->opacity() == 1;
  }

  kit::UserDefaults defaults{QStringLiteral("com.marvek.ostrel.app"), QString(), &backend.virtualClock()};
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> apps;
  std::shared_ptr<OptionsTabState> state;
  FakeOptionSectionShell shell;
  // Declared after the objects it was built from, so it is destroyed before them.
  std::unique_ptr<OptionsSectionContext> context;
  int refreshes = 0;
};

// Menus that need the menu-bar item or the Dock icon are dimmed, with their hints, when the
// visibility leaves none; they keep showing the stored value.
TEST_F(OptionSectionsTest, VisibilityDisablesTheMenuBarAndDockControls) {
  struct Case {
    const char* visibility;
    bool menuBar;
    bool dock;
  };
  // Each row of the table gives the two groups of controls separately: DockOnly leaves the Dock
  // pair usable and dims the menu-bar pair, MenuBarOnly does the reverse, and Hidden dims both.
  for (const Case& c : {Case{"DockOnly", false, true}, Case{"DockAndMenuBar", true, true},
                        Case{"MenuBarOnly", true, false}, Case{"Hidden", false, false}}) {
    make({{"tilefoldVisibility", c.visibility}, {"menuBarIcon", "house"}});
    show(otherOptionsSection);
    SCOPED_TRACE(c.visibility);
    // The stored "house" is shown as "Home", and it must stay selected even where the menu is
    // dimmed.
    PopUpButton* icon = menuWith(QStringLiteral("Home"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->selectedItem()->title(), QStringLiteral("Home"));
    EXPECT_EQ(available(icon), c.menuBar);
    EXPECT_EQ(available(menuWith(QStringLiteral("Show all visible apps"))), c.menuBar);
    EXPECT_EQ(available(menuWith(QStringLiteral("Apps list in Tilefold order"))), c.dock);
    EXPECT_EQ(available(checkbox(QStringLiteral("Show more options in the Dock"))), c.dock);
    // A hint stands exactly when its group is dimmed, so each expectation is the opposite of the
    // one for the controls.
    EXPECT_EQ(hasText(englishStrings().value(QStringLiteral("Menu bar apps list visibility hint"))), !c.menuBar);
    EXPECT_EQ(hasText(englishStrings().value(QStringLiteral("Dock icon context menu visibility hint"))), !c.dock);
  }
}

// Stored values that name no case show the defaults; choosing an item stores its raw value.
TEST_F(OptionSectionsTest, MenusShowTheDefaultsForUnknownValuesAndStoreChoices) {
  make({{"menuBarIcon", "bogus"}, {"forceTouchAction", "Explode"}, {"mouseDragAction", 7}});
  show(otherOptionsSection);
  // The menus are looked up by an item that is not selected, because the selection is what is
  // being checked.
  EXPECT_EQ(menuWith(QStringLiteral("Home"))->selectedItem()->title(), QStringLiteral("Grid"));
  EXPECT_EQ(menuWith(QStringLiteral("Hide App"))->selectedItem()->title(), QStringLiteral("None"));
  EXPECT_EQ(menuWith(QStringLiteral("Switch pages"))->selectedItem()->title(), QStringLiteral("Multiple apps selection"));
  PopUpButton* forceTouch = menuWith(QStringLiteral("Hide App"));
  // Item 1 is the one titled "Hide App", and what is stored is "HideApp", the raw value and not
  // the title.
  forceTouch->choose(1);
  EXPECT_EQ(defaults.string(QStringLiteral("forceTouchAction")), QStringLiteral("HideApp"));
}

TEST_F(OptionSectionsTest, TheBadgesCheckboxIsTheSharedSwitch) {
  make();
  QList<bool> monitoring;
  // Connected after make(), so requests sent during set-up are not counted and the list holds just
  // those of the two clicks.
  QObject::connect(settings.get(), &SettingsManager::notificationBadgeMonitoringRequested,
                   [&](bool on) { monitoring << on; });
  show(otherOptionsSection);
  CheckBox* badges = checkbox(QStringLiteral("Show notifications badges"));
  ASSERT_TRUE(badges);
  // Switching on must both save the setting and ask for monitoring to start; switching off must
  // undo both. A box that wrote the setting alone would leave the list empty.
  badges->toggle();
  EXPECT_TRUE(settings->showNotificationBadges());
  badges->toggle();
  EXPECT_EQ(monitoring, (QList<bool>{true, false}));
  EXPECT_FALSE(defaults.boolValue(QStringLiteral("showNotificationBadges")));
}

TEST_F(OptionSectionsTest, AGestureSwitchPausesTheGuideHover) {
  make();
  pauseTrackpadGuideHover(*context);
  EXPECT_FALSE(state->isTrackpadGuideHoverEnabled());
  backend.virtualClock().advance(0.2);
  pauseTrackpadGuideHover(*context);  // no generation: the first pause ends it
  // The clock now stands at 0.35 s from the first pause but at 0.15 s from the second. Hover is
  // back already, so the second call has not made the wait longer.
  backend.virtualClock().advance(0.15);
  EXPECT_TRUE(state->isTrackpadGuideHoverEnabled());
  show(otherOptionsSection);
  ASSERT_EQ(all<TrackpadGuideImageButton>().size(), 1u);
  settings->setEnableTrackpadGestures(false);
  // With gestures off the section is built without the guide picture and without the five-finger
  // box; they are absent, not dimmed.
  show(otherOptionsSection);
  EXPECT_TRUE(all<TrackpadGuideImageButton>().empty());
  EXPECT_FALSE(checkbox(QStringLiteral("Require 5 fingers")));
}

// A click on the guide picture opens the page under the configured site; a malformed site
// address opens nothing.
TEST_F(OptionSectionsTest, TheGuidePictureOpensTheTrackpadPage) {
  make();
  show(otherOptionsSection);
  TrackpadGuideImageButton* guide = all<TrackpadGuideImageButton>().front();
  const QPointF centre = guide->pictureRect().center();
  {
    // The variable is set after the section was built, so the address has to be read at the click
    // and not when the picture is made.
    ScopedEnv site("TILEFOLD_SITE_ADDRESS", "https://example.test/tilefold");
    click(*guide, centre);
  }
  {
    ScopedEnv site("TILEFOLD_SITE_ADDRESS", "not an address");
    click(*guide, centre);
  }
  // One entry for two clicks: the page name was joined to the first address, and the second click
  // added nothing.
  EXPECT_EQ(server().openedURLs(), QList<QUrl>{QUrl(QStringLiteral("https://example.test/tilefold/trackpad.html"))});
}

// Showing the section is enough to bring a stored 9 down to 4, the highest index, without the user
// touching the slider.
TEST_F(OptionSectionsTest, GestureSensitivityStartsInsideItsRange) {
  make({{"gestureSensitivityIndex", 9}});
  show(otherOptionsSection);
  EXPECT_EQ(settings->gestureSensitivityIndex(), 4);
}

// The minus button and "Remove All Empty Icons" wait for a first empty tile; plus never waits.
TEST_F(OptionSectionsTest, EmptyIconControlsFollowTheCount) {
  struct Case {
    int count;
    bool minus, removeAll;
  };
  // One tile is the edge: 0 leaves nothing to remove, and from 1 on both ways of removing are
  // open.
  for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{5, true, true}}) {
    make({{"emptyIconsCount", c.count}});
    show(emptyIconsSection);
    const auto steppers = all<EmptyIconStepperControl>();
    // Checked before the indexing below; the minus button comes first and plus second.
    ASSERT_EQ(steppers.size(), 2u);
    EXPECT_EQ(steppers[0]->systemImage(), QStringLiteral("minus"));
    EXPECT_EQ(steppers[0]->isEnabled(), c.minus) << c.count;
    EXPECT_TRUE(steppers[1]->isEnabled());
    EXPECT_EQ(button(QStringLiteral("Remove All Empty Icons"))->isEnabled(), c.removeAll) << c.count;
  }
}

// Holding plus adds a tile at once and another 0.4 s later; the row follows the count in place.
TEST_F(OptionSectionsTest, HoldingPlusAddsTilesAndTheRowFollows) {
  make();
  show(emptyIconsSection);
  // These pointers are used to the end of the test without another show(), which works because the
  // row updates its controls and does not replace them.
  const auto steppers = all<EmptyIconStepperControl>();
  press(*steppers[1], {15, 15});
  // Runs what is due now without moving the clock, so the first tile must come from the press
  // itself and not from the repeat.
  advance(0);
  EXPECT_EQ(defaults.integer(AppManager::emptyIconsCountKey), 1);
  EXPECT_TRUE(steppers[0]->isEnabled());
  EXPECT_TRUE(button(QStringLiteral("Remove All Empty Icons"))->isEnabled());
  // This passes the repeat at 0.4 s but ends before another one, so the count is exactly 2 when
  // the button is let go.
  advance(0.45);
  release(*steppers[1], {15, 15});
  EXPECT_EQ(defaults.integer(AppManager::emptyIconsCountKey), 2);
  button(QStringLiteral("Remove All Empty Icons"))->performClick();
  advance(0);
  EXPECT_EQ(defaults.integer(AppManager::emptyIconsCountKey), 0);
  EXPECT_FALSE(steppers[0]->isEnabled());
  EXPECT_FALSE(button(QStringLiteral("Remove All Empty Icons"))->isEnabled());
}

// The compact window dims the full-screen rows, drops their folder rows and shows 100 %.
TEST_F(OptionSectionsTest, CompactModeDimsTheGridRows) {
  for (const bool compact : {false, true}) {
    make({{"compactMode", compact}, {"autoDetectGridScale", false}, {"gridScalePercent", 130}});
    show(gridSection);
    SCOPED_TRACE(compact ? "compact" : "full screen");
    EXPECT_EQ(hasText(QStringLiteral("Not available in compact mode")), compact);
    // The stored scale is 130 in both passes; the compact one must show 100% in its place without
    // needing another stored value.
    EXPECT_EQ(hasText(QStringLiteral("100%")), compact);
    EXPECT_EQ(hasText(QStringLiteral("130%")), !compact);
    // The folder rows are left out in compact mode, so they are tested for null, while the rows
    // below stay and are tested for being dimmed.
    EXPECT_EQ(checkbox(QStringLiteral("Apply scaling to folders")) != nullptr, !compact);
    EXPECT_EQ(checkbox(QStringLiteral("Show folders names")) != nullptr, !compact);
    EXPECT_EQ(available(checkbox(QStringLiteral("Set scaling automatically"))), !compact);
    // Page indicators do not depend on the full-screen grid, so this box stays usable in both
    // modes.
    EXPECT_TRUE(available(checkbox(QStringLiteral("Show page indicators"))));
    EXPECT_EQ(available(menuWith(QStringLiteral("5 (default)"))), !compact);
    EXPECT_EQ(available(button(QStringLiteral("Advanced layout settings"))), !compact);
  }
}

TEST_F(OptionSectionsTest, TheAdvancedSheetOpensOnTheNextTurn) {
  make();
  int presented = 0;
  context->presentAdvancedLayoutSheet = [&] { ++presented; };
  // The test supplies both hooks before the section is shown. This one puts the action on the
  // queue of the virtual clock, so the count must still be 0 right after the click and becomes 1
  // when the queue is run.
  context->performOnMainQueue = [](std::function<void()> action) { kit::mainQueue().async(std::move(action)); };
  show(gridSection);
  button(QStringLiteral("Advanced layout settings"))->performClick();
  EXPECT_EQ(presented, 0);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(presented, 1);
}

// While either import runs both buttons wait; only the running one says so.
TEST_F(OptionSectionsTest, ImportButtonsFollowTheFlags) {
  struct Case {
    bool automatic, manual;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    make();
    // The flags are set before show(), so the titles and the enabled state are those the buttons
    // are built with.
    state->setImporting(c.automatic);
    state->setManualImporting(c.manual);
    show(launchpadImportSection);
    // Taken by position, automatic first and folder second, because the titles change while an
    // import runs.
    const auto buttons = all<SettingsButton>();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->title(), c.automatic ? QStringLiteral("Importing...") : QStringLiteral("Automatic"));
    EXPECT_EQ(buttons[1]->title(), c.manual ? QStringLiteral("Importing...") : QStringLiteral("Choose folder"));
    for (auto* b : buttons) EXPECT_EQ(b->isEnabled(), !c.automatic && !c.manual);
  }
}

TEST_F(OptionSectionsTest, TwoPageSimplificationNeedsTheStandardStyleOutsideCompactMode) {
  struct Case {
    bool compact;
    const char* style;
    bool enabled;
  };
  // Each of the last two cases breaks one of the two conditions, so neither can be dropped
  // unnoticed.
  for (const Case& c : {Case{false, "Standard", true}, Case{false, "LaunchpadStyle", false},
                        Case{true, "Standard", false}}) {
    make({{"compactMode", c.compact}, {"pageSwitchingStyle", c.style}, {"simplifyAnimationForTwoPages", true}});
    show(performanceSection);
    CheckBox* box = checkbox(QStringLiteral("Simplify the animation in case of 2 pages"));
    ASSERT_TRUE(box);
    EXPECT_EQ(available(box), c.enabled) << c.style;
    // The stored choice stays visible while the box is dimmed, so it is still there when the box
    // becomes usable again.
    EXPECT_TRUE(box->isOn());
  }
}

}  // namespace
