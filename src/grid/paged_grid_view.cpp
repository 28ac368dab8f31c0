#include "grid/paged_grid_view.h"
#include "window/window_backgrounds.h"

#include "catalogue/app_manager.h"
#include "grid/compact_folder_pager_host.h"
#include "grid/compact_folder_pager_view.h"
#include "grid/grid_keyboard_layer.h"
#include "grid/folder_zoom_markers.h"
#include "grid/grid_column_bar.h"
#include "grid/grid_notifications.h"
#include "grid/icon_cache.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/standard_output.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "search/launcher_search_header.h"
#include "settings/settings_manager.h"

#include <QDebug>

namespace {

// Holds the drag code's layer over the pager's rows and makes it anew when the rows move, the
// layout changes or another page is shown; it never takes clicks.
class PageDragOverlaySlot : public kit::View {
 public:
  explicit PageDragOverlaySlot(std::function<kit::ViewPtr(const PageDragOverlayRequest&)> make) : make_(std::move(make)) {}
  void apply(const PageDragOverlayRequest& request) {
    if (request_ == request) return;
    request_ = request;
    setFrame(request.frame);
    if (overlay_) overlay_->removeFromSuperview();
    overlay_ = make_ ? make_(request) : nullptr;
    if (!overlay_) return;
    overlay_->setFrame(QRectF(QPointF(), request.frame.size()));
    addSubview(overlay_);
  }
  View* hitTest(QPointF) override { return nullptr; }
  void layout() override {
    if (overlay_) overlay_->setFrame(bounds());
  }

 private:
  std::function<kit::ViewPtr(const PageDragOverlayRequest&)> make_;
  std::optional<PageDragOverlayRequest> request_;
  kit::ViewPtr overlay_;
};

}  // namespace


double PagedGridView::preparationTime = 0;
std::weak_ptr<kit::View> PagedGridView::foldersBarScrollRegionView;
std::weak_ptr<kit::View> PagedGridView::favoritesRowScrollRegionView;

QString GridPageCell::identity() const {
  return item ? QStringLiteral("i") + item->id.toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("g") + gapKey;
}

FolderAnimationStyle& FolderAnimationStyle::shared() {
  static FolderAnimationStyle instance;
  return instance;
}

ClassicFolderOpenHold& ClassicFolderOpenHold::shared() {
  static ClassicFolderOpenHold instance;
  return instance;
}

FolderPageCarry& FolderPageCarry::shared() {
  static FolderPageCarry instance;
  return instance;
}

FolderZoomHold& FolderZoomHold::shared() {
  static FolderZoomHold instance;
  return instance;
}

FolderTileFrames& FolderTileFrames::shared() {
  static FolderTileFrames instance;
  return instance;
}

namespace {

// Fills what the composition left empty with the program's own services or idle answers.
void fillDefaults(PagedGridView::Services& s, AppManager& catalogue) {
  if (!s.hideWindow) s.hideWindow = [](kit::Window&) {};
  if (!s.closeWindowAndQuit) s.closeWindowAndQuit = [](bool) {};
  if (!s.closeAfterAppLaunch) s.closeAfterAppLaunch = [] {};
  if (!s.applyAppVisibility) s.applyAppVisibility = [] {};
  if (!s.launchApplication) {
    s.launchApplication = [&catalogue](const QUrl& url, const std::optional<QUrl>& scopedFolderURL, bool launcherHold,
                                       bool recordLaunch) {
      catalogue.launchApp(url, scopedFolderURL, launcherHold, recordLaunch);
    };
  }
  if (!s.togglePauseResume) s.togglePauseResume = [](const AppInfo&) { return false; };
  if (!s.suppressBackgroundCloseUntil) s.suppressBackgroundCloseUntil = [] { return std::optional<double>(); };
  if (!s.isDragDropModeActive) s.isDragDropModeActive = [] { return false; };
  if (!s.searchResults) s.searchResults = [](const QString&) { return QList<AppInfo>(); };
  if (!s.printLine) s.printLine = [](const QString& line) { kit::printLine(line); };
  if (!s.systemLog) s.systemLog = [](const QString& line) { qInfo().noquote() << line; };
  if (!s.homeFolder) s.homeFolder = [] { return kit::paths().home; };
  if (!s.paging) s.paging = std::make_shared<MainGridPagingServices>();
}

}  // namespace

