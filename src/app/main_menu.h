#pragma once
// The launcher's main menu: the application menu, File, Edit, Service and Help, with their key
// equivalents (Command is the Ctrl key here), pickers and toggles, kept in step with the settings,
// the catalogue and the update permission; and the flows that only menu items start (the
// compact-mode confirmation, the layout export, the choice of a former Launchpad's database, the
// help document and the feedback page). The tree is a kit menu: the desktop shows it where it can,
// and its key equivalents work in every window of the program. Main thread only.

#include "kit/menu.h"
#include "settings/settings_options.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AppManager;
class GridUndoHistory;
class GridUndoCommands;
class SettingsManager;
class UpdatePermissionManager;

// One row of a picker over an option type: the option's label, the option as represented object
// (its position in the type) and tag.
template <typename E>
std::shared_ptr<kit::MenuItem> optionPickerRow(E option, const std::function<QString(E)>& label) {
  auto item = kit::MenuItem::create(label(option));
  item->setRepresentedObject(static_cast<int>(option));
  item->setTag(static_cast<int>(option));
  return item;
}

class MainMenu {
 public:
  // The contact page under the maker's site (settings/site_pages.h).
  static inline const QString feedbackPagePath = QStringLiteral("/contact");

  // What the items start in other parts of the program. Empty members do nothing.
  struct Commands {
    std::function<void()> showAbout;                 // the About window
    std::function<void()> checkForUpdates;
    std::function<void()> openSettingsWindow;        // nothing without an application delegate
    std::function<void()> openNewWindow;
    std::function<void()> quit;
    std::function<void()> showRecoveryWindow;        // the layout recovery window with its import
    std::function<void(const QString& path)> exportLayout;  // writes in the background, then reports
    std::function<void(const QString& folder)> importLaunchpadFromFolderInBackground;
    std::function<void()> runAutomaticLaunchpadImport;      // on a background queue
    std::function<void()> sendTechnicalData;
    std::function<void()> presentOnboardingFromStart;       // the tutorial at its first page
    std::function<void()> relaunch;                          // ends the process
    std::function<void()> applyAppVisibility;
  };

  MainMenu(SettingsManager& settings, AppManager* catalogue, UpdatePermissionManager& permission,
           GridUndoHistory* undoHistory, Commands commands);
  ~MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  const std::shared_ptr<kit::Menu>& menu() const { return menu_; }
  // Makes the tree the application's main menu.
  void install();
  // Re-derives titles, check marks, enabled and shown states from what the items read.
  void refresh();

  // --- The flows ----------------------------------------------------------------------------------
  void confirmCompactModeChange(bool newValue);
  void applyCompactModeAndRelaunch(bool newValue);
  void exportLayoutWithSavePanel();
  void chooseLaunchpadDatabaseFolder();
  void openHelpDocument();
  void openFeedbackPage();
  void setNotificationBadgesFromMenu(bool on);
  void refreshBackgroundWallpaperFromMenu();
  void handleUpdatePermissionMenuItem();

  // "TilefoldLayout_yyyy-MM-dd_HH-mm.tilefoldbackup" for the moment in local time.
  static QString suggestedExportFileName(const QDateTime& localTime);
  // Where the help document is looked for, first match wins.
  static QStringList helpDocumentCandidates();
  // "Ctrl+Shift+C" for Shift-Command-C: the key equivalent as this desktop writes it.
  static QString shortcutText(const kit::MenuItem& item);

 private:
  void build();
  std::shared_ptr<kit::Menu> buildAppMenu();
  std::shared_ptr<kit::Menu> buildFileMenu();
  std::shared_ptr<kit::Menu> buildEditMenu();
  std::shared_ptr<kit::Menu> buildServiceMenu();
  std::shared_ptr<kit::Menu> buildHelpMenu();
  template <typename E>
  std::shared_ptr<kit::MenuItem> picker(const QString& title, const QList<E>& options,
                                        const std::function<QString(E)>& label, std::function<void(E)> choose);
  void observe();

  SettingsManager& settings_;
  AppManager* catalogue_;
  UpdatePermissionManager& permission_;
  GridUndoHistory* undoHistory_;
  Commands commands_;
  std::shared_ptr<kit::Menu> menu_;
  std::unique_ptr<GridUndoCommands> undoCommands_;
  std::unique_ptr<QObject> context_;  // ends the subscriptions with the menu
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Items whose state follows what they read.
  kit::MenuItem* compactMode_ = nullptr;
  kit::MenuItem* showEmptyIcons_ = nullptr;
  kit::MenuItem* removeAllEmptyIcons_ = nullptr;
  kit::MenuItem* restoreNames_ = nullptr;
  kit::MenuItem* showBadges_ = nullptr;
  kit::MenuItem* refreshWallpaper_ = nullptr;
  kit::MenuItem* mainGlassPicker_ = nullptr;
  kit::MenuItem* foldersGlassPicker_ = nullptr;
  kit::MenuItem* sortInFolder_ = nullptr;
  kit::MenuItem* pageSwitchingPicker_ = nullptr;
  kit::MenuItem* forceTouchPicker_ = nullptr;
  kit::MenuItem* updatePermission_ = nullptr;
};
