/*
 * Keeps one tile view per favourite application path and moves it as the list, the layout or a
 * drag changes. refreshFavorites() reads the store's list, rebuildTiles() matches the tile slots
 * to it, placeTiles() computes the frames from list position plus drag offset, and reportFrames()
 * passes the results to the drop target. Drag state and the path being removed live in the row and
 * are read by both steps. The drop target can be shared by several rows, so its rowOwner decides
 * whose geometry it holds. No tile exists until a layout with a cell width above 1 has arrived.
 */
#include "bars/launcher_favorites_row.h"

#include "grid/grid_notifications.h"
#include "grid/jiggle_animation.h"
#include "grid/non_draggable_app_button.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_state.h"
#include "grid/scroll_region_marker.h"
#include "grid/tile_icon_parts.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// The insertion mark is stacked above the tile area, so without this null answer it would take
// clicks meant for the tiles under it.
class PassThrough : public kit::View {
 public:
  kit::View* hitTest(QPointF) override { return nullptr; }
};

// The tile area: its whole rectangle takes clicks, so that a click between tiles lands on the
// row and not on what lies behind it.
class TileArea : public kit::View {};

// The work runs before this function returns, so callers can capture locals by reference. Code
// called from it can read the duration back: rebuildTiles() does so to decide whether its tiles
// should slide.
void animated(double duration, const kit::TimingFunction& curve, const std::function<void()>& work) {
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(duration);
  kit::Transaction::setAnimationTimingFunction(curve);
  work();
  kit::Transaction::commit();
}

}  // namespace

// The objects of one tile, filed in tiles_ under the application's path so that a reorder keeps
// the same view and gestures. The badge exists in edit mode only, and both gestures stay null in a
// non-interactive row.
struct LauncherFavoritesRow::TileSlot {
  std::shared_ptr<NonDraggableAppButton> view;
  std::shared_ptr<TileDeleteBadgeView> badge;
  std::unique_ptr<JiggleAnimationModifier> jiggle;
  std::shared_ptr<kit::DragGesture> reorder;
  std::shared_ptr<kit::LongPressGesture> longPress;
};

LauncherFavoritesRow::LauncherFavoritesRow(Config config, Environment environment, FavoriteAppsStore& store,
                                           FavoritesRowDropTarget& dropTarget)
    : config_(config), env_(std::move(environment)), store_(store), dropTarget_(dropTarget) {
  tileArea_ = std::make_shared<TileArea>();
  addSubview(tileArea_);
  mark_ = std::make_shared<PassThrough>();
  mark_->layer()->setBackgroundColor(QColor(0, 122, 255));  // the control accent
  mark_->setHidden(true);
  addSubview(mark_);
  separator_ = std::make_shared<PassThrough>();
  addSubview(separator_);
  // The marker goes in at index 0, beneath the tile area, and layout() gives it the same frame as
  // that area.
  if (config_.interactive && env_.registerScrollRegion) {
    auto marker = std::make_shared<ScrollRegionMarker>(env_.registerScrollRegion);
    scrollMarker_ = marker;
    insertSubview(marker, 0);
  }
  // A non-interactive copy subscribes to nothing, and viewDidMoveToWindow() returns early for it,
  // so its favourites have to be loaded by a call from outside.
  if (!config_.interactive) return;
  // Queued blocks can run after the row is gone. They hold this flag weakly and stop if it has
  // expired or if the destructor has set it to false.
  std::weak_ptr<bool> alive = alive_;
  // Slot changes slide the tiles to their new places; catalogue changes refresh at once.
  connections_.push_back(QObject::connect(&store_, &FavoriteAppsStore::slotsChanged, [this, alive] {
    kit::mainQueue().async([this, alive] {
      const auto live = alive.lock();
      if (!live || !*live) return;
      animated(0.25, kit::TimingFunction::easeInEaseOut(), [this] { refreshFavorites(); });
    });
  }));
  // The update rebuilds the tiles, and the layout pass it requests shows, moves or hides the
  // insertion mark.
  connections_.push_back(QObject::connect(&dropTarget_, &FavoritesRowDropTarget::hoverIndexChanged, [this] {
    setNeedsLayout();
    update();
  }));
  if (env_.observeCatalogue) {
    for (auto& c : env_.observeCatalogue(
             [this, alive] {
               kit::mainQueue().async([this, alive] {
                 if (const auto live = alive.lock(); live && *live) kit::Transaction::withoutActions([this] { refreshFavorites(); });
               });
             },
             [this] { refreshFavorites(); })) {
      connections_.push_back(c);
    }
  }
  observers_.push_back(kit::notificationCenter().addObserver(GridNotification::cancelDragDropDrag,
                                                             [this](const kit::Notification&) {
                                                               if (dropTarget_.hoverIndex()) dropTarget_.setHoverIndex(std::nullopt);
                                                             }));
}