PagedGridView::PagedGridView(SettingsManager& settings, AppManager& appManager, Services services)
    : rows_(settings.compactMode() ? 3 : settings.normalModeRows()),
      settings_(settings),
      appManager_(appManager),
      services_(std::move(services)),
      observedCompactMode_(settings.compactMode()) {
  fillDefaults(services_, appManager);
  keyboard_ = std::make_unique<GridKeyboardLayer>(*this, services_.keyboard);
  heightControl_ = std::make_unique<CompactWindowHeightController>(settings_, &appManager_);
  if (!services_.resetKeyboardSelection) services_.resetKeyboardSelection = [this] { keyboard_->resetKeyboardSelection(); };
  makeTile = [](const TileRequest& request) { return makeMainGridTile(request); };

  // The background: every click that reaches it is a background click.
  background_ = std::make_shared<kit::View>();
  {
    auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
    drag->setPriority(kit::GesturePriority::simultaneous);
    drag->onEnded = [this](const kit::DragValue& value) { handleBackgroundGestureEnd(value); };
    background_->addGestureRecognizer(drag);
  }
  // The strip under the menu bar behaves like the background.
  topStrip_ = std::make_shared<kit::View>();
  {
    auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
    drag->setPriority(kit::GesturePriority::simultaneous);
    drag->onEnded = [this](const kit::DragValue& value) { handleBackgroundGestureEnd(value); };
    topStrip_->addGestureRecognizer(drag);
  }
  mainColumn_ = std::make_shared<PassThroughView>();
  gridArea_ = std::make_shared<PassThroughView>();
  pageArea_ = std::make_shared<PassThroughView>();
  pageStrip_ = std::make_shared<PassThroughView>();
  {
    MainGridPaging::Environment environment;
    environment.appManager = &appManager_;
    environment.pager = services_.mainGridPager.get();
    environment.pacer = services_.framePacer.get();
    environment.services = services_.paging.get();
    SettingsManager* s = &settings_;
    environment.settings.pageSwitchingStyle = [s] { return s->pageSwitchingStyle(); };
    environment.settings.compactMode = [s] { return s->compactMode(); };
    environment.settings.simplifyAnimationForTwoPages = [s] { return s->simplifyAnimationForTwoPages(); };
    environment.settings.mouseDragAction = [s] { return s->mouseDragAction(); };
    environment.settings.showEmptyIcons = [s] { return s->showEmptyIcons(); };
    paging_ = std::make_unique<MainGridPaging>(*this, std::move(environment));
  }
  paging_->attachPageSwipe(*pageArea_);
  gridArea_->addSubview(pageArea_);
  // Behind everything in the column: the view that hands the grid's height requests over.
  heightController_ = std::make_shared<CompactWindowHeightControllerView>(*heightControl_);
  mainColumn_->addSubview(heightController_);
  mainColumn_->addSubview(gridArea_);
  addSubview(background_);
  addSubview(topStrip_);
  addSubview(mainColumn_);

  mainGridEffects_.observe([this] { applyLaunchEffects(); });
  observe();
  kit::Transaction::withoutActions([this] { update(); });
}

PagedGridView::~PagedGridView() {
  *alive_ = false;
  // The tiles watch the grid's page effects, a member: the subviews that hold them go first, or
  // the view base would release them only after the effects are gone.
  removeAllSubviews();
  // The compact folder's pager watches the grid's paging and state: it lets go of them now,
  // and leaves its slot, even when something else still holds the pager or its slot.
  for (kit::ViewPtr* slot : {&compactFolderIncoming_, &compactFolderOutgoing_, &compactFolderStack_}) {
    if (!*slot) continue;
    for (const kit::ViewPtr& child : (*slot)->subviews()) {
      if (auto* pager = dynamic_cast<CompactFolderPagerView*>(child.get())) pager->detachFromGrid();
    }
    (*slot)->removeAllSubviews();
    slot->reset();
  }
  if (layerRow_) LaunchpadLayerPagingRow::dismantleView(layerRow_, layerRowCoordinator_);
  wrapFadeLayer_.reset();
  jumpSlideLayer_.reset();
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
  if (stopObservingDragPreview_) stopObservingDragPreview_();
  if (stopObservingDragDropMode_) stopObservingDragDropMode_();
  for (const auto& c : connections_) QObject::disconnect(c);
}

