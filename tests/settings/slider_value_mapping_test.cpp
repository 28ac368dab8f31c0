/*
 * Checks the arithmetic between slider positions and integer settings in both directions. The
 * position functions read a setting through its binding, and the commit functions turn a dragged
 * position into a value and write it back through the same binding. A coarse commit lands on whole
 * steps or stops, while the option or fine flag keeps single units. IntSetting counts writes,
 * which shows the commits that are skipped and those that store an equal value again.
 */
#include "settings/slider_value_mapping.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// An integer setting that counts the writes its binding makes.
struct IntSetting {
  int value = 0;
  int writes = 0;
  // The two lambdas capture this, so the IntSetting must outlive the binding and stay where it is.
  IntSettingBinding binding() {
    return {[this] { return value; },
            [this](int v) {
              value = v;
              // Counted even when v equals the old value, so a repeated write can be told from a
              // skipped one.
              ++writes;
            }};
  }
};

// A position is an index into this table, with fractions between neighbours. The gaps are uneven,
// 20 at the ends and 5 in the middle, so one unit of travel is not a fixed number of percent.
constexpr std::array<int, 9> gridStops{50, 70, 90, 95, 100, 105, 110, 130, 150};

TEST(SliderValueMappingTest, PiecewiseLinearValue) {
  const std::vector<InterpolationStop> none;
  const std::vector<InterpolationStop> single{{10, 2.5}};
  // No stops give 0, and a single stop gives its own value for whatever input.
  EXPECT_EQ(piecewiseLinearValue(5, none), 0);
  EXPECT_EQ(piecewiseLinearValue(5, single), 2.5);
  EXPECT_EQ(piecewiseLinearValue(50, single), 2.5);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(80, gridScaleFactorStops), 0.40625);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(40, gridScaleFactorStops), 0.125);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(200, gridScaleFactorStops), 4.0);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(120, gridScaleFactorStops), 2.625);
  // The grid reserves at 50 % in full screen: 25 + 60 above, 120 - 60 below; none from 100 % up.
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(50, fullScreenGridReserveStops), 60);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(130, fullScreenGridReserveStops), 0);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(100, compactFirstGridReserveStops), 0);
  EXPECT_DOUBLE_EQ(piecewiseLinearValue(60, compactBottomGridReserveStops), 10.5);
}

TEST(SliderValueMappingTest, CentredPercentPositionsAndCommits) {
  // Percent per unit on each side of 100: six units down reach 90, six units up reach 130.
  const double lowerSpan = 10.0 / 6, upperSpan = 5;
  auto commit = [&](IntSetting& s, double position, bool option) {
    commitCenteredPercentPosition(position, s.binding(), lowerSpan, upperSpan, 6, 90, 130, option);
  };
  IntSetting setting{100};
  EXPECT_EQ(centeredPercentPosition(setting.binding(), lowerSpan, upperSpan), 0);

  // Whole percents after rounding: position -1 is 100 - 1.67 = 98.33, stored as 98, and -2 is
  // 96.67, stored as 97.
  const int coarse[] = {90, 92, 93, 95, 97, 98, 100, 105, 110, 115, 120, 125, 130};
  for (int position = -6; position <= 6; ++position) {
    IntSetting s{position == 0 ? 101 : 100};  // away from the position, so the commit is taken
    commit(s, position, false);
    EXPECT_EQ(s.value, coarse[position + 6]) << position;
    // Rounding to a whole percent moves the position read back: 98 reads as -2 / 1.67 = -1.2,
    // which is 0.2 away from -1. The tolerance sits just above that.
    EXPECT_NEAR(centeredPercentPosition(s.binding(), lowerSpan, upperSpan), position, 0.21) << position;
  }

  // Without option 3.4 rounds to position 3, so 115; with it 3.4 * 5 = 17 gives 117. Positions
  // beyond six units stop at 90 and 130.
  const struct {
    double position;
    bool option;
    int percent;
  } cases[] = {{3.4, false, 115}, {3.4, true, 117}, {-9, false, 90}, {9, true, 130}, {-1.3, true, 98}};
  for (const auto& c : cases) {
    IntSetting s{100};
    commit(s, c.position, c.option);
    EXPECT_EQ(s.value, c.percent) << c.position << " option " << c.option;
  }

  // Halves away from zero: 2.5 percent below 100 is 3 below.
  IntSetting half{100};
  commitCenteredPercentPosition(-0.5, half.binding(), 5, 5, 6, 0, 200, true);
  EXPECT_EQ(half.value, 97);
}

