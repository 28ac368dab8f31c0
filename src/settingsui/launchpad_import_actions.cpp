#include "settingsui/launchpad_import_actions.h"

#include "backup/launchpad_importer.h"
#include "backup/layout_menu_flows.h"
#include "kit/dispatch_queue.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "settingsui/options_sections.h"

namespace {

kit::DispatchQueue& userInitiated() { return kit::DispatchQueue::global(kit::QualityOfService::UserInitiated); }

void scheduleSuccessAlert() {
  // The new arrangement is already in place; the pause lets the user see it behind the alert.
  kit::mainQueue().after(LaunchpadImportActions::successAlertDelay, [] { LaunchpadImportActions::showImportSuccessAlert(); });
}

}  // namespace

LaunchpadImportActions::Importer LaunchpadImportActions::Importer::launchpadImporter(LaunchpadImportTarget& target) {
  return {[&target] { return LaunchpadImporter::importFromAppleLaunchpad(target); },
          [&target](const QString& database) { return LaunchpadImporter::importFromDatabase(database, target); }};
}

LaunchpadImportActions::LaunchpadImportActions(std::shared_ptr<OptionsTabState> state, Importer importer)
    : state_(std::move(state)), importer_(std::move(importer)) {}

bool LaunchpadImportActions::buttonsEnabled() const { return !state_->isImporting() && !state_->isManualImporting(); }

void LaunchpadImportActions::startLaunchpadImport() {
  if (!buttonsEnabled()) return;
  state_->setImporting(true);
  // The work holds the importer and the flags weakly, never the tab.
  std::weak_ptr<OptionsTabState> weak = state_;
  userInitiated().async([weak, run = importer_.importFromAppleLaunchpad] {
    const bool succeeded = run && run();
    kit::mainQueue().async([weak, succeeded] { finishLaunchpadImport(weak, succeeded); });
  });
}

void LaunchpadImportActions::finishLaunchpadImport(const std::weak_ptr<OptionsTabState>& state, bool succeeded) {
  if (auto flags = state.lock()) flags->setImporting(false);
  if (succeeded) {
    scheduleSuccessAlert();
  } else {
    LayoutMenuFlows::showImportFailedAlert(LayoutMenuFlows::ImportSource::automatic);
  }
}

void LaunchpadImportActions::importFromChosenFolder() {
  if (!buttonsEnabled()) return;
  if (const auto folder = LayoutMenuFlows::chooseDatabaseFolder()) startFolderImport(*folder);
}

void LaunchpadImportActions::startFolderImport(const QString& folder) {
  if (!buttonsEnabled()) return;
  state_->setManualImporting(true);
  std::weak_ptr<OptionsTabState> weak = state_;
  userInitiated().async([weak, folder, run = importer_.importFromDatabase] {
    const auto database = LayoutMenuFlows::databaseInFolder(folder);
    if (!database) {
      kit::mainQueue().async([weak] { showDatabaseNotFoundAlert(weak); });
      return;
    }
    const bool succeeded = run && run(*database);
    kit::mainQueue().async([weak, succeeded] { finishFolderImport(weak, succeeded); });
  });
}

void LaunchpadImportActions::finishFolderImport(const std::weak_ptr<OptionsTabState>& state, bool succeeded) {
  if (auto flags = state.lock()) flags->setManualImporting(false);
  if (succeeded) {
    scheduleSuccessAlert();
  } else {
    LayoutMenuFlows::showImportFailedAlert(LayoutMenuFlows::ImportSource::folder);
  }
}

void LaunchpadImportActions::showDatabaseNotFoundAlert(const std::weak_ptr<OptionsTabState>& state) {
  if (auto flags = state.lock()) flags->setManualImporting(false);
  LayoutMenuFlows::showDatabaseNotFoundAlert();
}

void LaunchpadImportActions::showImportSuccessAlert() { LayoutMenuFlows::showImportSucceededAlert(); }