void PagedGridView::observe() {
  kit::NotificationCenter& center = kit::notificationCenter();
  auto add = [&](const QString& name, std::function<void(const kit::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  // The folder preparation and the spring-loaded folders.
  add(GridNotification::prepareFolder, [this](const kit::Notification& n) { handlePrepareFolder(n); });
  add(GridNotification::cancelPreparedFolder, [this](const kit::Notification& n) { handleCancelPreparedFolder(n); });
  add(GridNotification::iconPressReleased, [this](const kit::Notification&) { handleIconPressReleased(); });
  add(GridNotification::springOpenFolder, [this](const kit::Notification& n) {
    if (!settings_.compactMode()) return;
    const std::optional<Folder> folder = folderFromNotification(n);
    if (!folder) return;
    // A spring-loaded folder opened over another slides from it.
    if (state_.showingFolderView) openFolderView(*folder);
    else presentFolderView(*folder);
  });
  add(GridNotification::springCloseFolder, [this](const kit::Notification&) {
    if (settings_.compactMode() && state_.showingFolderView) closeFolderAnimated();
  });
  // The body's observers, in order.
  add(GridNotification::folderCloseAnimationStarted, [this](const kit::Notification&) {
    handleFolderCloseAnimationStarted();
  });
  add(GridNotification::folderOpenAnimationFinished, [this](const kit::Notification&) {
    handleFolderOpenAnimationFinished();
  });
  add(GridNotification::closeFolder, [this](const kit::Notification& n) { handleCloseFolder(n); });
  add(GridNotification::resetAppButtonState, [this](const kit::Notification&) { handleResetAppButtonState(); });
  add(GridNotification::windowShown, [this](const kit::Notification&) { handleWindowShown(); });
  add(GridNotification::showFolder, [this](const kit::Notification& n) { handleShowFolder(n); });
  add(GridNotification::folderOrderChanged, [this](const kit::Notification&) { handleFolderOrderChanged(); });
  add(GridNotification::triggerLaunchAnimation, [this](const kit::Notification&) { runLaunchAnimation(); });

  updateStyleBackground();
  connections_.push_back(settings_.observe({SettingName::compactMode, SettingName::macOSLauncherStyle}, &settings_,
                                           [this] {
                                             updateStyleBackground();
                                             // The keyboard layer watches the style and ends it.
                                             keyboard_->stateDidChange();
                                           }));
  connections_.push_back(settings_.observe({SettingName::pageSwitchingStyle}, &settings_, [this] {
    handlePageSwitchingStyleChange();
  }));
  connections_.push_back(settings_.observe({SettingName::compactMode}, &settings_, [this] {
    if (settings_.compactMode() != observedCompactMode_) handlePresentationSwitch();
  }));
  connections_.push_back(settings_.observe({SettingName::launchpadStyleFolderAnimation}, &settings_, [this] {
    handleFolderAnimationStyleChange(settings_.launchpadStyleFolderAnimation());
  }));
  connections_.push_back(settings_.observe(
      {SettingName::gridScalePercent, SettingName::iconSizePercent, SettingName::appNameScalePercent,
       SettingName::normalModeMainGridColumnsDistancePercent, SettingName::normalModeRowsDistancePercent,
       SettingName::normalModeAppGridPositionPercent, SettingName::normalModeTopContentInset,
       SettingName::backgroundTapBehavior, SettingName::showEmptyIcons, SettingName::appNamesVisibility,
       SettingName::launcherContentLayout, SettingName::macOSLauncherStyle},
      &settings_, [this] {
        builtPageSize_ = QSizeF();
        setNeedsLayout();
        update();
      }));
  // New pages refresh the page views in place: tiles keep their views by identity, so a change
  // that moves them animates the reflow, and one that keeps them costs no new tiles.
  connections_.push_back(QObject::connect(&appManager_, &AppManager::pagesChanged, [this] {
    ++state_.pageStoreRevision;
    rebuildPages();
    // The list shows the same pages as rows.
    updateListLayer();
  }));
  connections_.push_back(QObject::connect(&appManager_.pageState(), &AppManagerPageState::currentPageChanged, [this](int) {
    keyboard_->pageDidChange();
    rebuildPages(paging_->mainGridPageAnimation());
  }));
  connections_.push_back(QObject::connect(&appManager_, &AppManager::foldersChanged, [this] { update(); }));
  // The list's rows read what the catalogue holds besides its pages (the tile being renamed): as
  // the tiles do, the list looks again once a change announced has been made.
  connections_.push_back(QObject::connect(&appManager_, &AppManager::objectWillChange, [this] {
    if (!listLayer_ || listRefreshScheduled_) return;
    listRefreshScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (alive.expired()) return;
      listRefreshScheduled_ = false;
      if (listLayer_) updateListLayer();
    });
  }));
  // A drag preview's reflow re-derives the pages it changed (inside its animation, so the tiles
  // glide); a change of its page count rebuilds the strip.
  if (const MainGridPagingServices& seams = pagingServices(); seams.observeDragPreview) {
    const int token = seams.observeDragPreview([this](std::optional<int> page) {
      if (page) {
        refreshPageTiles(*page);
      } else {
        rebuildPages();
      }
    });
    stopObservingDragPreview_ = [remove = seams.removeDragPreviewObserver, token] {
      if (remove) remove(token);
    };
  }
  // "Done" shows while drag-and-drop mode is on (over the grid, or in the launcher style's
  // header): the view follows the mode.
  if (services_.keyboard.observeJiggleMode) {
    std::weak_ptr<bool> alive = alive_;
    stopObservingDragDropMode_ = services_.keyboard.observeJiggleMode([this, alive](bool) {
      if (!alive.expired()) update();
    });
  }
}