TEST(SliderValueMappingTest, CentredAndFivePercentCommitsWriteEvenAnUnchangedPercent) {
  IntSetting centred{115};  // position 3
  // Only 0.015 from the stored position, so the commit is ignored.
  commitCenteredPercentPosition(3.015, centred.binding(), 10.0 / 6, 5, 6, 90, 130, false);
  EXPECT_EQ(centred.writes, 0);  // within the threshold
  // Far enough to be taken, yet it rounds back to 3. The same 115 is written again, which the
  // stepped and stop-table commits avoid.
  commitCenteredPercentPosition(3.3, centred.binding(), 10.0 / 6, 5, 6, 90, 130, false);
  EXPECT_EQ(centred.writes, 1);
  EXPECT_EQ(centred.value, 115);
  // A position that is not a number leaves the setting untouched.
  commitCenteredPercentPosition(nan, centred.binding(), 10.0 / 6, 5, 6, 90, 130, false);
  EXPECT_EQ(centred.writes, 1);

  IntSetting five{110};  // position 2
  commitFivePercentStepPosition(1.985, five.binding(), -20, 20, 0, 200, false);
  EXPECT_EQ(five.writes, 0);
  commitFivePercentStepPosition(2.3, five.binding(), -20, 20, 0, 200, false);
  EXPECT_EQ(five.writes, 1);
  EXPECT_EQ(five.value, 110);
}

TEST(SliderValueMappingTest, FivePercentStep) {
  // The position is (stored - 100) / 5, held within the slider's ends: 113 gives 2.6, and 250
  // would give 30 but stops at 20.
  const std::pair<int, double> positions[] = {{100, 0}, {0, -20}, {250, 20}, {113, 2.6}};
  for (const auto& [stored, position] : positions) {
    IntSetting s{stored};
    EXPECT_DOUBLE_EQ(fivePercentStepPosition(s.binding(), -20, 20), position) << stored;
  }

  // Coarse commits round the position, halves away from zero: -2.5 becomes -3 and gives 85. With
  // option the resulting percent is rounded instead: -0.5 gives 97.5 and so 98, whereas the
  // centred commit turns the same 2.5 below 100 into 97. The percent is finally held to minimum
  // and maximum, so -15 gives 25 and then 50.
  const struct {
    double position;
    bool option;
    int minimum, maximum, percent;
  } cases[] = {
      {2.4, false, 0, 200, 110}, {2.4, true, 0, 200, 112}, {-2.5, false, 0, 200, 85},
      {-0.5, true, 0, 200, 98},  {25, false, 0, 200, 200}, {-15, false, 50, 150, 50},
  };
  for (const auto& c : cases) {
    IntSetting s{100};
    commitFivePercentStepPosition(c.position, s.binding(), -20, 20, c.minimum, c.maximum, c.option);
    EXPECT_EQ(s.value, c.percent) << c.position << " option " << c.option;
  }
}

// The general percent step of the full-screen layout rows: 10 per unit over -10...5 (0...150),
// 25 per unit over -4...16 (0...500), 10 per unit over -10...8 whose right end stands for 175.
TEST(SliderValueMappingTest, PercentStepOfAnyStep) {
  // A stored 175 equals the maximum and is shown at the right end, 8, although (175 - 100) / 10 is
  // 7.5. Below the maximum the plain formula holds: 170 gives 7, and 137 at 25 per unit gives
  // 1.48.
  const struct {
    int step, lowest, highest, minimum, maximum, stored;
    double shown;
  } shown[] = {
      {10, -10, 5, 0, 150, 100, 0}, {10, -10, 8, 0, 175, 175, 8}, {10, -10, 8, 0, 175, 170, 7},
      {25, -4, 16, 0, 500, 137, 1.48}, {10, -20, 5, -100, 150, -100, -20},
  };
  for (const auto& c : shown) {
    IntSetting s{c.stored};
    EXPECT_DOUBLE_EQ(percentStepPosition(s.binding(), c.step, c.lowest, c.highest, c.maximum), c.shown) << c.stored;
  }

  // 7.5 rounds to 8, the right end, and stores the maximum 175 rather than 180. With option 1.4 at
  // 25 per unit gives 135, without it 125.
  const struct {
    int step, lowest, highest, minimum, maximum;
    double position;
    bool option;
    int percent;
  } commits[] = {
      {10, -10, 5, 0, 150, 1, false, 110},   {10, -10, 5, 0, 150, 0.3, true, 103},
      {25, -4, 16, 0, 500, 1.4, false, 125}, {25, -4, 16, 0, 500, 1.4, true, 135},
      {25, -4, 16, 0, 500, -3.6, false, 0},  {10, -10, 8, 0, 175, 7.5, false, 175},
      {10, -10, 8, 0, 175, 8, false, 175},   {10, -20, 5, -100, 150, -30, false, -100},
  };
  for (const auto& c : commits) {
    IntSetting s{100};
    commitPercentStepPosition(c.position, s.binding(), c.step, c.lowest, c.highest, c.minimum, c.maximum, c.option);
    EXPECT_EQ(s.value, c.percent) << c.step << " at " << c.position << " option " << c.option;
  }
}