LauncherFavoritesRow::~LauncherFavoritesRow() {
  *alive_ = false;
  // The lambdas were connected without a receiver object, so Qt does not drop them when the row
  // dies; they would keep calling through a dangling pointer.
  for (const auto& c : connections_) QObject::disconnect(c);
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
  // Another row may have taken over the drop target in the meantime, and its frame must survive
  // this row's destruction.
  if (dropTarget_.rowOwner == instanceId_) {
    dropTarget_.rowFrame.reset();
    dropTarget_.rowOwner.reset();
  }
}

// The returned view is borrowed. Its slot owns it, and a rebuild that no longer finds the path in
// the list releases it.
NonDraggableAppButton* LauncherFavoritesRow::tile(const QString& path) const {
  const auto it = tiles_.find(path);
  return it == tiles_.end() ? nullptr : it->second->view.get();
}

void LauncherFavoritesRow::setLayoutInfo(const LayoutInfo& layout) {
  const double oldStride = layout_.cellWidth + layout_.columnSpacing;
  // A cell width of 1 or less means that no real layout has arrived yet. rebuildTiles() uses the
  // same test.
  const bool first = layout_.cellWidth <= 1;
  layout_ = layout;
  // Drop positions depend on the stride, so a changed stride is published here. The first layout
  // is left to refreshFavorites() and rowFrameChanged(), which publish too.
  if (!first && oldStride != layout.cellWidth + layout.columnSpacing) publishDropGeometry();
  rebuildTiles();
  setNeedsLayout();
}

void LauncherFavoritesRow::setSelectedIndex(std::optional<int> index) {
  if (selectedIndex_ == index) return;
  selectedIndex_ = index;
  rebuildTiles();
}

// --- Refresh and drop geometry

void LauncherFavoritesRow::refreshFavorites() {
  const QList<AppInfo> fresh =
      store_.rowApps(env_.allAvailableApps ? env_.allAvailableApps() : QList<AppInfo>());
  // This ends a removal begun in removeWithPoof(). Once the store's list lacks the path, another
  // removal may start, and the same application would show at full opacity if it were added again.
  if (removingPath_ && std::none_of(fresh.cbegin(), fresh.cend(), [&](const AppInfo& a) { return a.path == *removingPath_; })) {
    removingPath_.reset();
  }
  // Paths, then names, then ids: a catalogue change that leaves the row alone redraws nothing.
  const auto same = [&](auto field) {
    // The form with four iterators compares lengths as well, so an added or removed favourite
    // counts as a change.
    return std::equal(fresh.cbegin(), fresh.cend(), favorites_.cbegin(), favorites_.cend(),
                      [&](const AppInfo& a, const AppInfo& b) { return field(a) == field(b); });
  };
  if (!same([](const AppInfo& a) { return a.path; }) || !same([](const AppInfo& a) { return a.displayName(); }) ||
      !same([](const AppInfo& a) { return a.id; })) {
    favorites_ = fresh;
    rebuildTiles();
  }
  publishDropGeometry();
}