void PagedGridView::updateStyleBackground() {
  const bool wanted = settings_.compactMode() && !settings_.macOSLauncherStyle();
  if (wanted == bool(styleBackground_)) return;
  if (wanted) {
    styleBackground_ = std::make_shared<StyleBackgroundLayer>(settings_);
    styleBackground_->setFrame(background_->bounds());
    background_->addSubview(styleBackground_);
  } else {
    styleBackground_->removeFromSuperview();
    styleBackground_.reset();
  }
}

void PagedGridView::after(double seconds, std::function<void(PagedGridView&)> work) {
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(seconds, [weak, work = std::move(work)] {
    if (auto self = std::static_pointer_cast<PagedGridView>(weak.lock())) work(*self);
  });
}

void PagedGridView::nextTurn(std::function<void(PagedGridView&)> work) {
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().async([weak, work = std::move(work)] {
    if (auto self = std::static_pointer_cast<PagedGridView>(weak.lock())) work(*self);
  });
}

void PagedGridView::print(const QString& line) const { services_.printLine(line); }
void PagedGridView::systemLog(const QString& line) const { services_.systemLog(line); }

// --- Layout of the tree

void PagedGridView::layout() {
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    background_->setFrame(b);
    if (styleBackground_) styleBackground_->setFrame(QRectF(QPointF(), b.size()));
    const double inset = settings_.compactMode() ? 0.0 : settings_.normalModeTopContentInset();
    topStrip_->setFrame(QRectF(0, -inset, b.width(), inset));
    topStrip_->setHidden(settings_.compactMode() || inset <= 0);
    mainColumn_->setFrame(b);
    // The column stacks the search bar's band, the folders bar, the favourites row and the
    // content area.
    const double searchHeight = searchAreaHeight();
    if (searchArea_) {
      // The launcher style's header keeps its separator where the content moved up under it.
      const double height = dynamic_cast<LauncherSearchHeaderView*>(searchArea_.get())
                                ? LauncherSearchHeaderView::kRowHeight + LauncherSearchHeaderView::kSeparatorHeight
                                : searchHeight;
      searchArea_->setFrame(QRectF(0, 0, b.width(), height));
    }
    double top = searchHeight;
    for (GridColumnBar* bar : {foldersBar_.get(), favoritesRow_.get()}) {
      if (!bar || bar->isHidden()) continue;
      const double height = bar->barHeight(*this, b.width());
      bar->setFrame(QRectF(0, top, b.width(), height));
      top += height;
    }
    // While the favourites row's reveal runs, the grid area keeps its frozen height and the row
    // and the grid are drawn moved up by the part of the window not yet (or no longer) shown.
    const FavoritesRowReveal& reveal = FavoritesRowReveal::shared();
    const bool revealing = reveal.isActive && settings_.compactMode();
    const double rest = std::max(0.0, b.height() - top);
    const double gridHeight = revealing && reveal.frozenGridHeight > 1 ? reveal.frozenGridHeight : rest;
    gridArea_->setFrame(QRectF(0, top, b.width(), gridHeight));
    QTransform lift;
    lift.translate(0, -(revealing ? reveal.bottomInset : 0));
    if (favoritesRow_) {
      favoritesRow_->layer()->setTransform(lift);
      favoritesRow_->layer()->setOpacity(state_.closingFolderRowOpacity);
    }
    gridArea_->layer()->setTransform(gridAreaShift());
    updateGhostFavoritesRow();
    pageArea_->setFrame(pageAreaFrame());
    pageArea_->layer()->setMasksToBounds(settings_.compactMode());
    if (searchResults_) searchResults_->setFrame(gridArea_->bounds());
    if (compactFolderStack_) compactFolderStack_->setFrame(gridArea_->bounds());
    if (listLayer_) listLayer_->setFrame(gridArea_->bounds());
    applyCompactFolderSwitchValues();
    if (folderOverlay_) folderOverlay_->setFrame(b);
    for (const kit::ViewPtr& sub : subviews()) {
      if (dynamic_cast<FolderOverlayStartMarkerView*>(sub.get())) sub->setFrame(folderZoomMarkerFrame(b.center()));
    }
    if (compactFolderDragHost_) compactFolderDragHost_->setFrame(b);
    if (doneLayer_) doneLayer_->setFrame(QRectF(b.width() - 21 - 80, 14, 80, 32));
    if (pageDots_) {
      const double width = pageDots_->frame().width();
      if (settings_.compactMode()) {
        // Over the page area, centred on the line below the grid's rows.
        const QSizeF area = pageArea_->bounds().size();
        const LayoutInfo L = layoutInfo(true, area.width(), area.height());
        const double y = (100 - settings_.compactPageIndicatorsPositionPercent()) + 2 * L.rowHeight + L.vPadding +
                         2 * L.spacing + 120;
        pageDots_->setFrame(QRectF((area.width() - width) / 2, y - 19, width, 38));
      } else {
        // Centred, its bottom padded by the grid's bottom inset plus 31 points, then moved down by
        // the dots' offset.
        const double offset = settings_.normalModePageIndicatorsOffset();
        pageDots_->setFrame(QRectF((b.width() - width) / 2,
                                   b.height() - (gridBottomInset() + GridLayout::kPageDotsLift) -
                                       GridLayout::kPageDotsHeight + offset,
                                   width, GridLayout::kPageDotsHeight));
      }
    }
  });
  // The widths the compact folder switch slides by.
  if (compactFolderStack_) state_.compactFolderGridWidth = compactFolderStack_->bounds().width();
  if (listLayer_) state_.launcherListWidth = listLayer_->bounds().width();
  reportGridAreaHeight();
  FolderTileFrames::shared().gridFrame = pageArea_->convertRectTo(pageArea_->bounds(), nullptr);
  installPagerHostIfNeeded();
  if (mainGridGeometry() != builtPageSize_) rebuildPages();
  followTileIconPixels();
}

