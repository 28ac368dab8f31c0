// The actions of a tile inside an open folder besides its click and drag: its context menu, the
// animations that take it away before the change they announce, the delete confirmation and its
// alerts, the delete badge's rule and Force Touch.

#include "grid/folder_app_button.h"

#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/tile_context_menus.h"
#include "kit/alert.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/event.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "settings/settings_manager.h"

namespace {
const QString kTilefoldName = QStringLiteral("Tilefold");
// Works out to about 0.093 s, so with `kChangeDelay` a removal reaches the folder roughly 0.143 s
// after the choice.
constexpr double kRemoveDuration = 7.0 / 75;
constexpr double kMoveDuration = 0.18;
constexpr double kHideDuration = 0.12;
// Added to an animation's length so that the tile has finished its exit before the change is made:
// a hide runs its change after 0.12 + 0.05 = 0.17 s.
constexpr double kChangeDelay = 0.05;
constexpr double kTapSuppression = 0.25;

QString tr(const char* text, const char* comment) { return kit::localized("FolderAppButton", text, comment); }
}  // namespace

// The three flags lock one another out, so a second action begun during the first is refused and
// its `change` is dropped, not queued. The flag is not lowered here: the tile keeps its vanished
// look until something else clears it.
bool FolderAppButton::animateThen(bool FolderAppButton::*flag, double duration, std::function<void()> change) {
  if (isOptionRemoveAnimating_ || isFolderMoveInAnimating_ || isHideAnimating_) return false;
  // Raised inside the animation block so that the look derived from the flag changes over
  // `duration` instead of jumping.
  withAnimation(duration, [&] { this->*flag = true; });
  // Not held by the tile: the change is the point of the action, whatever became of the tile.
  kit::mainQueue().after(duration + kChangeDelay, std::move(change));
  return true;
}

QList<Folder> FolderAppButton::moveDestinations() const {
  const AppManager& catalogue = environment_.appManager();
  const std::optional<Folder>& open = catalogue.currentlyOpenFolder();
  QList<Folder> out;
  for (const Folder& folder : catalogue.folders()) {
    // With no folder open, nothing is left out of the list.
    if (!open || folder.id != open->id) out << folder;
  }
  return out;
}

FolderAppStableContextMenu FolderAppButton::menuModel() {
  FolderAppStableContextMenu m;
  const AppInfo& app = config_.app;
  m.appId = app.id;
  m.appPath = app.path;
  m.isEmptyIcon = app.isEmptyIcon;
  // The inputs carry the tile's page index but no page count, so next is offered on each page,
  // while previous needs an index of 1 or more.
  m.canMoveNext = true;
  m.canMovePrevious = config_.pageIndex > 0;
  // The same test as in `deleteOrRefuse`, so the menu and Force Touch agree on what may be
  // deleted; the delete badge follows `isProtectedApp` instead.
  m.isDeleteDisabled = AppManager::isSystemApp(app) || app.name == kTilefoldName;
  // Only id and name go into the menu. The choice is looked up again by id in
  // `moveToFolderWithId`, so a folder that disappears while the menu is open leads to no move.
  for (const Folder& folder : moveDestinations()) m.destinations.append({folder.id, folder.name});
  // Each callback acts on the tile as it is then, and on nothing once it has gone.
  std::weak_ptr<int> life = life_;
  // The raw pointer may be used only after `life.lock()` succeeds. `life_` dies with the tile, and
  // since everything runs on the main thread the tile cannot go between the check and the call.
  FolderAppButton* self = this;
  auto guarded = [life, self](void (FolderAppButton::*action)()) {
    return [life, self, action] {
      if (life.lock()) (self->*action)();
    };
  };
  m.onRemoveFromFolder = guarded(&FolderAppButton::removeFromFolder);
  m.onCreateNewFolder = guarded(&FolderAppButton::requestNewFolder);
  m.onMoveToFolder = [life, self](const QUuid& id) {
    if (life.lock()) self->moveToFolderWithId(id);
  };
  m.onMoveToNextPage = [life, self] {
    if (!life.lock()) return;
    if (const auto& move = self->environment_.tileServices().folder.moveApps) move(*self, +1);
  };
  m.onMoveToPreviousPage = guarded(&FolderAppButton::moveToPreviousPage);
  m.onRemoveEmptyIcon = guarded(&FolderAppButton::removeEmptyIcon);
  m.onHideApp = guarded(&FolderAppButton::hideApp);
  m.onRenameApp = guarded(&FolderAppButton::beginRename);
  m.onDeleteApp = guarded(&FolderAppButton::confirmDelete);
  return m;
}

