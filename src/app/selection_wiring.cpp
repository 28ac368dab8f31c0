/*
 * Fills the callback slots of the grid, its pages and the folder view with closures over one
 * multi-selection. Calls flow from a view through its slot into the selection, and changes flow
 * back through the handle that observeSelection returns. Band selections take their scope and tile
 * frames as functions, so the selection asks for them when it needs them.
 */
#include "app/selection_wiring.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "folders/folder_page_view.h"
#include "grid/draggable_app_button.h"
#include "grid/ease_in_out_animation.h"
#include "grid/folder_app_button.h"
#include "grid/main_grid_paging.h"
#include "kit/gesture.h"

void installMultiSelectionSeams(AppMultiSelection& selection, MainGridTileServices& tiles) {
  // The closures copy this raw pointer, so the selection has to outlive every service struct
  // filled here.
  AppMultiSelection* s = &selection;
  using Scope = AppMultiSelection::Scope;

  tiles.hasSelection = [s] { return !s->selectedIds().isEmpty(); };
  tiles.isDeselectPressHeld = [s] { return s->isDeselectPressHeld(); };
  tiles.tapSuppressedUntil = [s] { return s->tapSuppressedUntil(); };
  tiles.handleCommandClick = [s](const AppInfo& app) { return s->handleCommandClick(app, Scope::mainGrid()); };
  // The keys keep their order, while the ids become a set: an id listed twice counts once.
  tiles.moveEmptyingCurrentPage = [s](const QStringList& keys, const QList<QUuid>& ids) {
    return s->moveWholePageToPrevious(keys, QSet<QUuid>(ids.begin(), ids.end()));
  };
  tiles.isHighlighted = [s](const QUuid& id) { return s->isHighlighted(id); };
  // True for a tile that is leaving as well as for one that follows a group drag.
  tiles.isDepartingOrFollowing = [s](const QUuid& id) {
    return s->departingIds().contains(id) || s->isGroupDragFollower(id);
  };
  // The caller must keep the returned handle. The connections have no receiver object to end them,
  // so without the handle `changed` would stop being called at once, and without the destructor it
  // would be called after its owner is gone.
  tiles.observeSelection = [s](std::function<void()> changed) -> std::shared_ptr<void> {
    // Ends the subscription with the last handle.
    struct Subscription {
      QList<QMetaObject::Connection> connections;
      ~Subscription() {
        for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
      }
    };
    auto subscription = std::make_shared<Subscription>();
    const auto now = [changed] { changed(); };
    subscription->connections << QObject::connect(s, &AppMultiSelection::selectionChanged, now)
                 << QObject::connect(s, &AppMultiSelection::contextMenuAppChanged, now)
                 << QObject::connect(s, &AppMultiSelection::departingChanged, now)
                 // Followers hide and come back with the group drag's own animation.
                 << QObject::connect(s, &AppMultiSelection::groupDragChanged, [s, changed] {
                      // The animation is read when the signal arrives, so each change uses the one
                      // set for it at that moment; with none set, the tiles change without
                      // animation.
                      if (s->groupHidingAnimation) {
                        withEaseInOutAnimation(*s->groupHidingAnimation, changed);
                      } else {
                        withoutAnimation(changed);
                      }
                    });
    return subscription;
  };
  tiles.folder.handleCommandClick = [s](const AppInfo& app, const QUuid& folderId) {
    return s->handleCommandClick(app, Scope::folder(folderId));
  };
}

void fillMainGridPagingSelection(AppMultiSelection& selection, MainGridPagingServices& paging) {
  AppMultiSelection* s = &selection;
  using Scope = AppMultiSelection::Scope;
  paging.installMainGridWindowFrames = [s](std::function<QList<MainGridIconFrame>()> frames) {
    // Stores a converter and no finished list, so every reading gets the tiles' current places. An
    // empty source gives an empty list.
    s->mainGridWindowFrames = [frames = std::move(frames)] {
      QList<AppMultiSelection::TileFrame> converted;
      if (!frames) return converted;
      for (const MainGridIconFrame& frame : frames()) converted.append({frame.id, frame.rect});
      return converted;
    };
  };
  // Reads the frames through the source that installMainGridWindowFrames set. Without an available
  // scope the selection gets no scope instead of the main grid's.
  paging.updateBandSelection = [s](const kit::DragValue& value, QPointF, bool scopeAvailable) {
    s->updateBandSelection(
        value, [scopeAvailable] { return scopeAvailable ? std::optional(Scope::mainGrid()) : std::nullopt; },
        QStringLiteral("window"), [s] { return s->mainGridWindowFrames(); }, true);
  };
  // Ends the band of the main grid and of the compact window's folder alike.
  paging.endBandSelection = [s] { s->endBandSelection(); };
  // The compact window's open folder: its band selects in the folder, hit in the gesture's space.
  paging.updateCompactFolderBandSelection = [s](const QString& owner, const std::optional<QUuid>& scope,
                                                const QList<std::pair<QUuid, QRectF>>& frames,
                                                const kit::DragValue& value) {
    s->updateBandSelection(
        value,
        [scope]() -> std::optional<Scope> {
          if (!scope) return std::nullopt;
          return Scope::folder(*scope);
        },
        owner,
        [frames] {
          // The frames were copied into the closure, so they stay those of the gesture step that
          // sent them, even if the folder lays out anew.
          QList<AppMultiSelection::TileFrame> converted;
          for (const auto& frame : frames) converted.append({frame.first, frame.second});
          return converted;
        },
        false);
  };
}

void fillFolderPageSelection(AppMultiSelection& selection, FolderPageServices& folder) {
  AppMultiSelection* s = &selection;
  using Scope = AppMultiSelection::Scope;
  folder.updateBandSelection = [s](const QString& owner, const FolderBandScope& scope,
                                   const FolderTileFrameList& frames, const kit::DragValue& value) {
    s->updateBandSelection(
        value,
        [scope]() -> std::optional<Scope> {
          // A page that shows no folder has no scope for its band to select in.
          if (!scope.folderId) return std::nullopt;
          return Scope::folder(*scope.folderId);
        },
        owner,
        [frames] {
          QList<AppMultiSelection::TileFrame> converted;
          for (const auto& frame : frames) converted.append({frame.first, frame.second});
          return converted;
        },
        false);
  };
  folder.endBandSelection = [s] { s->endBandSelection(); };
  folder.clearSelection = [s] { s->clearSelection(); };
}