void PagedGridView::followTileIconPixels() {
  // The records' icons are decoded at the size tiles draw them. Tiles that grew past it (a larger
  // icon size, a screen of a higher scale) would only scale small icons up: the records are read
  // again at the new size.
  const QSizeF size = mainGridGeometry();
  if (size.width() <= 1 || size.height() <= 1) return;
  if (IconCache::growRecordIconPixels(IconCache::pixelSize(mainGridLayout(size).iconSize))) {
    appManager_.refreshApps(false, true);
  }
}

void PagedGridView::installPagerHostIfNeeded() {
  // The pager is attached once the view is in a window and its width is known, and follows the
  // width from then on.
  const double width = mainGridGeometry().width();
  if (!appeared_ || width <= 0 || pagerHostWidth_ == width) return;
  if (!pagerHostWidth_) {
    paging_->installMainGridPagerHost(width);
    paging_->start();
  } else {
    paging_->updateMainGridPageWidth(width);
  }
  pagerHostWidth_ = width;
}

kit::View* PagedGridView::hitTest(QPointF point) {
  // The strip under the menu bar lies above the view's own frame.
  if (!topStrip_->isHidden()) {
    const QPointF local = point - frame().topLeft();
    if (topStrip_->frame().contains(local)) return topStrip_.get();
  }
  return kit::View::hitTest(point);
}

