/*
 * Joins the calendar icon, the update dots and App Store progress to the settings, the catalogue
 * and the tiles, through callbacks and Qt connections. Settings changes travel inwards to the
 * managers; a manager's own changes travel outwards as posted notifications, while tiles pull
 * their current state through the callbacks in the tile services. Installing only connects: the
 * calendar is started by a separate call, and the stored progress setting is applied by another,
 * because the connections report later changes alone. The callbacks hold references to
 * program-wide objects, so those must outlive every copy of a callback.
 */
#include "app/status_wiring.h"

#include "app/dock_wiring.h"
#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "grid/icon_cache.h"
#include "grid/tile_badges.h"
#include "kit/user_attention.h"
#include "kit/backend.h"
#include "kit/distributed_notification_center.h"
#include "kit/file_progress.h"
#include "kit/notification_center.h"
#include "kit/system_time_events.h"
#include "settings/settings_manager.h"
#include "status/app_store_update_progress_manager.h"
#include "status/app_update_indicator_manager.h"
#include "status/calendar_live_icon.h"
#include "status/dock_tile_bridge.h"
#include "grid/tile_progress_views.h"

namespace {

// The App Store progress runs while the setting wants it, and only then.
void applyAppStoreProgressWanted(AppStoreUpdateProgressManager& progress, bool wanted) {
  // Both the settings signal and syncAppStoreProgress() come through here, so a repeated value
  // must neither start a running manager again nor stop a stopped one.
  if (wanted == progress.isEnabled()) return;
  progress.setEnabled(wanted);
  if (wanted) {
    progress.start();
  } else {
    progress.stop();
  }
}

void installCalendarIcon() {
  CalendarLiveIcon& calendar = CalendarLiveIcon::shared();
  // Icon lookups run off the main thread: they read the icon's copy of the setting.
  IconCache::shared().setLiveIcon(
      [&calendar](const QString& path, const std::optional<QString>& bundleIdentifier) -> std::optional<QImage> {
        // The setting is asked on every lookup, so switching it needs no new callback; an empty
        // result means this source supplies no image for the path.
        if (!calendar.isEnabled()) return std::nullopt;
        return calendar.liveIcon(path, bundleIdentifier);
      });
  SettingsManager& settings = SettingsManager::shared();
  // A direct connection runs the refresh in the emitting thread, before the emit returns, not on a
  // later event loop turn.
  QObject::connect(&settings, &SettingsManager::calendarIconRefreshRequested, &settings,
                   [&calendar] { calendar.scheduleRefresh(); }, Qt::DirectConnection);
  QObject::connect(&settings, &SettingsManager::stockCalendarIconRestoreRequested, &settings,
                   [&calendar] { calendar.restoreStockIcon(); }, Qt::DirectConnection);
  AppManager::Hooks& catalogue = AppManager::shared().hooks();
  catalogue.scheduleCalendarRefresh = [&calendar] { calendar.scheduleRefresh(); };
  catalogue.applyCachedCalendarIcon = [&calendar] { calendar.applyCachedIcon(); };
}

// No indicator stays no indicator. Every kind other than testFlight becomes recentlyUpdated, so a
// kind added to the manager would show as that until it is mapped here.
std::optional<UpdateIndicatorKind> tileKind(const AppUpdateIndicatorManager& dots, const AppInfo& tile) {
  const auto kind = dots.indicatorKind(tile);
  if (!kind) return std::nullopt;
  return *kind == AppUpdateIndicatorManager::Kind::testFlight ? UpdateIndicatorKind::testFlight
                                                              : UpdateIndicatorKind::recentlyUpdated;
}

void installUpdateDots(MainGridTileServices& tiles) {
  AppUpdateIndicatorManager& dots = AppUpdateIndicatorManager::shared();
  QObject::connect(&SettingsManager::shared(), &SettingsManager::updateIndicatorsEnabledChanged, &dots,
                   [&dots](bool enabled) { dots.setEnabled(enabled); }, Qt::DirectConnection);
  AppManager& catalogue = AppManager::shared();
  catalogue.operationHooks.refreshLastUsedDates = [&dots] { dots.refreshLastUsedDates(); };
  catalogue.operationHooks.showUpdateDots = [] { return SettingsManager::shared().showUpdateDots(); };
  catalogue.operationHooks.refreshUpdateDots = [&dots] { dots.refresh(dots.catalogueAppPaths()); };
  // After every finished load, with what else runs then.
  catalogue.hooks().afterLoadFollowUps = [&dots, earlier = catalogue.hooks().afterLoadFollowUps] {
    // The callback installed before is copied into the capture before the assignment replaces it,
    // so both run, the earlier one first. It may be empty, and calling an empty std::function
    // throws.
    if (earlier) earlier();
    dots.refresh(dots.catalogueAppPaths());
  };
  // Grid tiles and tiles inside folders have separate callbacks; filling just one would leave the
  // other kind without its indicator.
  tiles.indicatorKind = [&dots](const AppInfo& tile) { return tileKind(dots, tile); };
  tiles.folder.indicatorKind = [&dots](const AppInfo& tile) { return tileKind(dots, tile); };
  QObject::connect(&dots, &AppUpdateIndicatorManager::indicatorsChanged, &dots,
                   [] { kit::notificationCenter().post(kUpdateIndicatorsChangedNotification); });
}

void installAppStoreProgress(bool watchMachine, MainGridTileServices& tiles) {
  // Downloads published by other processes of the user (on the test backend, by the test).
  if (watchMachine) {
    kit::installFileProgressSubscriptions(
        new kit::DistributedFileProgressCenter(kit::backend().distributedNotificationCenter(), kit::mainQueue()));
  }
  AppStoreUpdateProgressManager& progress = appStoreProgressManager();
  QObject::connect(
      &SettingsManager::shared(), &SettingsManager::dockUpdateProgressChanged, &progress,
      [&progress](bool wanted) { applyAppStoreProgressWanted(progress, wanted); },
      Qt::DirectConnection);
  tiles.togglePauseResume = [&progress](const AppInfo& tile) { return progress.togglePauseResume(tile); };
  // Only the tile's id is passed here, while the neighbouring callbacks pass the whole
  // application.
  tiles.consumeAppearingTile = [&progress](const AppInfo& tile) { return progress.consumeAppearingTile(tile.id); };
  tiles.progressItem = [&progress](const AppInfo& tile) { return progress.item(tile); };
  tiles.folderProgressItem = [&progress](const QList<AppInfo>& apps) {
    return progress.folderItem(apps);
  };
  // Tiles pick their items up again when one comes or goes.
  QObject::connect(&progress, &AppStoreUpdateProgressManager::itemsChanged, &progress,
                   [] { kit::notificationCenter().post(kAppStoreProgressItemsChangedNotification); });
}

}  // namespace

