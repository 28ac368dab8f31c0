/*
 * Shows an open folder in the compact window as a row of pages with app tiles, page dots and a
 * fade for wrapping around, and also a fixed page for the folder being left. Notifications,
 * gestures and drags are passed to the grid, which holds the paging state; refresh then reads that
 * state back, builds or drops page contents and places the strip. The strip is moved either by the
 * layer pager's row or by animating its frame. The views refer to the grid directly, so
 * detachFromGrid has to run while the grid still exists, and it is final.
 */
#include "grid/compact_folder_pager_view.h"

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/launchpad_pager.h"
#include "grid/page_dots.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"
#include "window/gesture_entrance_state.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <set>

namespace {

const QString kFolderPageNext = QStringLiteral("FolderPageNext");
const QString kFolderPagePrev = QStringLiteral("FolderPagePrev");

// The values are matched by position, so their order must follow the fields of FolderTileLayout.
// Two swapped measures would still compile.
FolderTileLayout tileLayout(const FolderLayoutInfo& l) {
  return {l.baseRowSpacing, l.spacing, l.columnSpacing, l.cellWidth, l.iconSize, l.fontSize, l.rowHeight,
          l.iconTextSpacing};
}

// The folder's tiles act on the grid's own catalogue and settings, never on the process-wide ones.
TileEnvironment gridTileEnvironment(PagedGridView& grid) {
  TileEnvironment environment;
  environment.catalogue = &grid.appManager();
  environment.settings = &grid.settings();
  environment.tiles = grid.services().tiles;
  // This pointer is borrowed from the grid's services. Undo history and user defaults stay null
  // here, so the tiles use the shared ones for those.
  environment.launch = grid.services().tileLaunch.get();
  return environment;
}

// "No apps in this folder", centred, in the secondary text colour.
class EmptyFolderMessage : public kit::View {
 public:
  EmptyFolderMessage() { setNeedsDisplay(); }
  static QString text() {
    return QCoreApplication::translate("PagedGridView", "No apps in this folder",
                                       "Shown in the compact window for a folder without apps");
  }
  void draw(QPainter& painter) override {
    QFont font;
    font.setPointSizeF(13);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.55f));
    const double width = QFontMetricsF(font).horizontalAdvance(text());
    // drawText takes the y as the baseline, so the baseline, not the middle of the letters, lies
    // at half the height.
    painter.drawText(QPointF((bounds().width() - width) / 2, bounds().height() / 2), text());
  }
  // The message takes no clicks, so they reach whatever lies behind it.
  kit::View* hitTest(QPointF) override { return nullptr; }
};

}  // namespace

// --- CompactFolderPageView

CompactFolderPageView::CompactFolderPageView(PagedGridView& grid, int pageIndex) : grid_(grid), pageIndex_(pageIndex) {
  body_ = std::make_shared<PassThroughView>();
  addSubview(body_);
}

FolderPageGridLayout CompactFolderPageView::gridLayout() const {
  return {grid_.columns(), folderLayout_.cellWidth, folderLayout_.rowHeight, folderLayout_.columnSpacing,
          folderLayout_.spacing};
}

