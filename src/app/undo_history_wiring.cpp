#include "app/undo_history_wiring.h"

#include "bars/favorite_apps_store.h"
#include "bars/folder_bar_reorder.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/grid_drag_preview.h"
#include "folders/folder_name_field.h"
#include "layout/grid_undo_history.h"

void installUndoHistoryWiring(GridUndoHistory& history, FavoriteAppsStore& favorites, FolderBarReorder& reorder,
                              AppMultiSelection& selection) {
  GridUndoHistory::Environment& environment = history.environment();
  // A snapshot carries the favourites row and a restore writes it back.
  environment.favoriteSlots = [&favorites] { return favorites.rowSlots(); };
  environment.favoriteRemovedKeys = [&favorites] { return favorites.removedKeys(); };
  environment.restoreFavorites = [&favorites](const QList<FavoriteSlot>& row, const QSet<QString>& removed) {
    favorites.restoreUndoState(row, removed);
  };
  // The history waits while the folder buttons are reordered or a drag is previewed.
  environment.folderBarReorderActive = [&reorder] { return reorder.hasSession(); };
  environment.dragPreviewActive = [] {
    return GridDragPreview::mainGrid().isActive() || GridDragPreview::folder().isActive();
  };
  // A restore clears the selection, and tiles leaving the shown page depart first.
  environment.clearSelection = [&selection] { selection.clearSelection(); };
  environment.departThenPerform = [&selection](const QSet<QUuid>& ids, std::function<void()> pageSwitch,
                                               std::function<void()> work) {
    selection.departThenPerform(ids, std::move(pageSwitch), std::move(work));
  };
  // The layout's undo leaves the text of the folder being renamed to the field's own undo.
  environment.isFolderNameField = isFolderNameField;
}