std::shared_ptr<kit::Menu> FolderAppButton::menuForEvent(const kit::Event&) {
  if (config_.isOverlay || config_.deferHeavyInteractions) return nullptr;
  const auto& make = environment_.tileServices().folder.makeContextMenu;
  return make ? make(menuModel()) : nullptr;
}

void FolderAppButton::removeFromFolder() {
  if (config_.app.isEmptyIcon) return;
  // Everything the delayed change needs is copied out first, because the closure may run after the
  // tile is destroyed; capturing `this` here would leave it dangling.
  const AppInfo app = config_.app;
  const TileEnvironment environment = environment_;
  const std::function<void(const AppInfo&)> onAppRemove = config_.onAppRemove;
  animateThen(&FolderAppButton::isOptionRemoveAnimating_, kRemoveDuration, [environment, onAppRemove, app] {
    // The undo step starts inside the delayed change, so an action that `animateThen` refuses
    // leaves no empty step behind.
    environment.beginUndoChange();
    if (onAppRemove) onAppRemove(app);
  });
}

void FolderAppButton::requestNewFolder() {
  kit::notificationCenter().post(QStringLiteral("openSettingsWithNewFolder"), {},
                                 {{QStringLiteral("app"), QVariant::fromValue(config_.app)}});
}

void FolderAppButton::moveToFolderWithId(const QUuid& folderId) {
  for (const Folder& folder : environment_.appManager().folders()) {
    if (folder.id == folderId) {
      moveToFolder(folder);
      return;
    }
  }
}

void FolderAppButton::moveToFolder(const Folder& folder) {
  if (config_.app.isEmptyIcon) return;
  const AppInfo app = config_.app;
  const TileEnvironment environment = environment_;
  // `folder` can refer to an entry of the catalogue's own list, which may change in the 0.23 s
  // before the move, so only its id is kept.
  const QUuid folderId = folder.id;
  animateThen(&FolderAppButton::isFolderMoveInAnimating_, kMoveDuration, [environment, app, folderId] {
    environment.beginUndoChange();
    environment.appManager().moveAppToFolder(app, folderId);
  });
}

void FolderAppButton::moveToPreviousPage() {
  if (config_.pageIndex <= 0) return;
  if (const auto& move = environment_.tileServices().folder.moveApps) move(*this, -1);
}

void FolderAppButton::removeEmptyIcon() { environment_.appManager().removeEmptyIcon(config_.app.id); }

void FolderAppButton::playHideAnimation(std::function<void()> action) {
  // An empty tile has no exit to show, so the action runs at once and the animation flags are not
  // consulted.
  if (config_.app.isEmptyIcon) {
    action();
    return;
  }
  animateThen(&FolderAppButton::isHideAnimating_, kHideDuration, std::move(action));
}

void FolderAppButton::hideApp() {
  const TileEnvironment environment = environment_;
  const QString path = config_.app.path;
  playHideAnimation([environment, path] { environment.appManager().toggleHidden(path); });
}

void FolderAppButton::beginRename() { environment_.appManager().beginRenaming(config_.app, false); }

void FolderAppButton::confirmDelete() {
  // Copied before the alert so that the app it names is the one moved to the Trash, even if
  // `setConfig` replaces the inputs while the alert is up.
  const AppInfo app = config_.app;
  kit::Alert alert;
  alert.style = kit::Alert::Style::warning;
  alert.messageText = tr("Delete App", "Delete app alert title");
  // The name is put in after translation, so the lookup key stays the same for every app.
  alert.informativeText = tr("Are you sure you want to move '%@' to the Trash?", "Delete app alert message")
                              .replace(QStringLiteral("%@"), app.name);
  alert.addButton(tr("Delete", "Delete button"));
  alert.addButton(tr("Cancel", "Cancel button"));
  // The first button added is Delete, so the order of the `addButton` calls decides what counts as
  // consent.
  if (alert.runModal() != kit::Alert::firstButtonReturn) return;
  // The move is tried before any animation, so a failure leaves the tile in place. On success the
  // tile shrinks away first, and `finishMoveToTrash` and the folder's removal follow together.
  if (!environment_.appManager().moveToTrash(app, false)) {
    showDeleteFailedAlert(app.name, false);  // the tile stays
    return;
  }
  const TileEnvironment environment = environment_;
  const std::function<void(const AppInfo&)> onAppRemove = config_.onAppRemove;
  playHideAnimation([environment, onAppRemove, app] {
    environment.appManager().finishMoveToTrash(app);
    if (onAppRemove) onAppRemove(app);
  });
}