void CompactFolderPageView::apply(const QList<QList<AppInfo>>& pages, const QList<AppInfo>& folderApps,
                                  bool defersHeavyInteractions) {
  const PagedGridState& s = grid_.state();
  // The strip can have more slots than the folder has pages. A page index outside the list gives
  // an empty page.
  apps_ = pageIndex_ >= 0 && pageIndex_ < pages.size() ? pages[pageIndex_] : QList<AppInfo>{};
  // Before the page has a frame, its cells are computed from the main grid's geometry.
  folderLayout_ = grid_.compactFolderLayout(bounds().size().isEmpty() ? grid_.mainGridGeometry() : bounds().size());
  int base = 0;
  // base counts the tiles on the pages before this one. With pages of 12, 12 and 5 tiles, page 2
  // starts at 24, so its slot 3 is app index 27 in the whole folder.
  for (int p = 0; p < pageIndex_ && p < pages.size(); ++p) base += static_cast<int>(pages[p].size());
  // A page whose inputs did not change keeps its tiles untouched, so a page change redraws only
  // the two pages whose current-page flag moved.
  QStringList key{QString::number(base), QString::number(pageIndex_ == s.folderCurrentPage),
                  QString::number(defersHeavyInteractions), QString::number(s.selectedAppIndex.value_or(-1)),
                  QString::number(s.selectionBelongsToSearch), QString::number(s.animatingAppIndex.value_or(-1)),
                  QString::number(folderLayout_.cellWidth), QString::number(folderLayout_.rowHeight),
                  QString::number(folderApps.size())};
  for (const AppInfo& app : apps_) key << app.id.toString() + app.displayName() + QString::number(app.isEmptyIcon);
  const QString joined = key.join(QLatin1Char('|'));
  if (joined == appliedKey_) return;
  appliedKey_ = joined;
  // Tiles are carried over by identity: a match moves from tiles_ into next, and what is left in
  // tiles_ afterwards belongs to apps no longer on this page. Reusing a tile keeps its view and
  // lets it move to its new cell.
  std::map<QString, std::shared_ptr<FolderAppButton>> next;
  std::set<const kit::View*> added;
  QStringList identities;
  PagedGridView* grid = &grid_;
  // A tile's removal runs after its animation, maybe once the grid has gone: then it does nothing.
  const std::weak_ptr<kit::View> gridAlive = grid_.weak_from_this();
  for (int slot = 0; slot < apps_.size(); ++slot) {
    const AppInfo& app = apps_[slot];
    const int appIndex = base + slot;
    FolderAppButton::Config c;
    c.app = app;
    c.appIndex = appIndex;
    c.pageIndex = pageIndex_;
    c.slotIndex = slot;
    c.onAppRemove = [grid, gridAlive](const AppInfo& removed) {
      if (!gridAlive.expired()) grid->removeAppFromCompactFolder(removed);
    };
    c.onAppLaunch = [] {};
    c.draggedAppId = [grid, gridAlive]() -> std::optional<QUuid> {
      if (gridAlive.expired()) return std::nullopt;
      return grid->state().folderDragManager.draggedAppId();
    };
    c.dragManager = &grid->mutableState().folderDragManager;
    c.folderApps = folderApps;
    c.layout = tileLayout(folderLayout_);
    // An unset selection compares unequal to every index. A selection made in the search results
    // uses the same field, so it must not mark a folder tile.
    c.isSelected = s.selectedAppIndex == appIndex && !s.selectionBelongsToSearch;
    c.shouldAnimate = s.animatingAppIndex == appIndex;
    c.shouldRemove = false;
    c.isOnCurrentPage = pageIndex_ == s.folderCurrentPage;
    c.deferHeavyInteractions = defersHeavyInteractions;
    c.isOverlay = false;
    // placeTiles builds the same string to find a tile, so the two must change together.
    const QString identity = QStringLiteral("i") + app.id.toString(QUuid::WithoutBraces);
    identities << identity;
    auto it = tiles_.find(identity);
    if (it != tiles_.end()) {
      it->second->setConfig(c);
      next[identity] = it->second;
      tiles_.erase(it);
    } else {
      auto tile = std::make_shared<FolderAppButton>(c, gridTileEnvironment(*grid));
      body_->addSubview(tile);
      next[identity] = tile;
      added.insert(tile.get());
    }
  }
  for (auto& [identity, tile] : tiles_) tile->removeFromSuperview();
  tiles_ = std::move(next);
  // Tiles that stay move to their new cells when the page's cells changed; new ones appear in
  // place.
  const bool reflows = !identities_.isEmpty() && identities != identities_;
  identities_ = identities;
  if (!reflows) {
    placeTiles();
    return;
  }
  std::optional<PageAnimation> reflow = PageAnimation::easeInOut(0.2);
  // The preview is asked first because isDragging may be true at the same time. A drag without the
  // preview's layout places the tiles with no animation.
  if (grid_.folderDragPreviewHoldsOriginalLayout && grid_.folderDragPreviewHoldsOriginalLayout()) {
    reflow = PageAnimation::easeInOut(0.26);  // the preview's own reflow during a drag
  } else if (s.folderDragManager.isDragging()) {
    reflow.reset();
  }
  withPageAnimation(reflow, [&] { placeTiles(added); });
}