void LauncherFavoritesRow::publishDropGeometry() {
  // A row may write while the target has no owner or while it is the owner itself; otherwise it
  // would overwrite the geometry of the row on show.
  if (dropTarget_.rowOwner && *dropTarget_.rowOwner != instanceId_) return;
  // Slots start half a gap before the tiles. With padding 20, spacing 10 and cells of 80, the
  // first slot runs from 15 to 105 around a tile at 20 to 100, and the stride is 90.
  dropTarget_.tilesLeading = layout_.hPadding - layout_.columnSpacing / 2;
  // The lower bound keeps the stride positive even before a layout has arrived.
  dropTarget_.tileStride = std::max(layout_.cellWidth + layout_.columnSpacing, 1.0);
  dropTarget_.tileCount = static_cast<int>(favorites_.size());
}

// The latest row to report a changed frame takes the target over. Ownership must be set before
// publishDropGeometry(), which returns early while another row is the owner.
void LauncherFavoritesRow::rowFrameChanged(const QRectF& frame) {
  lastFrame_ = frame;
  dropTarget_.rowFrame = frame;
  dropTarget_.rowOwner = instanceId_;
  publishDropGeometry();
}

void LauncherFavoritesRow::rowAppeared() {
  refreshFavorites();
  // reportFrames() stays silent when the frame equals lastFrame_, so a row that returns to its old
  // place has to claim the target again here.
  if (lastFrame_) {
    dropTarget_.rowFrame = lastFrame_;
    dropTarget_.rowOwner = instanceId_;
  }
}

void LauncherFavoritesRow::rowDisappeared() {
  if (dropTarget_.rowOwner != instanceId_) return;
  dropTarget_.rowFrame.reset();
  dropTarget_.rowOwner.reset();
}

void LauncherFavoritesRow::viewDidMoveToWindow() {
  const bool onScreen = window() != nullptr;
  // A move from one window straight to another leaves onScreen unchanged and counts as neither
  // appearing nor disappearing.
  if (onScreen == onScreen_ || !config_.interactive) return;
  onScreen_ = onScreen;
  if (onScreen) rowAppeared();
  else rowDisappeared();
  // These tiles were built before the row came on screen. Tiles created later get the same call in
  // rebuildTiles().
  for (auto& [path, slot] : tiles_) {
    if (onScreen) slot->jiggle->appear();
  }
}

// --- Reordering

std::optional<int> LauncherFavoritesRow::reorderTarget(std::optional<int> draggedIndex, double dragDistance,
                                                       double stride, int count) {
  if (!draggedIndex || count <= 0) return std::nullopt;
  const double s = std::max(stride, 1.0);
  // With a stride of 90, a drag of 130 from index 2 gives 1.44, rounds to 1 and targets index 3.
  // At 135 the quotient is 1.5, which rounds to 2 and targets index 4.
  const long shift = std::lround(dragDistance / s);  // halves away from zero
  // A drag far past either end stops at the first or last tile. The count is at least 1 here, so
  // the range is never inverted.
  return static_cast<int>(std::clamp<long>(*draggedIndex + shift, 0, count - 1));
}

double LauncherFavoritesRow::tileOffset(int index, std::optional<int> draggedIndex, double dragDistance, double stride,
                                        int count) {
  const std::optional<int> target = reorderTarget(draggedIndex, dragDistance, stride, count);
  if (!draggedIndex || !target) return 0;
  const int d = *draggedIndex;
  // The dragged tile follows the pointer but stays within the row: for index 1 of 5 tiles and a
  // stride of 90, its offset is held between -90 and 270.
  if (index == d) return std::clamp(dragDistance, -index * stride, (count - 1 - index) * stride);
  // Tiles between the old and the new place close the gap. Dragging 1 to 3 moves tiles 2 and 3 one
  // stride left, while 0 and 4 stay; the next line mirrors this for a drag to the left.
  if (d < index && index <= *target) return -stride;
  if (*target <= index && index < d) return stride;
  return 0;
}

