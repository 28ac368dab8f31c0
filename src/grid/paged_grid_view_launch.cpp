// What the content area lists, reordering the list, activating a tile and launching from the grid.

#include "catalogue/app_manager.h"
#include "grid/grid_orders.h"
#include "grid/paged_grid_view.h"
#include "kit/transaction.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QSet>

// Builds the content area's tile list and acts on it. The list comes from one folder's visible
// apps or from the main pages joined in order, then goes through GridOrders with the chosen
// content layout. A reorder builds the same list again to turn a row number into a neighbouring
// tile, and edits the stored page layout next to that tile. Activation tries a folder first, then
// a pause or resume toggle, and launches the app last.
QList<AppInfo> PagedGridView::contentApps(const std::optional<Folder>& folder) const {
  QList<AppInfo> tiles;
  if (folder) {
    tiles = appManager_.visibleAppsInFolder(folder->id);
  } else {
    for (const QList<AppInfo>& page : appManager_.pages()) tiles += page;
  }
  return GridOrders::contentAppsFrom(tiles, settings_.launcherContentLayout());
}

// The destination is a row in the list as shown, with the moved rows still counted, while the
// store works in pages and slots. An unmoved neighbour, the anchor, links the two. Edits go to a
// copy, so each early return leaves the stored layout as it was.
void PagedGridView::moveListItems(const QList<AppInfo>& moved, int destination) {
  const std::optional<Folder> folder = state_.showingFolderView ? state_.selectedFolder : std::nullopt;
  const QList<AppInfo> shown = contentApps(folder);
  if (moved.isEmpty()) return;
  QSet<QUuid> movedIds;
  for (const AppInfo& a : moved) movedIds.insert(a.id);
  AppGridPageStore* store = AppGridPageStore::forCatalogue(appManager_);
  if (!store) return;
  std::optional<GridPageLayout> layout = folder ? store->folderLayout(folder->id) : store->mainLayout();
  if (!layout) return;
  const QStringList allKeys = layout->flattened();
  QStringList keys;
  for (const AppInfo& a : moved) {
    if (auto key = GridOrders::tileKey(a, allKeys)) keys << *key;
  }
  // All or nothing: if one moved tile has no key in the stored layout, the whole move is dropped.
  if (keys.size() < moved.size()) return;

  // The first unmoved row at or after the destination, else the last unmoved row.
  std::optional<AppInfo> anchor;
  bool before = true;
  // With rows A, B, C, D and B, C moved to row 2, that row is itself moved, so the anchor is D
  // with insertion before it. Destination 4 is past the end, so the backward search picks D and
  // inserts after it.
  for (int i = std::max(destination, 0); i < shown.size(); ++i) {
    if (!movedIds.contains(shown[i].id)) {
      anchor = shown[i];
      break;
    }
  }
  if (!anchor) {
    before = false;
    for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
      if (!movedIds.contains(shown[i].id)) {
        anchor = shown[i];
        break;
      }
    }
  }
  if (!anchor) return;

  GridPageLayout without = *layout;
  const QSet<QString> keySet(keys.begin(), keys.end());
  without.removeItems(keySet, true);
  // The anchor is looked up after the removal, because the insertion goes into this copy and slots
  // from the full layout may not fit it.
  const std::optional<QString> anchorKey = GridOrders::tileKey(*anchor, without.flattened());
  if (!anchorKey) return;
  const std::optional<GridPosition> position = without.position(*anchorKey);
  if (!position) return;
  without.insert(keys, position->page, before ? position->slot : position->slot + 1);
  without.removeEmptyPages();

  if (appManager_.hooks().undoBeginChange) appManager_.hooks().undoBeginChange();
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(0.25);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  if (folder) store->commitFolderLayout(folder->id, without.pages, without.capacity);
  else store->commitMainLayout(without.pages, without.capacity);
}

void PagedGridView::activateSelectedTile(const AppInfo& app) {
  // A folder tile carries its id in the path, after the prefix. If the id does not parse or no
  // such folder exists, control falls through to the ordinary app route below.
  if (app.path.startsWith(QLatin1String("folder_"))) {
    const QUuid id = QUuid::fromString(app.path.mid(QStringLiteral("folder_").size()));
    if (!id.isNull()) {
      if (auto folder = AppManager::findFolder(id, appManager_.folders())) {
        presentFolderView(*folder);
        return;
      }
    }
  }
  if (services_.togglePauseResume(app)) return;
  launchApp(app);
}

bool PagedGridView::isInUserApplicationsFolder(const QString& path) const {
  // The user's real home folder, compared by whole path components: "Applications Old" is not
  // "Applications".
  const QString home = services_.homeFolder();
  // With an empty home the folder would become "/Applications", and apps there would count as the
  // user's own.
  if (home.isEmpty()) return false;
  const QString folder = QDir::cleanPath(home + QStringLiteral("/Applications"));
  const QString clean = QDir::cleanPath(path);
  return clean.startsWith(folder + QLatin1Char('/'));
}

void PagedGridView::launchApp(const AppInfo& app) {
  print(QStringLiteral("Attempting to launch app: ") + app.name + QStringLiteral(" at path: ") + app.path);
  QUrl url;
  if (isInUserApplicationsFolder(app.path)) {
    print(QStringLiteral("App is from user Applications folder, using security-scoped access"));
    const std::optional<QUrl> base = appManager_.userApplicationsFolderURL();
    if (!base) {
      print(QStringLiteral("Failed to get security-scoped base URL, falling back to regular URL"));
      url = QUrl::fromLocalFile(app.path);
    } else {
      print(QStringLiteral("Got base security-scoped URL: ") + base->toLocalFile());
      const QString folder = QDir::cleanPath(services_.homeFolder() + QStringLiteral("/Applications"));
      // Cuts off the folder and its slash, which relies on the check above having passed: for home
      // /Users/me, /Users/me/Applications/Tools/X.app leaves Tools/X.app, to be joined to the base
      // folder.
      const QString rest = QDir::cleanPath(app.path).mid(folder.size() + 1);
      url = QUrl::fromLocalFile(QDir::cleanPath(base->toLocalFile() + QLatin1Char('/') + rest));
      print(QStringLiteral("Created app URL from security-scoped base: ") + url.toLocalFile());
    }
  } else {
    print(QStringLiteral("App is not from user Applications folder, using regular URL"));
    url = QUrl::fromLocalFile(app.path);
  }
  print(QStringLiteral("Successfully initiating launch: ") + app.name);
  services_.closeAfterAppLaunch();
  services_.applyAppVisibility();
  services_.launchApplication(url, std::nullopt, settings_.usesRealLiquidGlass(), true);
}
