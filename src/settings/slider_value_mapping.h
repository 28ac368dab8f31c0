#pragma once
// Translation between a setting's stored whole number and the Double position of a tick-marked
// slider, for the kinds of slider the settings use, and the piecewise-linear interpolation
// that turns a grid-scale percentage into lengths and factors.
//
// A slider's two-way Double binding is built from a position function (getter) and a commit
// function (setter) of one kind. A commit within 0.02 of the current position changes nothing, so
// a slider writing back what it just read triggers no observer. `optionKeyHeld` is the Option
// modifier at the moment of the commit: it lets the value follow the position between ticks.
// Rounding is to the nearest whole number, halves away from zero. Main thread; no state.

#include <array>
#include <functional>
#include <span>
#include <utility>

// A two-way binding onto an integer setting.
struct IntSettingBinding {
  std::function<int()> get;
  std::function<void(int)> set;
};

// --- Centred percent: a percent around 100 with its own percent per tick on each side ----------
double centeredPercentPosition(const IntSettingBinding& percent, double lowerSpan, double upperSpan);
// Writes the percent, also when it is unchanged (the setting's observer runs).
void commitCenteredPercentPosition(double newPosition, const IntSettingBinding& percent, double lowerSpan,
                                   double upperSpan, double positionLimit, int minimum, int maximum,
                                   bool optionKeyHeld);

// --- Percent step: a percent around 100, `step` percent per slider unit ----------------------------
// Position (percent - 100) / step within the position range; a percent at or above `maximum` shows
// at the highest position (a range whose right end stands for less than a whole step).
double percentStepPosition(const IntSettingBinding& percent, int step, int lowestPosition, int highestPosition,
                           int maximum);
// Without Option whole slider units (multiples of `step` around 100), with it whole percents; the
// percent is clamped to minimum...maximum and written, also when it is unchanged.
void commitPercentStepPosition(double newPosition, const IntSettingBinding& percent, int step, int lowestPosition,
                               int highestPosition, int minimum, int maximum, bool optionKeyHeld);

// The five-percent kind: the percent step with the step 5 over a range whose ends are whole steps.
double fivePercentStepPosition(const IntSettingBinding& percent, int lowestPosition, int highestPosition);
void commitFivePercentStepPosition(double newPosition, const IntSettingBinding& percent, int lowestPosition,
                                   int highestPosition, int minimum, int maximum, bool optionKeyHeld);

// --- Stepped: lower...upper in steps --------------------------------------------------------------
double steppedSliderPosition(const IntSettingBinding& value, int lower, int step);
int steppedSliderValue(int lower, int upper, int step, bool fine, double position);
// Writes only a changed value, then calls `onChange` with it.
void commitSteppedSliderPosition(double newPosition, const IntSettingBinding& value, int lower, int upper,
                                 int step, bool optionKeyHeld, const std::function<void(int)>& onChange = {});

// --- Stop table: one of an ascending list of allowed values -------------------------------------
double stopTablePosition(int value, std::span<const int> stops);
int stopTableValue(std::span<const int> stops, int minimum, int maximum, bool fine, double position);
double stopTableSliderPosition(const IntSettingBinding& value, std::span<const int> stops);
// Writes only a changed value, then calls `onChange` with it.
void commitStopTableSliderPosition(double newPosition, const IntSettingBinding& value, std::span<const int> stops,
                                   int minimum, int maximum, bool optionKeyHeld,
                                   const std::function<void(int)>& onChange = {});
// Fine tick count of a stop-table slider: one per 0.05 of a position.
int stopTableFineTickCount(int stopCount);

// --- Piecewise-linear interpolation --------------------------------------------------------------
using InterpolationStop = std::pair<int, double>;  // key (ascending), value

// The value at `x`, linear between neighbouring stops and flat beyond the ends; 0 without stops.
double piecewiseLinearValue(int x, std::span<const InterpolationStop> stops);

// The fixed tables it is used with, keyed by the grid-scale percentage.
// The older "gridScale" factor, also the spacing factor of the main grid and of open folders.
inline constexpr std::array<InterpolationStop, 9> gridScaleFactorStops{{
    {50, 0.125}, {70, 0.3125}, {90, 0.5}, {95, 0.75}, {100, 1.0}, {105, 1.5}, {110, 2.0}, {130, 3.25}, {150, 4.0}}};
// Added to 25 points above the grid in full screen; subtracted from 120 points below it.
inline constexpr std::array<InterpolationStop, 5> fullScreenGridReserveStops{{
    {50, 60}, {70, 45}, {90, 30}, {95, 15}, {100, 0}}};
// Added to 15 points above the grid in compact mode.
inline constexpr std::array<InterpolationStop, 5> compactFirstGridReserveStops{{
    {50, 40}, {70, 30}, {90, 20}, {95, 10}, {100, 0}}};
// Subtracted from 24 points below the grid in compact mode.
inline constexpr std::array<InterpolationStop, 5> compactBottomGridReserveStops{{
    {50, 12}, {70, 9}, {90, 6}, {95, 3}, {100, 0}}};
