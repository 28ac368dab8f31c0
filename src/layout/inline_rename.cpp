// Giving an application tile a name of its own, in place: the rename state, storing the name on
// every tile of the application, and removing every custom name at once.

#include "layout/inline_rename.h"

#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/event.h"
#include "kit/view_text_field.h"
#include "kit/window.h"

#include <QPointer>

namespace {

// Both callers have cleared renamingAppId by the time this post goes out.
void postRefocusSearchFieldSoon() {
  kit::mainQueue().after(0.05, [] { kit::notificationCenter().post(QStringLiteral("RefocusSearchField")); });
}

bool isMouseDown(kit::EventType type) {
  return type == kit::EventType::leftMouseDown || type == kit::EventType::rightMouseDown ||
         type == kit::EventType::otherMouseDown;
}

bool isMouseUp(kit::EventType type) {
  return type == kit::EventType::leftMouseUp || type == kit::EventType::rightMouseUp ||
         type == kit::EventType::otherMouseUp;
}

// Whether the click lands inside the text field that has the keyboard focus.
bool landsInEditedField(const kit::Event& event) {
  // The test uses the field's own coordinates and accepts any focused text field of the clicked
  // window. An event without a window counts as outside.
  if (!event.window) return false;
  auto* field = dynamic_cast<kit::TextField*>(event.window->firstResponder());
  return field && field->bounds().contains(field->locationOf(event));
}

}  // namespace

// Ends a rename by clicking elsewhere, in two stages: a press outside the field marks the draft
// for saving, and the release that follows triggers endRenaming, which commits it. A press inside
// the field leaves the mark as it was.
void handleRenameClickEvent(AppManager& catalogue, const kit::Event& event) {
  if (!catalogue.renamingAppId) return;
  if (isMouseDown(event.type)) {
    if (!landsInEditedField(event)) catalogue.savesRenameOnCancel = true;
    return;
  }
  if (isMouseUp(event.type) && catalogue.savesRenameOnCancel) {
    QPointer<AppManager> self(&catalogue);
    // Ending is put off to the next turn so that the click is dispatched first. Both conditions
    // are tested again because the click itself may have finished the rename.
    kit::mainQueue().async([self] {
      if (self && self->savesRenameOnCancel && self->renamingAppId) self->endRenaming();
    });
  }
}

void AppManager::beginRenaming(const AppInfo& tile, bool inFavoritesRow) {
  if (tile.isFolderTile() || tile.isEmptyIcon) return;
  isRenamingInFavoritesRow = inFavoritesRow;
  // Remembered for renamePathForId, which falls back on it when the id no longer matches any tile.
  renamingAppPath = tile.path;
  renamingDraft.reset();
  savesRenameOnCancel = false;
  // A rename may start while another is running; its monitor has to go before the handle is
  // overwritten, or it could no longer be removed.
  removeRenameClickMonitor();
  if (settings_.compactMode()) {
    const kit::EventMask mask = kit::EventMasks::leftMouseDown | kit::EventMasks::rightMouseDown |
                                kit::EventMasks::otherMouseDown | kit::EventMasks::leftMouseUp |
                                kit::EventMasks::rightMouseUp | kit::EventMasks::otherMouseUp;
    QPointer<AppManager> self(this);
    renameClickMonitor = kit::backend().application().addLocalMonitor(mask, [self](const kit::Event& event) {
      if (self) handleRenameClickEvent(*self, event);
      // The event is handed back unchanged, so the monitor only watches clicks.
      return std::optional<kit::Event>(event);
    });
  }
  emit objectWillChange();
  renamingAppId = tile.id;
}

void AppManager::removeRenameClickMonitor() {
  if (renameClickMonitor) kit::backend().application().removeMonitor(*renameClickMonitor);
  renameClickMonitor.reset();
}

void AppManager::endRenaming() {
  if (!renamingAppId) return;
  const QUuid id = *renamingAppId;
  // The mark turns an ending into a save. commitRename does its own cleanup, hence the early
  // return; without a draft worth saving, the rename is cancelled below.
  if (savesRenameOnCancel) {
    savesRenameOnCancel = false;
    if (const auto draft = pendingRenameDraft(id)) {
      commitRename(id, *draft);
      return;
    }
  }
  removeRenameClickMonitor();
  renamingDraft.reset();
  emit objectWillChange();
  renamingAppId.reset();
  postRefocusSearchFieldSoon();
}