// Puts the page's body and tiles where the current state wants them. apply, layout and the effect
// observers all end here, so it reads the effects anew on each call instead of taking them as
// arguments.
void CompactFolderPageView::placeTiles(const std::set<const kit::View*>& atOnce) {
  const QSizeF size = bounds().size();
  const LayoutInfo mainLayout = grid_.mainGridLayout(size);
  const PagedGridState& s = grid_.state();
  const bool current = pageIndex_ == s.folderCurrentPage;
  // Only the current page carries the launch slide and zoom, and follows the window's entrance.
  const double slide = current ? s.compactFolderEffects.launchSlideYOffset() : 0.0;
  const double zoom = current ? s.compactFolderEffects.launchZoomScale() : 1.0;
  SettingsManager& settings = grid_.settings();
  // The entrance effect applies only to the current page of a folder shown in compact mode; the
  // two modifiers below are switched on by the launch style.
  const bool entrance = current && s.showingFolderView && settings.compactMode();
  const LaunchAnimationStyle style = settings.launchAnimationStyle();
  const GestureEntranceEffectModifier buildUp{GestureEntranceEffect::buildUpOffset(36),
                                              entrance && style == LaunchAnimationStyle::buildUp};
  const GestureEntranceEffectModifier growing{GestureEntranceEffect::growingScale(0.9),
                                              entrance && style == LaunchAnimationStyle::growing};
  const double side = folderLayout_.cellWidth * 0.2;
  const FolderPageGridLayout grid = gridLayout();
  // A fifth of a cell is left free at each side: cells 100 wide on a page of 600 give a body 560
  // wide, starting at x 20. The lower bound of 0 keeps a very narrow page from getting a negative
  // width.
  const QRectF body(side, mainLayout.vPadding * 0.97 + slide, std::max(0.0, size.width() - 2 * side),
                    grid.sizeThatFits(std::nullopt, static_cast<int>(apps_.size())).height());
  body_->setFrame(body);
  // QTransform products apply from left to right, so the zoom comes first and the build-up
  // transform is not scaled by it.
  body_->layer()->setTransform(QTransform::fromScale(zoom, zoom) * buildUp.transform() * growing.transform());
  const QRectF inner(QPointF(), body.size());
  for (int slot = 0; slot < apps_.size(); ++slot) {
    const auto it = tiles_.find(QStringLiteral("i") + apps_[slot].id.toString(QUuid::WithoutBraces));
    if (it == tiles_.end()) continue;
    FolderAppButton& tile = *it->second;
    // A new tile has no earlier place. Inside the reflow animation it would fly in from its empty
    // frame, so it is set directly while the others glide.
    if (atOnce.contains(&tile)) kit::Transaction::withoutActions([&] { tile.setFrame(grid.cellFrame(slot, inner)); });
    else tile.setFrame(grid.cellFrame(slot, inner));
  }
  // A drag out of the folder measures against the folder's place and its current page's grid.
  const auto& publish = grid_.services().publishCompactFolderDragGeometry;
  // Converting to window coordinates needs a window, and only the current page may publish, or a
  // neighbour would overwrite its geometry.
  if (current && publish && window()) {
    const QRectF zone = convertRectTo(bounds(), nullptr);
    // The launch slide is taken out again, so the drag measures against the body's resting place
    // and not a passing animation offset.
    const QRectF host = convertRectTo(QRectF(body.x(), body.y() - slide, body.width(), body.height()), nullptr);
    publish(zone, host, folderLayout_);
  }
}

void CompactFolderPageView::layout() { placeTiles(); }

kit::View* CompactFolderPageView::hitTest(QPointF point) {
  // The page itself never takes a hit, so clicks between the tiles fall through to the slot that
  // watches for them.
  kit::View* hit = kit::View::hitTest(point);
  return hit == this ? nullptr : hit;
}

// --- CompactFolderPagerView

CompactFolderPagerView::CompactFolderPagerView(PagedGridView& grid, const QUuid& folderId)
    : grid_(grid), folderId_(folderId) {
  // The three nested views have separate jobs. fade_ carries the folder's overall opacity,
  // content_ the crossfade and the upward shift, and strip_ the horizontal position. Opacities of
  // nested layers multiply, so the two fades can run at once without knowing of each other.
  fade_ = std::make_shared<PassThroughView>();
  addSubview(fade_);
  content_ = std::make_shared<PassThroughView>();
  fade_->addSubview(content_);
  strip_ = std::make_shared<PassThroughView>();
  content_->addSubview(strip_);
  observe();
  attachGestures(*this);
}

CompactFolderPagerView::~CompactFolderPagerView() { detachFromGrid(); }

void CompactFolderPagerView::detachFromGrid() {
  if (detached_) return;
  // Set before the teardown, so a refresh or layout caused by removing views returns at once. It
  // also makes the destructor's call harmless when the view was detached earlier.
  detached_ = true;
  // The notification centre is asked for only while a backend exists; the tokens are dropped
  // either way.
  if (kit::hasBackend()) {
    kit::NotificationCenter& center = kit::notificationCenter();
    for (kit::ObserverToken token : observers_) center.removeObserver(token);
  }
  observers_.clear();
  // These observers capture `this`, so they have to be removed before the view goes away.
  grid_.paging().removeObserver(pagingObserver_);
  grid_.mutableState().folderDragManager.removeObserver(dragObserver_);
  grid_.mutableState().compactFolderEffects.removeObserver(effectsObserver_);
  GestureEntranceState::shared().removeObserver(entranceObserver_);
  if (layerRow_) LaunchpadLayerPagingRow::dismantleView(layerRow_, layerRowCoordinator_);
  layerRow_.reset();
  // The pages' tiles reach the grid through their actions and their own delayed steps: they go
  // with it, even when something still holds this view.
  for (auto& [page, view] : contents_) view->removeFromSuperview();
  contents_.clear();
  for (auto& [page, slot] : slots_) slot->removeFromSuperview();
  slots_.clear();
  if (wrapLayer_) wrapLayer_->removeFromSuperview();
  wrapLayer_.reset();
  wrapFrom_.reset();
  wrapTo_.reset();
  if (dots_) dots_->removeFromSuperview();
  dots_.reset();
}

