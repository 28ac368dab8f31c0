/*
 * Runs the two imports off the main thread and brings their outcome back to it. A start method
 * does nothing while either flag is set; otherwise it raises its own flag and queues a task that
 * holds copies of what it needs. The task ends by posting a static function to the main queue,
 * which lowers the flag and shows an alert. The flag goes up before the task is queued, so a
 * second click in between finds the buttons disabled.
 */
#include "settingsui/launchpad_import_actions.h"

#include "backup/launchpad_importer.h"
#include "backup/layout_menu_flows.h"
#include "kit/dispatch_queue.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "settingsui/options_sections.h"

namespace {

kit::DispatchQueue& userInitiated() { return kit::DispatchQueue::global(kit::QualityOfService::UserInitiated); }

// The flag is cleared first (when the tab is still there), then the outcome is told: success
// after a pause that lets the user see the new arrangement behind the alert, failure at once.
void reportImport(const std::weak_ptr<OptionsTabState>& state, void (OptionsTabState::*clear)(bool), bool succeeded,
                  LayoutMenuFlows::ImportSource source) {
  if (auto flags = state.lock()) ((*flags).*clear)(false);
  if (succeeded) {
    // The delayed closure captures nothing, so it does not matter whether the tab is still there
    // when the pause ends.
    kit::mainQueue().after(LaunchpadImportActions::successAlertDelay,
                           [] { LaunchpadImportActions::showImportSuccessAlert(); });
  } else {
    LayoutMenuFlows::showImportFailedAlert(source);
  }
}

}  // namespace

LaunchpadImportActions::Importer LaunchpadImportActions::Importer::launchpadImporter(LaunchpadImportTarget& target) {
  // Both functions refer to `target` itself, so it must outlive this importer and the copies that
  // running tasks hold.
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
    // An importer function that was left empty counts as a failed import.
    const bool succeeded = run && run();
    kit::mainQueue().async([weak, succeeded] { finishLaunchpadImport(weak, succeeded); });
  });
}

void LaunchpadImportActions::finishLaunchpadImport(const std::weak_ptr<OptionsTabState>& state, bool succeeded) {
  reportImport(state, &OptionsTabState::setImporting, succeeded, LayoutMenuFlows::ImportSource::automatic);
}

void LaunchpadImportActions::importFromChosenFolder() {
  if (!buttonsEnabled()) return;
  // Without a folder nothing starts and no flag is raised. The guard is repeated in
  // `startFolderImport`, which can also be called on its own.
  if (const auto folder = LayoutMenuFlows::chooseDatabaseFolder()) startFolderImport(*folder);
}

void LaunchpadImportActions::startFolderImport(const QString& folder) {
  if (!buttonsEnabled()) return;
  state_->setManualImporting(true);
  std::weak_ptr<OptionsTabState> weak = state_;
  userInitiated().async([weak, folder, run = importer_.importFromDatabase] {
    // The folder is searched on the background queue too, with the flag already up. Each way out
    // of this task has to post a function that lowers it, or both buttons would stay disabled.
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
  reportImport(state, &OptionsTabState::setManualImporting, succeeded, LayoutMenuFlows::ImportSource::folder);
}

void LaunchpadImportActions::showDatabaseNotFoundAlert(const std::weak_ptr<OptionsTabState>& state) {
  if (auto flags = state.lock()) flags->setManualImporting(false);
  LayoutMenuFlows::showDatabaseNotFoundAlert();
}

void LaunchpadImportActions::showImportSuccessAlert() { LayoutMenuFlows::showImportSucceededAlert(); }