// `removal` picks the wording: true when `deleteOrRefuse` turns the app down without trying, false
// when moving it to the Trash failed.
void FolderAppButton::showDeleteFailedAlert(const QString& name, bool removal) const {
  kit::Alert alert;
  alert.style = kit::Alert::Style::critical;
  alert.messageText = tr("Error", "Error alert title");
  alert.informativeText =
      (removal ? tr("Failed to remove '%@'. It may be a system app, an app from the App Store, or you may not have "
                    "permission to remove it for some other reasons.",
                    "Remove app error message")
               : tr("Failed to delete '%@'. It may be a system app, an app from the App Store, or you may not have "
                    "permission to delete it for some other reasons.",
                    "Delete app error message"))
          .replace(QStringLiteral("%@"), name);
  alert.addButton(tr("OK", "OK button"));
  alert.runModal();
}

bool FolderAppButton::isProtectedApp(const AppInfo& app) {
  if (app.name == kTilefoldName) return true;
  // Compares the last path component, so "/Applications/Safari.app" matches wherever the bundle
  // lies.
  if (app.path.section(QLatin1Char('/'), -1) == QStringLiteral("Safari.app")) return true;
  for (const char* prefix : {"/System/Applications", "/System/Applications/Utilities", "/System/Library/CoreServices",
                             "/System/Library/PreferencePanes"}) {
    // A plain prefix match: "/System/Library/CoreServices/Finder.app" is caught by the third
    // entry.
    if (app.path.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

bool FolderAppButton::showsDeleteBadge() const {
  // An unset callback counts as drag-and-drop mode being off, so no badge shows.
  const auto& dropMode = environment_.tileServices().isDragDropModeActive;
  return !config_.deferHeavyInteractions && dropMode && dropMode() && !config_.app.isEmptyIcon &&
         !config_.app.path.startsWith(QStringLiteral("folder_")) && !isProtectedApp(config_.app);
}

void FolderAppButton::deleteBadgeTapped() {
  // Raised before the alert, which blocks until it is answered. The 0.25 s countdown starts only
  // after that, so the tap of this same click stays suppressed however long the alert was open.
  suppressNextTap_ = true;
  confirmDelete();
  after(kTapSuppression, [](FolderAppButton& tile) { tile.suppressNextTap_ = false; });
}

bool FolderAppButton::hasForceTouchSurface() const {
  return !config_.deferHeavyInteractions && !config_.isOverlay && config_.isOnCurrentPage &&
         !config_.app.isEmptyIcon && !config_.app.path.startsWith(QStringLiteral("folder_")) &&
         environment_.settingsManager().forceTouchAction() != ForceTouchAction::none;
}

void FolderAppButton::handleForceClick() {
  const ForceTouchAction action = environment_.settingsManager().forceTouchAction();
  if (!config_.isOnCurrentPage || isDragging_ || action == ForceTouchAction::none) return;
  suppressNextTap_ = true;
  if (action == ForceTouchAction::hideApp) {
    if (const auto& suppress = environment_.tileServices().suppressBackgroundCloseUntil) {
      // The callback takes a point in time, not a length: at media time 100.0 it gets 100.35, well
      // past the 0.17 s the hide needs.
      suppress(kit::clock().mediaTime() + 0.35);
    }
    // Hiding asks for no confirmation; any action other than `none` and `hideApp` takes the delete
    // path below.
    hideApp();
  } else {
    deleteOrRefuse();
  }
  after(kTapSuppression, [](FolderAppButton& tile) { tile.suppressNextTap_ = false; });
}

void FolderAppButton::deleteOrRefuse() {
  if (!AppManager::isSystemApp(config_.app) && config_.app.name != kTilefoldName) {
    confirmDelete();
  } else {
    showDeleteFailedAlert(config_.app.name, true);
  }
}