void PagedGridView::update() {
  // The keyboard selection follows the state first, so that what is shown carries it.
  if (keyboard_) keyboard_->stateDidChange();
  updateSearchArea();
  updateColumnBars();
  updateContentArea();
  updateGhostFavoritesRow();
  if (const CompactWindowHeightRequests requests = compactWindowHeightRequests();
      settings_.compactMode() && requests != heightController_->requests()) {
    heightController_->setRequests(requests);
  }
  updateCompactFolderDragHost();
  updatePageDots();
  updateFolderOverlay();
  updateDoneLayer();
}

void PagedGridView::updateColumnBars() {
  const auto follow = [this](std::shared_ptr<GridColumnBar>& bar, const auto& make, bool shown) {
    if (!bar && shown && make) {
      bar = make(*this);
      if (bar) mainColumn_->addSubview(bar);
    }
    if (!bar) return;
    if (bar->isHidden() == shown) setNeedsLayout();
    bar->setHidden(!shown);
    if (shown) bar->gridDidUpdate(*this);
  };
  // The row's visibility follows whether it is part of the layout, resizing the window.
  if (const bool shows = showsFavoritesRow(); lastShowsFavoritesRow_ != shows) {
    lastShowsFavoritesRow_ = shows;
    updateFavoritesRowVisibility(shows);
  }
  follow(foldersBar_, services_.makeFoldersBar, showsFoldersBar());
  follow(favoritesRow_, services_.makeFavoritesRow, isFavoritesRowVisible());
}

void PagedGridView::viewDidMoveToWindow() {
  // The key monitor lives while the grid is in a window; folder changes animate from the first
  // turn after the view shows, not while it builds.
  if (!window()) {
    keyboard_->layerDidDisappear();
    return;
  }
  keyboard_->layerDidAppear();
  if (appeared_) return;
  appeared_ = true;
  installPagerHostIfNeeded();
  restoreFolderOnAppear();
  updateFavoritesRowVisibility(showsFavoritesRow());
  if (services_.startFolderHover) services_.startFolderHover();
}

// --- The page strip

QSizeF PagedGridView::mainGridGeometry() const { return pageArea_->bounds().size(); }

LayoutInfo PagedGridView::mainGridLayout(QSizeF size) const { return layoutInfo(true, size.width(), size.height()); }

int PagedGridView::pageCount() const { return static_cast<int>(appManager_.pages().size()); }

int PagedGridView::currentPage() const { return appManager_.pageState().currentPage(); }

void PagedGridView::switchToPage(int page, bool viaDot) { paging_->switchToPage(page, viaDot); }

GridPageTilesView* PagedGridView::pageTilesView(int page) const {
  // The page switching's slot holds the page content, which holds the tiles.
  const auto it = pageViews_.find(page);
  if (it == pageViews_.end() || it->second->subviews().empty()) return nullptr;
  const auto& content = it->second->subviews().front();
  if (content->subviews().empty()) return nullptr;
  return dynamic_cast<GridPageTilesView*>(content->subviews().front().get());
}

void PagedGridView::refreshPageTiles(int page) {
  GridPageTilesView* tiles = pageTilesView(page);
  if (!tiles) return;
  const QSizeF size = mainGridGeometry();
  const LayoutInfo L = mainGridLayout(size);
  tiles->apply(pageCells(page, appManager_.appsOnPage(page)), L, gridTopOffset(size.height(), L), size.width());
  // The lifted tile's layer follows the rows.
  placeDragOverlay();
}

