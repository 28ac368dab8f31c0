/*
 * Checks the rules between the controls of the Options tab and the stored settings: which writes
 * are dropped, how slider positions become percents and how values are held in range. A test calls
 * make() with the stored values it needs, works on the OptionSectionActions it returns and reads
 * the result from the settings or from the store beneath them. All time is virtual, so deferred
 * work runs when the test says so.
 */
#include "settingsui/option_section_actions.h"

#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

namespace {

class OptionSectionActionsTest : public ::testing::Test {
 protected:
  OptionSectionActionsTest() {}
  ~OptionSectionActionsTest() override {}

  // Fresh settings over `stored` (in memory), with their deferred set-up done.
  OptionSectionActions& make(const QVariantMap& stored) {
    // Actions use the settings and the settings use the store, so they are taken down in that
    // order before the store is replaced.
    actions.reset();
    settings.reset();
    defaultsStore = std::make_unique<kit::UserDefaults>(QStringLiteral("com.marvek.ostrel.app"), QString(),
                                                        &backend.virtualClock());
    // The values must be in the store before the settings are built over it, as a stored value
    // would be in a normal start.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) defaultsStore->set(it.key(), it.value());
    settings = std::make_unique<SettingsManager>(*defaultsStore);
    backend.virtualClock().runUntilIdle();
    actions = std::make_unique<OptionSectionActions>(*settings);
    return *actions;
  }

  // Declared first and so destroyed last, because the store is given this backend's clock.
  kit::TestBackend backend;
  std::unique_ptr<kit::UserDefaults> defaultsStore;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<OptionSectionActions> actions;
};

// The full-screen writes are dropped while the compact window is in use, and only then.
struct GuardCase {
  const char* name;
  std::function<void(OptionSectionActions&)> write;
  // Reads as int so that a switch and a number fit the same table; a switch counts as 0 or 1.
  std::function<int(const SettingsManager&)> read;
  int before;
  int afterOutsideCompactMode;
};

class CompactModeGuardTest : public OptionSectionActionsTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CompactModeGuardTest, DropsTheWriteOnlyInCompactMode) {
  const GuardCase& c = GetParam();
  // The same write is made in both modes over otherwise equal settings, so a control that never
  // writes fails in the second pass.
  for (const bool compact : {true, false}) {
    OptionSectionActions& a =
        make({{"compactMode", compact}, {"autoDetectGridScale", false}, {"gridScalePercent", 105}, {"normalModeRows", 5}});
    // Makes sure that set-up has left the starting value alone; otherwise an unchanged value below
    // would prove nothing.
    ASSERT_EQ(c.read(*settings), c.before);
    c.write(a);
    EXPECT_EQ(c.read(*settings), compact ? c.before : c.afterOutsideCompactMode) << (compact ? "compact" : "full screen");
  }
}