TEST(SliderValueMappingTest, SteppedValues) {
  // Fine values are lower + position * step, so 70 + 2.6 * 5 = 83. Coarse ones end on a multiple
  // of the step, not on lower plus whole steps: 3 + 5 = 8 becomes 10. A position that is not a
  // number gives the lower bound.
  const struct {
    int lower, upper, step;
    bool fine;
    double position;
    int value;
  } cases[] = {
      {70, 130, 5, false, 2.6, 85}, {70, 130, 5, true, 2.6, 83},  {70, 130, 5, false, -1, 70},
      {70, 130, 5, false, 12.4, 130}, {70, 130, 5, true, nan, 70}, {70, 130, 5, false, 2.5, 85},
      {3, 20, 5, false, 1, 10},  // lands on a multiple of the step
  };
  for (const auto& c : cases) {
    EXPECT_EQ(steppedSliderValue(c.lower, c.upper, c.step, c.fine, c.position), c.value)
        << c.lower << ".." << c.upper << " step " << c.step << " fine " << c.fine << " at " << c.position;
  }
  IntSetting s{85};
  EXPECT_EQ(steppedSliderPosition(s.binding(), 70, 5), 3);
}

TEST(SliderValueMappingTest, SteppedAndStopTableCommitsWriteOnlyChanges) {
  QList<int> changes;
  const auto onChange = [&](int v) { changes << v; };

  IntSetting stepped{85};  // position 3
  commitSteppedSliderPosition(3.01, stepped.binding(), 70, 130, 5, false, onChange);  // within the threshold
  commitSteppedSliderPosition(3.3, stepped.binding(), 70, 130, 5, false, onChange);   // still 85
  EXPECT_EQ(stepped.writes, 0);
  // 70 + 3.4 * 5 = 87, which a coarse commit could not reach.
  commitSteppedSliderPosition(3.4, stepped.binding(), 70, 130, 5, true, onChange);    // fine: 87
  EXPECT_EQ(stepped.value, 87);
  commitSteppedSliderPosition(6, stepped.binding(), 70, 130, 5, false);                // no onChange given
  EXPECT_EQ(stepped.value, 100);
  EXPECT_EQ(stepped.writes, 2);
  // The write of 100 is absent because that commit was given no callback.
  EXPECT_EQ(changes, QList<int>({87}));

  changes.clear();
  IntSetting grid{80};  // position 1.5
  commitStopTableSliderPosition(1.51, grid.binding(), gridStops, 50, 150, false, onChange);
  EXPECT_EQ(grid.writes, 0);
  // Six tenths of the way from 70 to 90 is 82.
  commitStopTableSliderPosition(1.6, grid.binding(), gridStops, 50, 150, true, onChange);
  EXPECT_EQ(grid.value, 82);
  commitStopTableSliderPosition(4.2, grid.binding(), gridStops, 50, 150, false, onChange);
  EXPECT_EQ(grid.value, 100);
  // Set directly, past the binding, so writes stays at 2.
  grid.value = 90;
  commitStopTableSliderPosition(2.3, grid.binding(), gridStops, 50, 150, false, onChange);  // rounds to 90 again
  EXPECT_EQ(grid.writes, 2);
  EXPECT_EQ(changes, QList<int>({82, 100}));
}

TEST(SliderValueMappingTest, StopTable) {
  // 97 lies two fifths of the way from 95, index 3, to 100, index 4, hence 3.4. Values outside the
  // table take the nearest end.
  const std::pair<int, double> positions[] = {{80, 1.5}, {40, 0}, {200, 8}, {50, 0}, {150, 8}, {97, 3.4}};
  for (const auto& [value, position] : positions) EXPECT_DOUBLE_EQ(stopTablePosition(value, gridStops), position) << value;
  EXPECT_EQ(stopTablePosition(80, std::span<const int>()), 0);
  IntSetting s{105};
  EXPECT_EQ(stopTableSliderPosition(s.binding(), gridStops), 5);

  const std::array<int, 2> pair{50, 70};
  // Coarse picks the nearest stop, halves upwards: 1.5 gives index 2, which is 90. Fine
  // interpolates, so 7.9 is 130 + 0.9 * 20 = 148. With no stops the minimum is returned.
  const struct {
    std::span<const int> stops;
    int minimum, maximum;
    bool fine;
    double position;
    int value;
  } cases[] = {
      {gridStops, 50, 150, false, 1.5, 90}, {gridStops, 50, 150, true, 1.5, 80},
      {gridStops, 50, 150, true, 7.9, 148}, {gridStops, 50, 150, false, 2.5, 95},
      {gridStops, 50, 150, false, -3, 50},  {gridStops, 50, 150, true, 12, 150},
      {gridStops, 50, 150, false, nan, 50}, {{}, 42, 150, false, 3, 42},
      {pair, 55, 60, true, 0.1, 55},         // interpolated values are clamped...
      {pair, 55, 60, true, 1, 70},           // ...a stop reached exactly at the end is not
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stopTableValue(c.stops, c.minimum, c.maximum, c.fine, c.position), c.value)
        << "fine " << c.fine << " at " << c.position;
  }
  // Nine stops leave eight gaps; twenty ticks for each and one to close make 161.
  EXPECT_EQ(stopTableFineTickCount(9), 161);
}

}  // namespace
