/*
 * Follows the drag of several selected tiles from its paths to its end. The drag's record lives in
 * the selection object, and these methods read, shrink or clear it there. A drag inside the window
 * ends through endGroupDragSoon, which settles it after a short delay; once handOverGroupDrag has
 * marked it, only finishHandedOverGroupDrag ends it. Collaborators come from the environment when
 * set, else from the shared instances.
 */
#include "dragdrop/app_group_drag.h"

#include "catalogue/app_manager.h"
#include "dragdrop/group_drag_flights.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"

AppGroupDrag::AppGroupDrag() = default;
AppGroupDrag::AppGroupDrag(Environment environment) : env_(environment) {}

AppGroupDrag& AppGroupDrag::shared() {
  static AppGroupDrag* drag = new AppGroupDrag;
  return *drag;
}

AppMultiSelection& AppGroupDrag::selection() const { return env_.selection ? *env_.selection : AppMultiSelection::shared(); }
AppManager& AppGroupDrag::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
GroupDragFlights& AppGroupDrag::flights() const { return env_.flights ? *env_.flights : GroupDragFlights::shared(); }
kit::MainQueue& AppGroupDrag::mainQueue() const { return env_.mainQueue ? *env_.mainQueue : kit::mainQueue(); }

QStringList AppGroupDrag::dragPaths(const AppInfo& tile) {
  AppMultiSelection& s = selection();
  const auto& drag = s.groupDrag();
  // A tile that does not lead the group is dragged alone.
  if (!drag || drag->anchorId != tile.id) return {tile.path};
  if (!drag->containsFolder) return drag->memberPaths;

  // The folder's tiles when the folder still exists, else the main grid's.
  QList<AppInfo> source = catalogue().apps();
  if (drag->sourceFolderId) {
    for (const Folder& folder : catalogue().folders()) {
      if (folder.id == *drag->sourceFolderId) {
        source = folder.apps;
        break;
      }
    }
  }
  // Collected in the order of the source, not of the selection, and without folder tiles.
  QList<AppInfo> kept;
  for (const AppInfo& app : source) {
    if (drag->memberIds.contains(app.id) && !app.isFolderTile()) kept << app;
  }
  // With two applications and a folder selected, two tiles remain and the record is rebuilt
  // without the folder, so a later call returns its paths directly. With one or none left, the
  // group is dissolved.
  if (kept.size() > 1) {
    AppMultiSelection::GroupDrag shrunk;
    shrunk.anchorId = drag->anchorId;
    shrunk.anchorPath = drag->anchorPath;
    shrunk.sourceFolderId = drag->sourceFolderId;
    shrunk.originalIndex = drag->originalIndex;
    QStringList paths;
    for (const AppInfo& app : kept) {
      shrunk.memberIds.insert(app.id);
      shrunk.memberPaths << app.path;
      paths << app.path;
      // At most two icons lie under the anchor, whose own icon is left out.
      if (app.id != drag->anchorId && shrunk.stackIcons.size() < 2) shrunk.stackIcons << app.icon;
    }
    shrunk.containsFolder = false;
    s.setGroupDrag(std::move(shrunk));
    return paths;
  }
  s.setGroupDrag(std::nullopt);
  s.clearSelection();
  return {tile.path};
}

QStringList AppGroupDrag::handOverGroupDrag(const AppInfo& tile) {
  AppMultiSelection& s = selection();
  if (!s.groupDrag() || s.groupDrag()->anchorId != tile.id) return {tile.path};
  s.isGroupDragHandedOver = true;
  const QStringList paths = dragPaths(tile);
  // Checked again because dragPaths may have dissolved the group.
  if (s.groupDrag()) {
    flights().keepFlights(s.groupDrag()->memberIds);
  } else {
    flights().beginSession();
  }
  if (flights().flights().isEmpty()) s.groupHidingAnimation = AppMultiSelection::kDefaultGroupHidingAnimation;
  return paths;
}

void AppGroupDrag::endGroupDragSoon() {
  const AppMultiSelection& s = selection();
  // A handed-over drag is left to finishHandedOverGroupDrag.
  if (!s.groupDrag() || s.isGroupDragHandedOver) return;
  std::weak_ptr<bool> alive = alive_;
  mainQueue().after(0.05, [this, alive] {
    // A drag that ended meanwhile is not settled twice: settling checks the drag again.
    if (!alive.expired()) settleGroupDrag();
  });
}

void AppGroupDrag::settleGroupDrag() {
  AppMultiSelection& s = selection();
  const auto drag = s.groupDrag();
  if (!drag) return;
  s.groupHidingAnimation = AppMultiSelection::kDefaultGroupHidingAnimation;
  // The anchor's present place tells whether the drag moved it; if so, the other members are
  // brought to it.
  const auto place = catalogue().locateApp(drag->anchorPath);
  // Back at its start (a cancelled drag) or gone: nothing moves.
  if (place && (place->folderId != drag->sourceFolderId || place->index != drag->originalIndex)) {
    kit::Transaction::withoutActions(
        [&] { catalogue().moveApps(drag->memberPaths, drag->anchorPath, drag->sourceFolderId); });
  }
  s.setGroupDrag(std::nullopt);
  s.clearSelection();
}

void AppGroupDrag::finishHandedOverGroupDrag(bool dropped) {
  AppMultiSelection& s = selection();
  if (!s.isGroupDragHandedOver) return;
  s.isGroupDragHandedOver = false;
  // During the release phase the hiding animation is left as it stands.
  if (flights().phase() != GroupDragFlights::Phase::release) {
    s.groupHidingAnimation = AppMultiSelection::kDefaultGroupHidingAnimation;
  }
  if (dropped) {
    // The spring-loaded drag has moved the carried paths itself.
    if (s.groupDrag()) s.setGroupDrag(std::nullopt);
  } else {
    settleGroupDrag();
  }
  s.clearSelection();
}