// Gives the draft only if saving it would matter: for a tile shown as "Mail", the draft "Mail"
// yields none and "Post" is returned. An empty draft differs too, and committing it removes the
// custom name. If the tile cannot be found, the draft is kept.
std::optional<QString> AppManager::pendingRenameDraft(const QUuid& id) const {
  if (!renamingDraft) return std::nullopt;
  const AppInfo* found = nullptr;
  const auto search = [&](const QList<AppInfo>& tiles) {
    for (const AppInfo& tile : tiles) {
      if (!found && tile.id == id) found = &tile;
    }
  };
  search(apps_);
  for (const Folder& folder : folders_) search(folder.apps);
  if (!found && currentlyOpenFolder_) search(currentlyOpenFolder_->apps);
  if (!found || *renamingDraft != found->displayName()) return renamingDraft;
  return std::nullopt;
}

std::optional<QString> AppManager::renamePathForId(const QUuid& id) const {
  for (const AppInfo& tile : apps_) {
    if (tile.id == id) return tile.path;
  }
  for (const Folder& folder : folders_) {
    for (const AppInfo& tile : folder.apps) {
      if (tile.id == id) return tile.path;
    }
  }
  if (currentlyOpenFolder_) {
    for (const AppInfo& tile : currentlyOpenFolder_->apps) {
      if (tile.id == id) return tile.path;
    }
  }
  // The tile got a new id while it was being renamed (a reload): the path from the start.
  if (renamingAppId && *renamingAppId == id) return renamingAppPath;
  return std::nullopt;
}

// An application can have several tiles with different ids, so the path match carries the name to
// all of them.
bool AppManager::matchesIdOrPath(const AppInfo& tile, const QUuid& id, const std::optional<QString>& path) {
  return tile.id == id || (path && *path == tile.path);
}

void AppManager::commitRename(const QUuid& id, const QString& name) {
  removeRenameClickMonitor();
  savesRenameOnCancel = false;
  renamingDraft.reset();
  const QString trimmed = name.trimmed();
  // A blank name removes the custom one: "  Post " is stored as "Post", while spaces alone give
  // none.
  const std::optional<QString> newName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  const std::optional<QString> path = renamePathForId(id);

  std::optional<AppInfo> first;
  for (const AppInfo& tile : apps_) {
    if (!first && matchesIdOrPath(tile, id, path)) first = tile;
  }
  for (const Folder& folder : folders_) {
    for (const AppInfo& tile : folder.apps) {
      if (!first && matchesIdOrPath(tile, id, path)) first = tile;
    }
  }
  // Has to run before the first setter, because the history snapshots the layout at this moment.
  // Confirming the name already displayed opens no undo step.
  if (first && newName != first->customName && trimmed != first->displayName() && hooks_.undoBeginChange) {
    hooks_.undoBeginChange();
  }

  const auto renamed = [&](QList<AppInfo> tiles) {
    for (AppInfo& tile : tiles) {
      if (matchesIdOrPath(tile, id, path)) tile.customName = newName;
    }
    return tiles;
  };
  setApps(renamed(apps_));
  // The pages are rebuilt from the tiles just set and would otherwise show the old names.
  rebuildPages();
  QList<Folder> folders = folders_;
  for (Folder& folder : folders) folder.apps = renamed(folder.apps);
  setFolders(folders);
  // The open folder is a separate copy, so changing the folder list does not reach it.
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    open.apps = renamed(open.apps);
    setCurrentlyOpenFolder(open);
  }
  saveApps();
  saveFolders();
  emit objectWillChange();
  renamingAppId.reset();
  postRefocusSearchFieldSoon();
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
  if (currentlyOpenFolder_ && !settings_.compactMode()) refreshApps(false, false);
}

void AppManager::restoreOriginalNames() {
  // Earlier snapshots contain custom names, and undoing to one would bring them back, so the
  // history is emptied first.
  if (hooks_.undoReset) hooks_.undoReset();
  const auto withoutNames = [](QList<AppInfo> tiles) {
    for (AppInfo& tile : tiles) tile.customName.reset();
    return tiles;
  };
  setApps(withoutNames(apps_));
  rebuildPages();
  QList<Folder> folders = folders_;
  for (Folder& folder : folders) folder.apps = withoutNames(folder.apps);
  setFolders(folders);
  saveApps();
  saveFolders();
  // As in commitRename, the open folder's own copy needs the same change.
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    open.apps = withoutNames(open.apps);
    setCurrentlyOpenFolder(open);
  }
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
  if (currentlyOpenFolder_ && !settings_.compactMode()) refreshApps(false, false);
}