void PagedGridView::rebuildPages(const std::optional<PageAnimation>& animation) {
  const QSizeF size = mainGridGeometry();
  if (size != builtPageSize_) {
    for (auto& [page, view] : pageViews_) view->removeFromSuperview();
    pageViews_.clear();
  }
  builtPageSize_ = size;
  const int n = paging_->pagerPageCount();
  const bool tileDragActive = paging_->isTileDragActive();
  std::map<int, kit::ViewPtr> next;
  kit::Transaction::withoutActions([&] {
    for (int page = 0; page < n; ++page) {
      kit::ViewPtr view;
      if (auto it = pageViews_.find(page); it != pageViews_.end()) {
        const bool hasTiles = !it->second->subviews().empty();
        if (hasTiles == paging_->mainGridPageCarriesTiles(page, tileDragActive)) {
          view = it->second;
          refreshPageTiles(page);
          LaunchpadPageSlot{&paging_->pager(), page, n, size.width(), paging_->usesLaunchpadStylePaging()}.apply(*view);
        }
      }
      if (!view) view = paging_->makeMainGridPageView(page, tileDragActive, size, n);
      if (view->superview() != pageStrip_.get()) pageStrip_->addSubview(view);
      view->layoutSubtreeIfNeeded();
      next[page] = view;
    }
  });
  for (auto& [page, view] : pageViews_) {
    auto it = next.find(page);
    if (it == next.end() || it->second != view) view->removeFromSuperview();
  }
  pageViews_ = std::move(next);
  placePageStrip(animation);
  paging_->installMainGridWindowFrames(size, mainGridLayout(size));
  if (const auto& publish = pagingServices().publishMainGridLayout) publish(mainGridLayout(size));
  applyLaunchEffects();
  updatePageDots();
}

void PagedGridView::placePageStrip(const std::optional<PageAnimation>& animation) {
  const QSizeF size = mainGridGeometry();
  const int n = std::max(1, paging_->pagerPageCount());
  const bool layerPaging = paging_->usesLaunchpadStylePaging();
  kit::ViewPtr shown = pageStrip_;
  if (layerPaging) {
    kit::Transaction::withoutActions([&] { pageStrip_->setFrame(QRectF(0, 0, n * size.width(), size.height())); });
    const LaunchpadLayerPagingRow row = paging_->layerPagingRow(pageStrip_, size.width());
    if (!layerRow_) {
      if (pageStrip_->superview()) pageStrip_->removeFromSuperview();
      layerRow_ = row.makeView(layerRowCoordinator_);
    } else {
      withPageAnimation(animation, [&] { row.updateView(layerRow_, layerRowCoordinator_); });
    }
    shown = layerRow_;
  } else {
    if (layerRow_) {
      LaunchpadLayerPagingRow::dismantleView(layerRow_, layerRowCoordinator_);
      layerRow_->removeFromSuperview();
      layerRow_.reset();
      if (pageStrip_->superview()) pageStrip_->removeFromSuperview();
    }
    if (paging_->showsStandardWrapFadeLayer()) {
      if (!wrapFadeLayer_) wrapFadeLayer_ = std::make_shared<StandardWrapFadeLayerView>(*paging_, size);
      shown = wrapFadeLayer_;
    } else if (paging_->showsStandardJumpSlideLayer()) {
      if (!jumpSlideLayer_) jumpSlideLayer_ = std::make_shared<StandardJumpSlideLayerView>(*paging_, size);
      shown = jumpSlideLayer_;
    }
  }
  if (shown != wrapFadeLayer_ && wrapFadeLayer_) {
    wrapFadeLayer_->removeFromSuperview();
    wrapFadeLayer_.reset();
  }
  if (shown != jumpSlideLayer_ && jumpSlideLayer_) {
    jumpSlideLayer_->removeFromSuperview();
    jumpSlideLayer_.reset();
  }
  if (shown != pageStrip_ && pageStrip_->superview() == pageArea_.get()) pageStrip_->removeFromSuperview();
  if (shown != shownPageLayer_ || shown->superview() != pageArea_.get()) {
    kit::Transaction::withoutActions([&] {
      // The Standard layers stand where the strip's current page would, shifted up like it.
      const double y = layerPaging ? 0.0 : paging_->verticalShift(size.height());
      shown->setFrame(QRectF(QPointF(0, y), size));
      if (shown == pageStrip_) {
        pageStrip_->setFrame(QRectF(paging_->stripOffsetX(size.width()), paging_->verticalShift(size.height()),
                                    n * size.width(), size.height()));
      }
    });
    pageArea_->addSubview(shown);
    shownPageLayer_ = shown;
  }
  if (layerPaging) {
    kit::Transaction::withoutActions([&] { layerRow_->setFrame(QRectF(QPointF(), size)); });
  } else if (shown == pageStrip_) {
    const QRectF target(paging_->stripOffsetX(size.width()), paging_->verticalShift(size.height()), n * size.width(),
                        size.height());
    // Setting the frame it already has would end a slide that is still running.
    if (pageStrip_->frame() != target) withPageAnimation(animation, [&] { pageStrip_->setFrame(target); });
  }
  const double opacity = paging_->mainGridContentOpacity();
  if (pageStrip_->layer()->opacity() != opacity) {
    withPageAnimation(animation, [&] { pageStrip_->layer()->setOpacity(opacity); });
  }
  placeDragOverlay();
}

