/*
 * Supplies the settings window's content by filling the three builder callbacks of a
 * `SettingsWindowContent`. Each callback assembles a new tab context when it is called, then hands
 * it to the root view or to a folder sheet, so views share the underlying objects but not the
 * context itself. The callbacks hold references, so the settings, catalogue, undo history and
 * options shell must outlive the content and whatever may still call it.
 */
#include "app/settings_window_wiring.h"

#include "app/folder_tile_icon.h"
#include "app/settings_window_host.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/folder_sheets.h"
#include "settingsui/settings_root_view.h"

SettingsTabContext settingsTabContext(SettingsManager& settings, AppManager& catalogue, GridUndoHistory& undo,
                                      OptionSectionShell& optionsShell) {
  FolderSheetPresenters sheets;
  // Passing 0 starts the attempt count, which `FolderSheets` carries up to its `lastAttempt` of 5
  // while no settings window can be found.
  sheets.presentEditFolderSheet = [](FolderSheetPresenters::Builder builder) {
    FolderSheets::presentEditFolderSheet(0, std::move(builder));
  };
  sheets.presentCreateFolderSheet = [](FolderSheetPresenters::Builder builder) {
    FolderSheets::presentCreateFolderSheet(0, std::move(builder));
  };
  // The icon background goes in as a callable, so it is looked up when asked for rather than fixed
  // here.
  return SettingsTabContext{settings, catalogue, undo, AppsListIconCache::shared(), std::move(sheets), optionsShell,
                            [] { return cachedFolderIconBackground(); }};
}

void installSettingsWindowWiring(SettingsManager& settings, AppManager& catalogue, GridUndoHistory& undo,
                                 OptionSectionShell& optionsShell, SettingsWindowContent& content) {
  content.makeRootView = [&settings, &catalogue, &undo, &optionsShell](int, const std::optional<Folder>& folder,
                                                        const std::optional<AppInfo>& app) -> kit::ViewPtr {
    // The root view decides its tab itself: Folders for a request, else the stored one.
    return std::make_shared<SettingsRootView>(settingsTabContext(settings, catalogue, undo, optionsShell), folder, app);
  };
  content.makeEditFolderView = [&settings, &catalogue, &undo, &optionsShell](const Folder& folder, std::function<void()> dismiss) {
    return makeEditFolderSheet(settingsTabContext(settings, catalogue, undo, optionsShell), folder, std::move(dismiss));
  };
  content.makeCreateFolderView = [&settings, &catalogue, &undo, &optionsShell](const AppInfo& app, std::function<void()> dismiss) {
    return makeCreateFolderSheet(settingsTabContext(settings, catalogue, undo, optionsShell), app, std::move(dismiss));
  };
}