std::optional<int> LauncherFavoritesRow::reorderTargetIndex() const {
  return reorderTarget(draggedIndex_, dragDistance_, layout_.cellWidth + layout_.columnSpacing,
                       static_cast<int>(favorites_.size()));
}

double LauncherFavoritesRow::tileOffset(int index) const {
  return tileOffset(index, draggedIndex_, dragDistance_, layout_.cellWidth + layout_.columnSpacing,
                    static_cast<int>(favorites_.size()));
}

void LauncherFavoritesRow::reorderChanged(int index, double translationX) {
  // The first event fixes the index. The list keeps its order until the drag ends, so the index
  // stays that of the dragged tile.
  if (!draggedIndex_) draggedIndex_ = index;
  dragDistance_ = translationX;
  const std::optional<int> target = reorderTargetIndex();
  // The neighbours slide when the target changes; the dragged tile follows the pointer.
  placeTiles(target != lastTarget_);
  lastTarget_ = target;
}

void LauncherFavoritesRow::reorderEnded() {
  // The target is computed from the drag state, so it has to be read before the block below clears
  // that state.
  const std::optional<int> target = reorderTargetIndex();
  if (!draggedIndex_ || !target) return;
  const int from = *draggedIndex_;
  const int to = *target;
  // Clearing the offsets and moving the entry together keeps the neighbours still. With a stride
  // of 90 and a drag from 1 to 3, tile 2 stood at 180 - 90 and now has index 1, which is also 90.
  // Only the dropped tile glides, since it no longer counts as dragged.
  animated(0.2, kit::TimingFunction::easeOut(), [&] {
    draggedIndex_.reset();
    dragDistance_ = 0;
    lastTarget_.reset();
    if (from != to) favorites_.move(from, to);
    placeTiles(true);
  });
  // The list already has the new order, so a later refresh that reads the same order back finds no
  // difference and rebuilds nothing.
  store_.move(from, to);
}

void LauncherFavoritesRow::reorderCancelled() {
  // The list was not touched during the drag, so clearing the drag state is enough to send the
  // tiles back.
  draggedIndex_.reset();
  dragDistance_ = 0;
  lastTarget_.reset();
  animated(0.2, kit::TimingFunction::easeOut(), [&] { placeTiles(true); });
}

void LauncherFavoritesRow::longPressEnded() {
  // A missing setting counts as enabled. The press is recognized alongside the reorder drag, so a
  // drag already under way has to be ruled out below.
  const bool enabled = !env_.clickAndHoldToEnterDragDropMode || env_.clickAndHoldToEnterDragDropMode();
  const bool inMode = env_.isDragDropModeActive && env_.isDragDropModeActive();
  if (!enabled || inMode || draggedIndex_) return;
  if (env_.setMouseDragDropMode) env_.setMouseDragDropMode(true);
}

// --- Removal

void LauncherFavoritesRow::removeWithPoof(const AppInfo& app) {
  if (removingPath_) return;  // one removal at a time
  kit::Window* window = env_.findMainWindow ? env_.findMainWindow() : nullptr;
  // The frame is in window coordinates, as recorded by reportFrames(). If it or the window is
  // missing, only the poof is skipped; the removal goes on.
  const auto frame = tileFramesByPath_.constFind(app.path);
  if (frame != tileFramesByPath_.cend() && window && window->contentView() && env_.playPoof) {
    // The poof is centred on the icon at the top of the cell, not on the whole cell with its
    // label. A tile top of 24 and an icon of 64 give y = 56 and a poof 83.2 wide.
    const QPointF centre(frame->center().x(), frame->top() + layout_.iconSize / 2);
    env_.playPoof(*window, window->convertPointToScreen(centre), layout_.iconSize * 1.3);
  }
  animated(kRemovalDuration, kit::TimingFunction::easeInEaseOut(), [&] {
    // Setting the path inside the transaction makes rebuildTiles() animate the tile's fade and
    // growth.
    removingPath_ = app.path;
    rebuildTiles();
  });
  std::weak_ptr<bool> alive = alive_;
  FavoriteAppsStore* store = &store_;
  // The store drops the application about 0.14 s later, when the fade of about 0.09 s has ended.
  // The block holds a copy of the application and not the row, so it runs even if the row is gone,
  // but the store must outlive the delay.
  kit::mainQueue().after(kRemovalDuration + 0.05, [store, app] { store->remove(app); });
}

