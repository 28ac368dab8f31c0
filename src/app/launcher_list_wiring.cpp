// The launcher-style list view in the program: the list's reach into the shared multi-selection,
// the App Store's opening through the shell and the catalogue, the rows' drags out of the window
// through the shared Dock-drag controller, and the main grid's list and header parts.

#include "app/launcher_list_wiring.h"

#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "dock/dock_drag_controller.h"
#include "dragdrop/app_multi_selection.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/notification_center.h"
#include "listview/launcher_app_list.h"
#include "listview/launcher_list_selection.h"
#include "listview/launcher_list_transfers.h"
#include "search/launcher_chrome.h"
#include "settings/settings_manager.h"

namespace {

// The counts the lists made from now on show.
AppNotificationManager* gRowBadges = nullptr;

AppMultiSelection::Scope selectionScope(const LauncherListScope& scope) {
  return scope.folderId ? AppMultiSelection::Scope::folder(*scope.folderId) : AppMultiSelection::Scope::mainGrid();
}

// The shared multi-selection as a list reads and drives it.
LauncherListSelection programListSelection() {
  LauncherListSelection s;
  s.selectedIds = [] { return AppMultiSelection::shared().selectedIds(); };
  s.scope = [] { return LauncherListScope{AppMultiSelection::shared().scope().folderId}; };
  s.isListSelection = [] { return AppMultiSelection::shared().isListSelection(); };
  s.listCursorId = [] { return AppMultiSelection::shared().listCursorId(); };
  s.handleListClick = [](const AppInfo& app, const LauncherListScope& scope, const QList<QUuid>& ordered) {
    return AppMultiSelection::shared().handleListClick(app, selectionScope(scope), ordered);
  };
  s.releaseDeselectPress = [] { AppMultiSelection::shared().releaseDeselectPress(); };
  s.isDeselectPressHeld = [] { return AppMultiSelection::shared().isDeselectPressHeld(); };
  s.isTapSuppressed = [] {
    const auto& until = AppMultiSelection::shared().tapSuppressedUntil();
    return until && kit::clock().now() < *until;
  };
  s.setContextMenuAppId = [](const QUuid& id) { AppMultiSelection::shared().setContextMenuAppId(id); };
  s.clearContextMenuApp = [] { AppMultiSelection::shared().clearContextMenuApp(); };
  // The list has no pages: no page moves in its bulk menu.
  s.makeBulkMenu = [](const QList<TileMenuFolderChoice>& folders) {
    return AppMultiSelection::shared().makeBulkMenu(folders, false);
  };
  s.clearSelection = [] { AppMultiSelection::shared().clearSelection(); };
  s.observe = [](std::function<void()> changed) {
    AppMultiSelection& selection = AppMultiSelection::shared();
    // The connections end with the token's receiver.
    auto* receiver = new QObject;
    QObject::connect(&selection, &AppMultiSelection::selectionChanged, receiver, changed);
    QObject::connect(&selection, &AppMultiSelection::listCursorChanged, receiver, changed);
    return std::shared_ptr<void>(receiver, [](void* p) { delete static_cast<QObject*>(p); });
  };
  return s;
}

}  // namespace

void installLauncherListWiring(AppNotificationManager* notifications) { gRowBadges = notifications; }

void fillLauncherListServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue,
                              WindowControl& control, std::shared_ptr<TileMenuServices> tileMenus,
                              std::shared_ptr<LauncherListTransfers> listTransfers) {
  services.makeLauncherList = [&settings, &catalogue, tileMenus](const LauncherListRequest& request) -> kit::ViewPtr {
    LauncherAppList::Environment environment;
    environment.catalogue = &catalogue;
    environment.settings = &settings;
    environment.notifications = gRowBadges;
    environment.dockDrag = &DockDragController::shared();
    environment.tileMenus = tileMenus;
    return std::make_shared<LauncherAppList>(request, programListSelection(), environment);
  };
  services.makeSearchHeaderDropZone = [listTransfers] { return std::make_shared<LauncherHeaderDropZone>(listTransfers); };
  services.updateLauncherList = [](kit::View& view, const LauncherListRequest& request) {
    if (auto* list = dynamic_cast<LauncherAppList*>(&view)) list->setRequest(request);
  };
  // Opening the App Store closes the launcher first, as a launch does.
  auto store = std::make_shared<AppStoreServices>();
  store->closeAfterAppLaunch = [&control] { control.closeAfterAppLaunch(); };
  store->applyAppVisibility = [&control] { control.applyAppVisibility(); };
  store->launchApp = [](const QUrl& url, bool hold, bool record) {
    AppManager::shared().launchApp(url, std::nullopt, hold, record);
  };
  store->usesRealLiquidGlass = [&settings] { return settings.usesRealLiquidGlass(); };
  services.openAppStoreSearch = [store](const QString& query) { openAppStoreSearch(*store, query); };
  services.appStoreApplicationPath = [store] { return appStoreApplicationPath(*store); };
  services.openSettings = [] { kit::notificationCenter().post(QStringLiteral("OpenAppSettings")); };
}
