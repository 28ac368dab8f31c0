#pragma once
// The two buttons of the Options tab's former-Launchpad import: the open panel with its folder
// check, the import on a user-initiated background queue, and the alert that reports it. The
// running flags are the tab's (`OptionsTabState`); the result comes back on the main queue to a
// weak reference of them, so when the tab was rebuilt or its window closed meanwhile only the
// alert is shown. Main thread, except the importer, which runs on the background queue.

#include <QString>
#include <functional>
#include <memory>

class OptionsTabState;
struct LaunchpadImportTarget;

class LaunchpadImportActions {
 public:
  static constexpr double successAlertDelay = 0.8;

  // What reads a database and applies it; each answers whether the layout was replaced. Both
  // block their thread and are called on the background queue only.
  struct Importer {
    std::function<bool()> importFromAppleLaunchpad;
    std::function<bool(const QString& database)> importFromDatabase;
    // `LaunchpadImporter` over `target`.
    static Importer launchpadImporter(LaunchpadImportTarget& target);
  };

  LaunchpadImportActions(std::shared_ptr<OptionsTabState> state, Importer importer);

  // Neither import runs.
  bool buttonsEnabled() const;

  // "Automatic".
  void startLaunchpadImport();
  // "Choose folder": the panel and its check, then `startFolderImport`.
  void importFromChosenFolder();
  void startFolderImport(const QString& folder);

  // The main-queue ends of the background work; the tab may be gone.
  static void finishLaunchpadImport(const std::weak_ptr<OptionsTabState>& state, bool succeeded);
  static void finishFolderImport(const std::weak_ptr<OptionsTabState>& state, bool succeeded);
  static void showDatabaseNotFoundAlert(const std::weak_ptr<OptionsTabState>& state);
  static void showImportSuccessAlert();

 private:
  std::shared_ptr<OptionsTabState> state_;
  Importer importer_;
};