FavoriteTileActions LauncherFavoritesRow::actionsFor(const AppInfo& app) {
  FavoriteTileActions actions;
  actions.isPinned = store_.isPinned(app);
  FavoriteAppsStore* store = &store_;
  actions.pin = [store, app] { store->setPinned(app, true); };
  actions.unpin = [store, app] { store->setPinned(app, false); };
  // Removal needs the row for its animation, so it holds it weakly. The row must be owned by a
  // shared_ptr, or this pointer is empty and the action does nothing.
  std::weak_ptr<kit::View> self = weak_from_this();
  actions.remove = [self, app] {
    if (const auto row = std::static_pointer_cast<LauncherFavoritesRow>(self.lock())) row->removeWithPoof(app);
  };
  return actions;
}

// --- Tiles

void LauncherFavoritesRow::rebuildTiles() {
  if (layout_.cellWidth <= 1) {
    for (auto& [path, slot] : tiles_) slot->view->removeFromSuperview();
    tiles_.clear();
    return;
  }
  QSet<QString> shown;
  const bool jiggling = env_.isJiggleModeActive && env_.isJiggleModeActive();
  for (int i = 0; i < favorites_.size(); ++i) {
    const AppInfo& app = favorites_[i];
    shown.insert(app.path);
    NonDraggableAppButton::Config config;
    config.app = app;
    config.layout = layout_;
    config.isSelected = selectedIndex_ == i;
    config.globalIndex = NonDraggableAppButton::favoritesGlobalIndex(i);
    config.rasterizesTileShadows = false;
    if (config_.interactive) config.favoriteActions = actionsFor(app);
    // A new path gets an empty slot here, which the branch below fills; a known path keeps its
    // view, gestures and wobble and receives just the new configuration.
    auto& slot = tiles_[app.path];
    if (!slot) {
      slot = std::make_unique<TileSlot>();
      slot->view = std::make_shared<NonDraggableAppButton>(config, env_.tiles);
      slot->jiggle = std::make_unique<JiggleAnimationModifier>(app.id);
      slot->jiggle->attach(slot->view->layer());
      if (config_.interactive) {
        // The gestures outlive reorders, so they capture the path and look up the current index on
        // each event; a captured index would go stale.
        const QString path = app.path;
        std::weak_ptr<kit::View> self = weak_from_this();
        const auto row = [self] { return std::static_pointer_cast<LauncherFavoritesRow>(self.lock()); };
        // The tile moves with the pointer, which would disturb a translation measured in its own
        // coordinates, hence the global space.
        slot->reorder = std::make_shared<kit::DragGesture>(6, kit::CoordinateSpace::global);
        slot->reorder->setPriority(kit::GesturePriority::high);
        slot->reorder->onChanged = [row, path](const kit::DragValue& value) {
          const auto r = row();
          if (!r) return;
          for (int k = 0; k < r->favorites_.size(); ++k) {
            if (r->favorites_[k].path == path) return r->reorderChanged(k, value.translation.x());
          }
        };
        slot->reorder->onEnded = [row](const kit::DragValue&) {
          if (const auto r = row()) r->reorderEnded();
        };
        slot->reorder->onCancelled = [row] {
          if (const auto r = row()) r->reorderCancelled();
        };
        slot->view->addGestureRecognizer(slot->reorder);
        slot->longPress = std::make_shared<kit::LongPressGesture>(0.75, 25);
        slot->longPress->setPriority(kit::GesturePriority::simultaneous);
        slot->longPress->onEnded = [row] {
          if (const auto r = row()) r->longPressEnded();
        };
        slot->view->addGestureRecognizer(slot->longPress);
      } else {
        slot->view->setHidden(false);
      }
      tileArea_->addSubview(slot->view);
      if (onScreen_) slot->jiggle->appear();
    } else {
      slot->view->setConfig(config);
    }
    const bool removing = removingPath_ == app.path;
    // Both values are written on each pass, so a tile that is no longer being removed returns to
    // normal.
    slot->view->layer()->setOpacity(removing ? 0 : 1);
    slot->view->layer()->setTransform(removing ? QTransform::fromScale(1.35, 1.35) : QTransform());
    slot->jiggle->setInputs(draggedIndex_ == i ? std::optional<QUuid>(app.id) : std::nullopt, jiggling);
    const bool badge = jiggling && !removing && config_.interactive;
    if (badge && !slot->badge) {
      slot->badge = std::make_shared<TileDeleteBadgeView>();
      slot->view->addSubview(slot->badge);
    } else if (!badge && slot->badge) {
      slot->badge->removeFromSuperview();
      slot->badge.reset();
    }
    if (slot->badge) {
      std::weak_ptr<kit::View> self = weak_from_this();
      slot->badge->configure(DragDropDeleteBadge{layout_.iconSize, QStringLiteral("minus"),
                                                 [self, app] {
                                                   if (const auto r = std::static_pointer_cast<LauncherFavoritesRow>(self.lock())) {
                                                     r->removeWithPoof(app);
                                                   }
                                                 }},
                             tileScreenScale(*this));
      const double d = DragDropDeleteBadge{layout_.iconSize, {}, {}}.diameter();
      // The badge sits at the icon's left edge: a cell of 100 with an icon of 64 puts it at 18. An
      // icon wider than its cell gives 0.
      slot->badge->setFrame(QRectF(std::max(0.0, (layout_.cellWidth - layout_.iconSize) / 2), 0, d, d));
    }
  }
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (shown.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->view->removeFromSuperview();
    // The recorded frame goes with the tile, so a later poof cannot use the place of a tile that
    // has left.
    tileFramesByPath_.remove(it->first);
    it = tiles_.erase(it);
  }
  // Inside an animated transaction the tiles slide with it; otherwise they are placed at once.
  placeTiles(kit::Transaction::animationDuration() > 0);
}