// The scale is written once as a percent and once as a slider position, and position 7 is the 130
// stop, so both ways in must pass the same guard.
INSTANTIATE_TEST_SUITE_P(
    Writes, CompactModeGuardTest,
    ::testing::Values(
        GuardCase{"gridScale", [](OptionSectionActions& a) { a.setGridScalePercent(130); },
                  [](const SettingsManager& s) { return s.gridScalePercent(); }, 105, 130},
        GuardCase{"gridScaleSlider", [](OptionSectionActions& a) { a.commitGridScalePosition(7, false); },
                  [](const SettingsManager& s) { return s.gridScalePercent(); }, 105, 130},
        GuardCase{"automaticScaling", [](OptionSectionActions& a) { a.setAutoDetectGridScale(true); },
                  [](const SettingsManager& s) { return int(s.autoDetectGridScale()); }, 0, 1},
        GuardCase{"rows", [](OptionSectionActions& a) { a.setNormalModeRows(6); },
                  [](const SettingsManager& s) { return s.normalModeRows(); }, 5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored 130 is not what the slider shows: in compact mode it rests at position 4, the stop
// for 100.
TEST_F(OptionSectionActionsTest, CompactModeShowsTheCentreStop) {
  OptionSectionActions& a = make({{"compactMode", true}, {"autoDetectGridScale", false}, {"gridScalePercent", 130}});
  EXPECT_EQ(a.displayedGridScalePercent(), 100);
  EXPECT_EQ(a.gridScalePosition(), 4.0);
}

// Dragging to exactly 100 keeps automatic scaling; any other percent ends it and is saved.
TEST_F(OptionSectionActionsTest, OnlyAPercentOtherThan100EndsAutomaticScaling) {
  struct Case {
    double position;
    int percent;
    bool stillAutomatic;
  };
  // Position 4 is the stop for 100 and position 6 the one for 110. Both start from 90, so even the
  // move to 100 is a real change of the percent.
  for (const Case& c : {Case{4, 100, true}, Case{6, 110, false}}) {
    OptionSectionActions& a = make({{"autoDetectGridScale", true}, {"gridScalePercent", 90}});
    settings->setGridScalePercent(90);  // detection may have chosen another stop
    a.commitGridScalePosition(c.position, false);
    EXPECT_EQ(settings->gridScalePercent(), c.percent);
    EXPECT_EQ(settings->autoDetectGridScale(), c.stillAutomatic) << c.percent;
    if (!c.stillAutomatic) {
      // Read from the store itself, since the value held by the settings would not show that it
      // was saved.
      EXPECT_EQ(defaultsStore->object("gridScalePercent"), QVariant(c.percent));
    }
  }
}

// Positions land on the stops (grid scale) or the 5 % steps (folder name); Alt gives every
// whole percent between them.
TEST_F(OptionSectionActionsTest, SlidersLandOnTicksUnlessAltIsHeld) {
  struct Case {
    double position;
    bool alt;
    int gridScale;
    int folderName;
  };
  // At 3.4 without Alt both sliders fall back to tick 3, which is 95 for the scale and 70 + 3 * 5
  // = 85 for the name. With Alt the scale goes 0.4 of the way from 95 to 100, giving 97, and the
  // name gets 70 + 3.4 * 5 = 87. Position 12 is past the end of the scale, which stays at 150, but
  // is the name's last tick, 130; -3 gives the lowest value of each.
  for (const Case& c : {Case{3.4, false, 95, 85}, Case{3.4, true, 97, 87}, Case{0.4, true, 58, 72},
                        Case{8, false, 150, 110}, Case{12, false, 150, 130}, Case{-3, false, 50, 70}}) {
    OptionSectionActions& a =
        make({{"autoDetectGridScale", false}, {"gridScalePercent", 100}, {"folderNamePositionPercent", 100}});
    a.commitGridScalePosition(c.position, c.alt);
    a.commitFolderNamePosition(c.position, c.alt);
    EXPECT_EQ(settings->gridScalePercent(), c.gridScale) << c.position << (c.alt ? " alt" : "");
    EXPECT_EQ(settings->folderNamePositionPercent(), c.folderName) << c.position << (c.alt ? " alt" : "");
  }
}

TEST_F(OptionSectionActionsTest, AMoveWithinTwoHundredthsWritesNothing) {
  OptionSectionActions& a = make({{"autoDetectGridScale", true}});
  settings->setGridScalePercent(100);
  int announced = 0;
  // Connected after the percent is set to 100, so the count covers the two commits and nothing
  // from set-up.
  QObject::connect(settings.get(), &SettingsManager::settingChanged, [&](const QString&) { ++announced; });
  // Alt is held so that landing on a tick cannot be what swallows the small move.
  a.commitGridScalePosition(4.02, true);
  a.commitFolderNamePosition(a.folderNamePosition() + 0.02, true);
  EXPECT_EQ(announced, 0);
}

// Seven rows bring the icon size down to 80 percent; going back to five changes the rows alone and
// does not restore the size.
TEST_F(OptionSectionActionsTest, FiveRowsAfterSevenKeepTheSmallerIcons) {
  OptionSectionActions& a = make({});
  a.setNormalModeRows(7);
  EXPECT_EQ(settings->iconSizePercent(), 80);
  a.setNormalModeRows(5);
  EXPECT_EQ(settings->normalModeRows(), 5);
  EXPECT_EQ(settings->iconSizePercent(), 80);
}

TEST_F(OptionSectionActionsTest, GestureSensitivityIsAWholeIndexWithinItsRange) {
  OptionSectionActions& a = make({{"gestureSensitivityIndex", 9}});
  EXPECT_EQ(a.gestureSensitivityPosition(), 4.0);
  struct Case {
    double value;
    int stored;
  };
  // Fractions are cut off, not rounded, so 2.9 gives 2. Values outside 0 to 4 go to the nearer
  // end, and NaN, which C++ does not define as an int, gives 0.
  for (const Case& c : {Case{0, 0}, Case{2.9, 2}, Case{4, 4}, Case{7.5, 4}, Case{-3, 0}, Case{std::nan(""), 0}}) {
    a.setGestureSensitivity(c.value);
    EXPECT_EQ(settings->gestureSensitivityIndex(), c.stored) << c.value;
  }
}

}  // namespace