// Made on first call and never deleted, so references captured by the callbacks stay valid even
// while other statics are destroyed at exit. Making it also makes the bridge.
AppStoreUpdateProgressManager& appStoreProgressManager() {
  static auto* manager = new AppStoreUpdateProgressManager(AppManager::shared(), AppUpdateIndicatorManager::shared(),
                                                           dockTileBridge(), SettingsManager::shared());
  return *manager;
}

DockTileBridge& dockTileBridge() {
  static auto* bridge =
      new DockTileBridge(programLauncherEntry(), [] { kit::requestUserAttention(); });
  return *bridge;
}

void fillGridStatusServices(PagedGridView::Services& services) {
  // The manager is looked up at the click, so filling the services does not create it.
  services.togglePauseResume = [](const AppInfo& tile) { return appStoreProgressManager().togglePauseResume(tile); };
}

void startCalendarIcon(bool watchMachine) {
  // The time events start before the calendar icon that follows them.
  kit::SystemTimeEvents::shared().start(watchMachine);
  CalendarLiveIcon::shared().start();
}

void syncAppStoreProgress() {
  // If the stored setting is on and the manager is off, this enables and starts it; a second call
  // then finds both equal and does nothing.
  applyAppStoreProgressWanted(appStoreProgressManager(), SettingsManager::shared().showDockUpdateProgress());
}

// The tile services are only written to here and no callback keeps a reference to them.
void installStatusWiring(bool watchMachine, MainGridTileServices& tiles) {
  installCalendarIcon();
  installUpdateDots(tiles);
  installAppStoreProgress(watchMachine, tiles);
}