void LauncherFavoritesRow::placeTiles(bool animate) {
  const auto place = [this] {
    const double stride = layout_.cellWidth + layout_.columnSpacing;
    for (int i = 0; i < favorites_.size(); ++i) {
      const auto it = tiles_.find(favorites_[i].path);
      if (it == tiles_.end()) continue;
      NonDraggableAppButton& tile = *it->second->view;
      const bool dragged = draggedIndex_ == i;
      tile.layer()->setZPosition(dragged ? 1 : 0);
      // With padding 20 and a stride of 90, tile 2 rests at 200, and at 110 while a neighbour's
      // drag shifts it one stride left.
      const QRectF frame(layout_.hPadding + i * stride + tileOffset(i), config_.topInset, layout_.cellWidth,
                         layout_.rowHeight);
      if (dragged) {
        // Animating this frame would make the tile lag behind the pointer while its neighbours
        // slide.
        kit::Transaction::withoutActions([&] { tile.setFrame(frame); });
      } else {
        tile.setFrame(frame);
      }
    }
  };
  // Without an enclosing animation the slide gets its own transaction of 0.2 s; with one, it joins
  // in and takes that duration and curve.
  if (animate && kit::Transaction::animationDuration() <= 0) {
    animated(0.2, kit::TimingFunction::easeOut(), place);
  } else if (!animate) {
    kit::Transaction::withoutActions(place);
  } else {
    place();
  }
  reportFrames();
}