void CompactFolderPagerView::observe() {
  kit::NotificationCenter& center = kit::notificationCenter();
  auto add = [&](const QString& name, std::function<void(const kit::Notification&)> handler) {
    // The tokens are kept for detachFromGrid, which unregisters them.
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  add(kFolderPageNext, [this](const kit::Notification& n) {
    // The page count is read when the notification arrives, so it follows pages added or removed
    // since registration.
    grid_.handleFolderPageStep(n, folderId_, static_cast<int>(pages_.size()), 1);
  });
  add(kFolderPagePrev, [this](const kit::Notification& n) {
    grid_.handleFolderPageStep(n, folderId_, static_cast<int>(pages_.size()), -1);
  });
  add(GridNotification::compactFolderPagingWillBegin,
      [this](const kit::Notification&) { grid_.releaseDeferredFolderNeighbours(); });
  add(GridNotification::folderDragEdgeSwitch, [this](const kit::Notification& n) {
    grid_.handleFolderDragEdgeSwitch(n.userInfo.value(QStringLiteral("targetPage")));
  });
  add(GridNotification::folderDragLanded,
      [this](const kit::Notification& n) { grid_.handleFolderDragLanded(n.userInfo.value(QStringLiteral("page"))); });
  add(GridNotification::folderPageSwitch,
      [this](const kit::Notification& n) { grid_.handleFolderPageSwitch(n.userInfo.value(QStringLiteral("page"))); });
  add(GridNotification::triggerLaunchAnimation,
      [this](const kit::Notification&) { grid_.triggerCompactFolderLaunchAnimation(); });
  pagingObserver_ = grid_.paging().observe([this](const MainGridPagingUpdate& update) {
    // A change of the fade itself needs a full refresh, which builds or removes its overlay. An
    // opacity step only updates the two layers, inside the animation that came with it.
    if (update.change == MainGridPagingChange::folderWrapFade) {
      refresh();
    } else if (update.change == MainGridPagingChange::folderWrapFadeOpacity) {
      withPageAnimation(update.animation, [this] { updateWrapFade(); });
    }
  });
  FolderDragManager& drag = grid_.mutableState().folderDragManager;
  wasDragging_ = drag.isDragging();
  dragObserver_ = drag.observe([this] {
    const bool dragging = grid_.state().folderDragManager.isDragging();
    // The observer is not told what changed, so the end of a drag is recognised as a step from
    // dragging to not dragging. wasDragging_ is stored before the handler runs, so a nested call
    // does not see the same end twice.
    const bool ended = wasDragging_ && !dragging;
    wasDragging_ = dragging;
    if (ended) grid_.handleCompactFolderDragEnded();
    refresh();
  });
  auto placeCurrentPage = [this] {
    const int current = grid_.state().folderCurrentPage;
    // The current page may have no content yet; then there is nothing to move, and it is placed
    // when it is built.
    if (auto it = contents_.find(current); it != contents_.end()) it->second->layout();
  };
  // Inside the transaction that changed the effects, so the settle animates; the entrance's
  // writer disables actions, so the page takes each progress as it comes.
  effectsObserver_ = grid_.mutableState().compactFolderEffects.observe(placeCurrentPage);
  entranceObserver_ = GestureEntranceState::shared().observe(placeCurrentPage);
}

void CompactFolderPagerView::attachGestures(kit::View& area) {
  auto swipe = std::make_shared<kit::DragGesture>(8, kit::CoordinateSpace::local);
  // Simultaneous priority lets this swipe and the rubber band below both receive the same drag.
  swipe->setPriority(kit::GesturePriority::simultaneous);
  // In this view's space the current page starts at x 0; the pages sit 3 % of the height higher.
  auto inPageSpace = [this](kit::DragValue value) {
    // At a height of 600 the pages sit 18 higher, so a point at y 100 in this view is at y 118 on
    // the page.
    const double shift = 0.03 * bounds().height();
    value.startLocation.ry() += shift;
    value.location.ry() += shift;
    return value;
  };
  swipe->onChanged = [this, inPageSpace](const kit::DragValue& value) {
    const QSizeF size = bounds().size();
    grid_.compactFolderSwipeChanged(inPageSpace(value), size, grid_.mainGridLayout(size), 0, pages_);
  };
  swipe->onEnded = [this](const kit::DragValue& value) { grid_.compactFolderSwipeEnded(value, bounds().size(), pages_); };
  // A cancelled swipe is ended with an empty value, so the grid still gets an end for the swipe it
  // was following.
  swipe->onCancelled = [this] { grid_.compactFolderSwipeEnded(kit::DragValue{}, bounds().size(), pages_); };
  area.addGestureRecognizer(swipe);

  // The rubber band selects tiles of the current page, which starts at x 0 here too.
  auto band = std::make_shared<kit::DragGesture>(4, kit::CoordinateSpace::local);
  band->setPriority(kit::GesturePriority::simultaneous);
  band->onChanged = [this](const kit::DragValue& value) {
    const MainGridPagingServices& seams = grid_.pagingServices();
    if (!seams.updateCompactFolderBandSelection) return;
    const QSizeF size = bounds().size();
    // Here the tile frames are moved up instead of the pointer moved down. At a height of 600 the
    // origin is -18, which matches where the pages are drawn.
    const QPointF origin(0, -0.03 * size.height());
    seams.updateCompactFolderBandSelection(
        QStringLiteral("compactFolder"), grid_.compactFolderSelectionScope(),
        grid_.compactFolderTileFrames(origin, size, pages_, grid_.mainGridLayout(size)), value);
  };
  auto endBand = [this] {
    if (const auto& end = grid_.pagingServices().endBandSelection) end();
  };
  band->onEnded = [endBand](const kit::DragValue&) { endBand(); };
  // A cancelled band has to end its selection too, or it would stay open.
  band->onCancelled = endBand;
  area.addGestureRecognizer(band);
}

int CompactFolderPagerView::shownPageCount() const {
  // The grid may show a different number of pages than the folder has. Code that reads apps has to
  // compare with pages_.size() instead.
  return grid_.compactFolderShownPageCount(static_cast<int>(pages_.size()));
}

std::vector<int> CompactFolderPagerView::renderedPages() const {
  std::vector<int> out;
  for (const auto& [page, view] : contents_) {
    // Only contents attached to a slot count as rendered.
    if (view->superview()) out.push_back(page);
  }
  return out;
}

CompactFolderPageView* CompactFolderPagerView::pageContent(int page) const {
  const auto it = contents_.find(page);
  return it == contents_.end() ? nullptr : it->second.get();
}

kit::View* CompactFolderPagerView::pageSlot(int page) const {
  const auto it = slots_.find(page);
  return it == slots_.end() ? nullptr : it->second.get();
}

std::shared_ptr<CompactFolderPageView> CompactFolderPagerView::makePageContent(int page) const {
  auto view = std::make_shared<CompactFolderPageView>(grid_, page);
  // The frame is set before the first apply, so the cells are computed from the page's real size
  // and not from the main grid's geometry.
  view->setFrame(QRectF(QPointF(), bounds().size()));
  return view;
}

// Brings the view in line with the grid: data first, then frames and pages without animation, and
// last the strip, the one part that uses the given animation.
void CompactFolderPagerView::refresh(const std::optional<PageAnimation>& animation, std::function<void()> completion) {
  if (detached_) return;
  pages_ = grid_.compactFolderPages();
  folderApps_ = grid_.appManager().visibleAppsInFolder(folderId_);
  // Without a size only the page data is updated; nothing is placed and the completion is not run.
  // layout calls refresh again when a size arrives.
  if (bounds().isEmpty()) return;
  const bool empty = pages_.isEmpty();
  if (empty && !emptyMessage_) {
    emptyMessage_ = std::make_shared<EmptyFolderMessage>();
    // The message goes into fade_ and not content_, because content_ is hidden while the folder is
    // empty.
    fade_->addSubview(emptyMessage_);
  } else if (!empty && emptyMessage_) {
    emptyMessage_->removeFromSuperview();
    emptyMessage_.reset();
  }
  // refresh can be called inside an animation. Without this, new pages and dots would animate into
  // place from their empty frames.
  kit::Transaction::withoutActions([&] {
    fade_->setFrame(QRectF(QPointF(), bounds().size()));
    if (emptyMessage_) emptyMessage_->setFrame(QRectF(QPointF(), bounds().size()));
    content_->setHidden(empty);
    content_->setFrame(QRectF(0, -0.03 * bounds().height(), bounds().width(), bounds().height()));
    rebuildPages();
    updateWrapFade();
    updateDots();
  });
  placeStrip(animation, std::move(completion));
  applyOpacity();
  shownCurrentPage_ = grid_.state().folderCurrentPage;
}

void CompactFolderPagerView::rebuildPages() {
  const PagedGridState& s = grid_.state();
  const QSizeF size = bounds().size();
  const double w = size.width();
  const int n = pages_.isEmpty() ? 0 : shownPageCount();
  // Each shown page gets a slot, but only rendered pages get tiles. An empty slot keeps its width
  // in the strip, so the pages after it stay in place.
  for (int p = 0; p < n; ++p) {
    kit::ViewPtr& slot = slots_[p];
    if (!slot) {
      auto watcher = std::make_shared<ClickWatchingView>();
      watcher->onClick = [this, p](const kit::DragValue& value) {
        const QSizeF pageSize = bounds().size();
        // The count is read at the click. A slot beyond the folder's own pages reports 0 tiles.
        const int count = p < pages_.size() ? static_cast<int>(pages_[p].size()) : 0;
        grid_.handleCompactFolderPageClick(value, pageSize, grid_.mainGridLayout(pageSize), count);
      };
      slot = watcher;
      strip_->addSubview(slot);
    }
    // Slots normally stand one page width apart: at a width of 600, page 2 starts at 1200. During
    // a jump the offset moves a slot by whole or partial widths; -1 would put page 2 at 600.
    slot->setFrame(QRectF((p + grid_.compactFolderJumpSlotOffset(p, n)) * w, 0, w, size.height()));
    const bool rendered = grid_.isCompactFolderPageRendered(p, n);
    auto it = contents_.find(p);
    // A page that is no longer rendered loses its view and tiles, and is built anew when it is
    // needed again.
    if (!rendered) {
      if (it != contents_.end()) {
        it->second->removeFromSuperview();
        contents_.erase(it);
      }
      continue;
    }
    if (it == contents_.end()) it = contents_.emplace(p, makePageContent(p)).first;
    CompactFolderPageView& page = *it->second;
    if (page.superview() != slot.get()) slot->addSubview(it->second);
    page.setFrame(QRectF(QPointF(), size));
    // The page a drag started on keeps its full interactions even after the current page has moved
    // on, because the dragged tile still belongs to it.
    const bool dragSource = s.folderDragManager.isDragging() && s.folderDragManager.dragSourcePageIndex == p;
    page.apply(pages_, folderApps_, p != s.folderCurrentPage && !dragSource);
  }
  // When the count drops from 4 to 3, slot 3 goes together with its content. erase returns the
  // next iterator, so the loop moves on by itself only when it keeps a slot.
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->first >= n) {
      it->second->removeFromSuperview();
      contents_.erase(it->first);
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
}

void CompactFolderPagerView::placeStrip(const std::optional<PageAnimation>& animation, std::function<void()> completion) {
  const QSizeF size = bounds().size();
  const double w = size.width();
  // At least one page, so the strip keeps a width for an empty folder.
  const int n = std::max(1, pages_.isEmpty() ? 0 : shownPageCount());
  const int current = grid_.state().folderCurrentPage;
  if (grid_.usesLaunchpadStylePaging()) {
    // The layer row moves the strip here, so its own frame stays at x 0 and is not animated.
    kit::Transaction::withoutActions([&] { strip_->setFrame(QRectF(0, 0, n * w, size.height())); });
    LaunchpadLayerPagingRow row;
    // shared_from_this requires the pager to be owned by a shared pointer.
    row.pager = grid_.compactFolderPager().shared_from_this();
    row.pageCount = n;
    row.pageWidth = w;
    row.currentPage = current;
    row.content = strip_;
    row.pacer = grid_.services().framePacer.get();
    if (!layerRow_) {
      // The strip becomes the row's content, so it leaves content_ first. Later calls update the
      // existing row and keep its coordinator.
      if (strip_->superview()) strip_->removeFromSuperview();
      layerRow_ = row.makeView(layerRowCoordinator_);
      content_->addSubview(layerRow_);
    } else {
      withPageAnimation(animation, [&] { row.updateView(layerRow_, layerRowCoordinator_); });
    }
    kit::Transaction::withoutActions([&] { layerRow_->setFrame(QRectF(QPointF(), size)); });
    // The row handles its own movement, so the completion runs at once and does not mark the end
    // of a slide.
    if (completion) completion();
    return;
  }
  // The paging style has changed since the row was built. The row is dismantled and the strip
  // taken out, so it can go back directly under content_.
  if (layerRow_) {
    LaunchpadLayerPagingRow::dismantleView(layerRow_, layerRowCoordinator_);
    layerRow_->removeFromSuperview();
    layerRow_.reset();
    if (strip_->superview()) strip_->removeFromSuperview();
  }
  if (strip_->superview() != content_.get()) content_->addSubview(strip_);
  // The strip moves left by one width for each page before the current one: page 2 at a width of
  // 600 gives x -1200, plus the shift of a running jump.
  const QRectF target(-w * current + grid_.compactFolderJumpSlideShift(w), 0, n * w, size.height());
  // With nothing to move no animation is started, so the completion is run here.
  if (strip_->frame() == target) {
    if (completion) completion();
    return;
  }
  withPageAnimation(animation, [&] { strip_->setFrame(target); }, std::move(completion));
}

void CompactFolderPagerView::updateWrapFade() {
  const MainGridPaging::State& p = grid_.paging().state();
  // The flag alone is not enough: after a change of paging style the overlay has to go as well.
  const bool active = grid_.paging().style() == PageSwitchingStyle::standard && p.folderStandardWrapFadeActive;
  if (!active) {
    if (wrapLayer_) {
      wrapLayer_->removeFromSuperview();
      wrapLayer_.reset();
      wrapFrom_.reset();
      wrapTo_.reset();
    }
    // The strip was hidden under the fade and now shows the current page again.
    strip_->setHidden(false);
    return;
  }
  const int n = static_cast<int>(pages_.size());
  // The folder can change while a fade is pending, so both pages are checked against the pages it
  // has now.
  const bool valid = n > 0 && p.folderStandardWrapFadeFromPage && p.folderStandardWrapFadeToPage &&
                     *p.folderStandardWrapFadeFromPage < n && *p.folderStandardWrapFadeToPage < n;
  const QSizeF size = bounds().size();
  // The overlay is built once for each fade; later calls only change the opacities. Its pages are
  // separate from contents_, because both ends of a wrap may be far apart in the strip or not
  // rendered there.
  if (!wrapLayer_) {
    wrapLayer_ = std::make_shared<PassThroughView>();
    kit::Transaction::withoutActions([&] { wrapLayer_->setFrame(QRectF(QPointF(), size)); });
    content_->addSubview(wrapLayer_);
    auto page = [&](int index) {
      auto view = makePageContent(index);
      view->apply(pages_, folderApps_, false);
      wrapLayer_->addSubview(view);
      return kit::ViewPtr(view);
    };
    if (valid) {
      wrapFrom_ = page(*p.folderStandardWrapFadeFromPage);
      wrapTo_ = page(*p.folderStandardWrapFadeToPage);
    } else {
      // Without a usable pair the current page is shown alone. wrapFrom_ stays null, so the
      // opacity steps below leave it fully visible.
      wrapTo_ = page(grid_.state().folderCurrentPage);
    }
  }
  strip_->setHidden(true);
  // The two are set together, so testing the first also covers the second.
  if (wrapFrom_) {
    wrapFrom_->layer()->setOpacity(p.folderStandardWrapFadeOldOpacity);
    wrapTo_->layer()->setOpacity(p.folderStandardWrapFadeNewOpacity);
  }
}

void CompactFolderPagerView::updateDots() {
  const int n = pages_.isEmpty() ? 0 : shownPageCount();
  SettingsManager& settings = grid_.settings();
  // A single page needs no dots, even when they are switched on.
  if (!settings.showPageIndicators() || n <= 1) {
    if (dots_) {
      dots_->removeFromSuperview();
      dots_.reset();
    }
    return;
  }
  if (!dots_) {
    dots_ = std::make_shared<PassThroughView>();
    // Clicks between and around the dots never reach the background.
    dots_->addSubview(std::make_shared<ClearTapView>([] {}));
    auto dots = std::make_shared<LaunchpadPageIndicatorDots>(grid_.compactFolderPager());
    dots->onSelect = [this](int index) {
      const int count = static_cast<int>(pages_.size());
      // A dot can stand for a shown page that the folder does not have yet; clicking it does
      // nothing.
      if (index < count) grid_.switchCompactFolderPage(index, count, true);
    };
    dots_->addSubview(dots);
    addSubview(dots_);
  }
  // The order of insertion matters: the tap blocker is child 0 and the dots are child 1.
  auto* dots = static_cast<LaunchpadPageIndicatorDots*>(dots_->subviews().at(1).get());
  dots->setEnabled(grid_.usesLaunchpadStylePaging());
  dots->setCount(n);
  // The effective page can differ from the stored one while a page change is running.
  dots->setCurrentIndex(grid_.effectiveFolderCurrentPage());
  dots->setFills(pageDotFills(settings));
  const QSizeF size = bounds().size();
  const LayoutInfo L = grid_.mainGridLayout(size);
  // Dots are 8 wide with gaps of 12, so three need 24 + 24 = 48. With 15 free at each side the
  // frame is 78 wide and starts at x 261 in a view of 600.
  const double dotsWidth = 8.0 * n + 12.0 * (n - 1);
  // y is the middle of the dots. The frame starts 19 above it: 15 of free space plus half of a
  // dot's height of 8.
  const double y =
      (100 - settings.compactPageIndicatorsPositionPercent()) + 2 * L.rowHeight + L.vPadding + 2 * L.spacing + 120;
  dots_->setFrame(QRectF(size.width() / 2 - (30 + dotsWidth) / 2, y - 19, 30 + dotsWidth, 38));
  dots_->subviews().at(0)->setFrame(QRectF(0, 0, 30 + dotsWidth, 38));
  dots->setFrame(QRectF(15, 15, dotsWidth, 8));
  dots_->layer()->setZPosition(1000);
}

void CompactFolderPagerView::applyOpacity() {
  if (detached_) return;
  const bool smooth = grid_.paging().style() == PageSwitchingStyle::smooth;
  // The crossfade value counts only in the smooth style; the other styles use full opacity, so a
  // value left in the state cannot dim the pages.
  content_->layer()->setOpacity(smooth ? grid_.state().folderPageCrossfadeOpacity : 1.0);
  fade_->layer()->setOpacity(grid_.compactFolderContentOpacity());
}

void CompactFolderPagerView::followGridOpacity() {
  if (detached_) return;
  // Only the outer opacity follows here. The crossfade on content_ keeps its own value and timing.
  withPageAnimation(PageAnimation::easeInOut(0.15),
                    [this] { fade_->layer()->setOpacity(grid_.compactFolderContentOpacity()); });
}

void CompactFolderPagerView::layout() {
  if (detached_) return;
  const QSizeF size = bounds().size();
  if (size == builtSize_) return;
  // Stored before refresh, so a further layout pass at the same size returns early.
  builtSize_ = size;
  grid_.compactFolderPager().setPageWidth(size.width());
  // Before the view has appeared, viewDidMoveToWindow does the first installation. Later sizes
  // need a new one because the host is given the page width.
  if (appeared_) grid_.installCompactFolderPagerHost(size.width());
  // A new size lays every page out again.
  for (auto& [page, view] : contents_) view->removeFromSuperview();
  contents_.clear();
  refresh();
}

void CompactFolderPagerView::viewDidMoveToWindow() {
  if (detached_) return;
  // appeared_ makes the installation and the preload run once for each stay in a window, even if
  // the view is moved between parents inside it.
  if (window() && !appeared_) {
    appeared_ = true;
    grid_.installCompactFolderPagerHost(bounds().width());
    grid_.scheduleCompactFolderPreloadStep(1.0);
  } else if (!window() && appeared_) {
    appeared_ = false;
    // Preloading stops when the view leaves the window and is scheduled again when it returns.
    grid_.stopCompactFolderPreload();
  }
}

// --- OutgoingFolderPageView

OutgoingFolderPageView::OutgoingFolderPageView(PagedGridView& grid, const QUuid& folderId, int pageIndex,
                                               QSizeF geometry)
    : grid_(grid), folderId_(folderId), pageIndex_(std::max(pageIndex, 0)) {
  body_ = std::make_shared<kit::View>();
  addSubview(body_);
  const QList<QList<AppInfo>> pages = grid_.folderPages(folderId_);
  if (pageIndex_ < pages.size()) apps_ = pages[pageIndex_];
  int base = 0;
  for (int p = 0; p < pageIndex_ && p < pages.size(); ++p) base += static_cast<int>(pages[p].size());
  const QList<AppInfo> folderApps = grid_.appManager().visibleAppsInFolder(folderId_);
  PagedGridView* owner = &grid_;
  const std::weak_ptr<kit::View> ownerAlive = grid_.weak_from_this();
  // The tiles are built once and not refreshed from the folder later, so this page keeps showing
  // what it held when it was left, even if the folder changes.
  for (int slot = 0; slot < apps_.size(); ++slot) {
    FolderAppButton::Config c;
    c.app = apps_[slot];
    c.appIndex = base + slot;
    c.pageIndex = pageIndex_;
    c.slotIndex = slot;
    c.onAppRemove = [owner, ownerAlive](const AppInfo& removed) {
      if (!ownerAlive.expired()) owner->removeAppFromCompactFolder(removed);
    };
    c.onAppLaunch = [] {};
    c.draggedAppId = [owner, ownerAlive]() -> std::optional<QUuid> {
      if (ownerAlive.expired()) return std::nullopt;
      return owner->state().folderDragManager.draggedAppId();
    };
    c.dragManager = &owner->mutableState().folderDragManager;
    c.folderApps = folderApps;
    c.layout = tileLayout(grid_.compactFolderLayout(geometry));
    // Selection and launch animation stay off here, since the selected index in the grid may
    // already refer to the folder coming in.
    c.isSelected = false;
    c.shouldAnimate = false;
    c.shouldRemove = false;
    c.isOnCurrentPage = true;
    c.deferHeavyInteractions = false;
    c.isOverlay = false;
    auto tile = std::make_shared<FolderAppButton>(c, gridTileEnvironment(grid_));
    body_->addSubview(tile);
    tiles_.push_back(tile);
  }
  // The frame is set without animation and laid out at once, so the page stands in its final place
  // before the transition moves it. If setting the frame already caused a layout, the size check
  // makes the second call do nothing.
  kit::Transaction::withoutActions([&] { setFrame(QRectF(QPointF(), geometry)); });
  layout();
}

void OutgoingFolderPageView::layout() {
  const QSizeF size = bounds().size();
  // An empty size is not recorded, so the first real size still gets its layout.
  if (size == builtSize_ || size.isEmpty()) return;
  builtSize_ = size;
  const FolderLayoutInfo F = grid_.compactFolderLayout(size);
  const LayoutInfo L = grid_.mainGridLayout(size);
  const FolderPageGridLayout grid{grid_.columns(), F.cellWidth, F.rowHeight, F.columnSpacing, F.spacing};
  const double side = F.cellWidth * 0.2;
  // The page stands 3 % of its height higher, as the incoming folder's pages do.
  const QRectF body(side, L.vPadding * 0.97 - 0.03 * size.height(), std::max(0.0, size.width() - 2 * side),
                    grid.sizeThatFits(std::nullopt, static_cast<int>(apps_.size())).height());
  kit::Transaction::withoutActions([&] {
    body_->setFrame(body);
    const QRectF inner(QPointF(), body.size());
    for (int slot = 0; slot < static_cast<int>(tiles_.size()); ++slot) {
      FolderAppButton::Config c = tiles_[slot]->config();
      // A tile is configured again only when its measures really changed; a changed position alone
      // needs just the new frame.
      if (c.layout != tileLayout(F)) {
        c.layout = tileLayout(F);
        tiles_[slot]->setConfig(c);
      }
      tiles_[slot]->setFrame(grid.cellFrame(slot, inner));
    }
  });
}
