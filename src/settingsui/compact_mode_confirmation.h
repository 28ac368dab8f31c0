#pragma once
// The confirmation that a change of the window mode needs: the warning alert with "Change and
// relaunch" and "Cancel", and the step its first button runs (store the mode, relaunch). The
// Options tab's switch and the main menu's item both ask through it. Main thread only.

#include <functional>
#include <memory>

namespace kit {
class Alert;
}
class SettingsManager;

namespace CompactModeConfirmation {

std::shared_ptr<kit::Alert> makeAlert();

// The alert's answer: its first button stores `newValue` in the compact-mode setting (whose
// reaction saves and announces it) and then relaunches the program; any other answer does nothing.
void applyAndRelaunch(SettingsManager& settings, int response, bool newValue, const std::function<void()>& relaunch);

}  // namespace CompactModeConfirmation