void PagedGridView::placeDragOverlay() {
  // One layer over the pager, above whichever layer shows the pages, draws the lifted tile: the
  // pages slide and fade beneath it while the icon stays under the pointer. It stands where the
  // shown page's rows stand.
  if (!services_.makePageDragOverlay) return;
  if (!dragOverlay_) dragOverlay_ = std::make_shared<PageDragOverlaySlot>(services_.makePageDragOverlay);
  const QSizeF size = mainGridGeometry();
  PageDragOverlayRequest request = pageDragOverlayRequest(currentPage(), size);
  request.frame.translate(0, paging_->usesLaunchpadStylePaging() ? 0.0 : paging_->verticalShift(size.height()));
  kit::Transaction::withoutActions([&] { static_cast<PageDragOverlaySlot&>(*dragOverlay_).apply(request); });
  if (dragOverlay_->superview() != pageArea_.get() || pageArea_->subviews().back() != dragOverlay_) {
    if (dragOverlay_->superview()) dragOverlay_->removeFromSuperview();
    pageArea_->addSubview(dragOverlay_);
  }
}

PageDragOverlayRequest PagedGridView::pageDragOverlayRequest(int page, QSizeF size) const {
  const LayoutInfo L = mainGridLayout(size);
  const double top = gridTopOffset(size.height(), L);
  return PageDragOverlayRequest{page,
                                QRectF(L.hPadding, top, std::max(size.width() - 2 * L.hPadding, 0.0),
                                       std::max(size.height() - top, 0.0)),
                                L, columns_};
}

kit::ViewPtr PagedGridView::makeMainGridPageContent(int page, QSizeF size) {
  const LayoutInfo L = mainGridLayout(size);
  kit::ViewPtr tiles = pageTiles(page, appManager_.appsOnPage(page), L, gridTopOffset(size.height(), L));
  kit::Transaction::withoutActions([&] { tiles->setFrame(QRectF(QPointF(), size)); });
  return tiles;
}

void PagedGridView::handlePageBackgroundClick(const kit::DragValue& value, int page) {
  const QSizeF size = mainGridGeometry();
  const LayoutInfo L = mainGridLayout(size);
  handlePageAreaTap(value, size, L, page, gridTopOffset(size.height(), L));
}

void PagedGridView::mainGridPagingDidChange(const MainGridPagingUpdate& update) {
  switch (update.change) {
    case MainGridPagingChange::renderedPages:
    case MainGridPagingChange::shadowCenter:
      rebuildPages();
      return;
    case MainGridPagingChange::wrapFade:
    case MainGridPagingChange::jumpSlide:
    case MainGridPagingChange::crossfade:
      placePageStrip(update.animation);
      return;
    case MainGridPagingChange::standardTransition:
    case MainGridPagingChange::wrapFadeOpacity:  // the wrap-fade layer follows it
    case MainGridPagingChange::folderWrapFade:
    case MainGridPagingChange::folderWrapFadeOpacity:
      return;
  }
}

// --- Observers' handlers

void PagedGridView::handleResetAppButtonState() {
  if (services_.endVisiblePacing) services_.endVisiblePacing();
  services_.resetKeyboardSelection();
  if (services_.resetPagerMotion) services_.resetPagerMotion(true);
  rebuildPages();
}

void PagedGridView::handlePageSwitchingStyleChange() {
  if (services_.resetPagerMotion) services_.resetPagerMotion(true);
  rebuildPages();
}

void PagedGridView::handlePresentationSwitch() {
  observedCompactMode_ = settings_.compactMode();
  // The folder view of the other presentation starts on the page this one was showing.
  FolderPageCarry& carry = FolderPageCarry::shared();
  carry.carriedFolderPage = appManager_.currentFolderPage;
  carry.carriedFolderPageTaken = false;
}

void PagedGridView::handleFolderOrderChanged() { state_.folderOrderChangeTrigger = QUuid::createUuid(); }
