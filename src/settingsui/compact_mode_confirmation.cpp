/*
 * Builds the relaunch question and carries out its answer; showing the alert and passing on its
 * response is left to the caller.
 */
#include "settingsui/compact_mode_confirmation.h"

#include "kit/alert.h"
#include "settings/settings_manager.h"

#include <QCoreApplication>

namespace CompactModeConfirmation {

std::shared_ptr<kit::Alert> makeAlert() {
  auto alert = std::make_shared<kit::Alert>();
  alert->messageText = QCoreApplication::translate("OtherTabView", "Compact mode", "Compact mode alert title");
  alert->informativeText = QCoreApplication::translate(
      "OtherTabView", "To change its window mode, the program needs to be relaunched",
      "Compact mode relaunch confirmation message");
  alert->style = kit::Alert::Style::warning;
  // Has to be added first: applyAndRelaunch acts on firstButtonReturn alone.
  alert->addButton(QCoreApplication::translate("OtherTabView", "Change and relaunch", "Change and relaunch button"));
  alert->addButton(QCoreApplication::translate("OtherTabView", "Cancel", "Cancel button"));
  return alert;
}

void applyAndRelaunch(SettingsManager& settings, int response, bool newValue, const std::function<void()>& relaunch) {
  if (response != kit::Alert::firstButtonReturn) return;
  // Stored before the relaunch, so that the new run can start in the new mode; an empty `relaunch`
  // is allowed and restarts nothing.
  settings.setCompactMode(newValue);
  if (relaunch) relaunch();
}

}  // namespace CompactModeConfirmation