void LauncherFavoritesRow::reportFrames() {
  // Frames are held while the row is being revealed: they would describe a moving row.
  if (!window() || FavoritesRowReveal::shared().isActive || !config_.interactive) return;
  for (const AppInfo& app : favorites_) {
    if (const auto it = tiles_.find(app.path); it != tiles_.end()) {
      tileFramesByPath_.insert(app.path, it->second->view->convertRectTo(it->second->view->bounds(), nullptr));
    }
  }
  // The reported area leaves out the separator and is built from the layout, so it does not depend
  // on the row's current height.
  const QRectF frame = convertRectTo(QRectF(0, 0, bounds().width(), config_.topInset + layout_.rowHeight + config_.bottomInset), nullptr);
  if (frame != lastFrame_) rowFrameChanged(frame);
}

double LauncherFavoritesRow::barHeight(const PagedGridView& grid, double width) const {
  return height(grid.layoutInfo(false, std::max(width, 1.0), 1), config_.topInset, config_.bottomInset);
}

void LauncherFavoritesRow::gridDidUpdate(PagedGridView& grid) {
  const double width = std::max(bounds().width(), 1.0);
  const LayoutInfo layout = grid.layoutInfo(false, width, 1);
  // setLayoutInfo() rebuilds the tiles and requests a layout pass, so it is called only when one
  // of these measures differs.
  if (layout.cellWidth != layout_.cellWidth || layout.hPadding != layout_.hPadding ||
      layout.columnSpacing != layout_.columnSpacing || layout.rowHeight != layout_.rowHeight ||
      layout.iconSize != layout_.iconSize) {
    setLayoutInfo(layout);
  }
  setSelectedIndex(grid.state().favoritesSelectedIndex);
  // Edit mode's wobble and badges follow the hub's state on each of the grid's updates.
  rebuildTiles();
}

void LauncherFavoritesRow::update() {
  rebuildTiles();
  setNeedsLayout();
}

void LauncherFavoritesRow::layout() {
  if (const auto* grid = dynamic_cast<const PagedGridView*>(superview() ? superview()->superview() : nullptr)) {
    // The layout follows the row's own width once it is known.
    const LayoutInfo layout = grid->layoutInfo(false, std::max(bounds().width(), 1.0), 1);
    // This requests another layout pass from within one. The cycle ends because the next pass
    // finds equal values.
    if (layout.cellWidth != layout_.cellWidth || layout.hPadding != layout_.hPadding) setLayoutInfo(layout);
  }
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    const double tileAreaHeight = config_.topInset + layout_.rowHeight + config_.bottomInset;
    tileArea_->setFrame(QRectF(0, 0, b.width(), tileAreaHeight));
    if (scrollMarker_) scrollMarker_->setFrame(tileArea_->frame());
    // The launcher separator: 1 point, inset 20 on both sides, under the tile area (its bottom
    // padding of -10 lets it overlap what follows).
    const bool dark = env_.tiles.settings && env_.tiles.settings->isSystemAppearanceDark();
    separator_->layer()->setBackgroundColor(dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31));
    separator_->setFrame(QRectF(20, tileAreaHeight, std::max(0.0, b.width() - 40), 1));
    const bool hidesSeparator = config_.separatorFollowsReveal && FavoritesRowReveal::shared().isActive;
    separator_->layer()->setOpacity(hidesSeparator ? 0 : 1);
    const std::optional<int> hover = config_.interactive ? dropTarget_.hoverIndex() : std::nullopt;
    // Without a real layout there is no stride to place the mark by, so it stays hidden even
    // during a hover.
    mark_->setHidden(!hover || layout_.cellWidth <= 1);
    if (hover) {
      // With padding 20, spacing 10 and cells of 80, hover index 2 gives x = 193.5. The mark, 3
      // wide, is then centred on 195, midway between tile 1, which ends at 190, and tile 2, which
      // starts at 200.
      mark_->setFrame(QRectF(insertionMarkX(layout_, *hover), config_.topInset, 3, layout_.iconSize));
      mark_->layer()->setCornerRadius(1.5);
    }
  });
  placeTiles(false);
}
