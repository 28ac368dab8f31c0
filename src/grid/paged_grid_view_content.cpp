// The content area: the pages, a compact folder's pages, the launcher-style list or the search
// results; the search text's binding; the open-folder overlay and the Done button.

#include "catalogue/app_manager.h"
#include "grid/grid_tap_zones.h"
#include "grid/launchpad_pager.h"
#include "grid/page_dots.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// The results of a search as a grid of tiles (one centred row when they fit); clicks between
// the tiles are background clicks.
class SearchResultsGridView : public kit::View {
 public:
  explicit SearchResultsGridView(PagedGridView& grid) : grid_(grid) {
    auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
    drag->setPriority(kit::GesturePriority::simultaneous);
    drag->onEnded = [this](const kit::DragValue& value) {
      grid_.handleSearchResultsClick(value, static_cast<int>(results_.size()), bounds().width(), layout_, top_, shift_,
                                     singleRow_);
    };
    addGestureRecognizer(drag);
  }

  void setResults(const QList<AppInfo>& results) {
    results_ = results;
    removeAllSubviews();
    tiles_.clear();
    for (int i = 0; i < results_.size(); ++i) {
      kit::ViewPtr tile;
      const bool selected = grid_.state().selectedAppIndex == i;
      if (grid_.services().makeSearchResultTile) {
        tile = grid_.services().makeSearchResultTile(results_[i], i, layout_, selected);
      } else {
        PagedGridView::TileRequest r;
        r.app = results_[i];
        r.appIndex = i;
        r.isSelected = selected;
        PagedGridView* grid = &grid_;
        tile = makeStandInTile(r, grid_.settings(), [grid](const AppInfo& app) { grid->activateSelectedTile(app); });
      }
      addSubview(tile);
      tiles_.push_back(tile);
    }
    setNeedsLayout();
    layoutSubtreeIfNeeded();
  }

  void layout() override {
    const QSizeF size = bounds().size();
    layout_ = grid_.layoutInfo(false, size.width(), size.height());
    top_ = grid_.gridTopOffset(size.height(), layout_);
    shift_ = grid_.settings().compactMode() ? 0.0 : -0.03 * size.height();
    singleRow_ = !(grid_.settings().compactMode() && grid_.settings().macOSLauncherStyle());
    const QList<QRectF> frames = GridTaps::searchResultTileFrames(static_cast<int>(tiles_.size()), grid_.columns(),
                                                                  singleRow_, size.width(), layout_, top_, shift_);
    kit::Transaction::withoutActions([&] {
      for (size_t i = 0; i < tiles_.size(); ++i) {
        PagedGridView::TileRequest r;
        r.app = results_[static_cast<int>(i)];
        r.appIndex = static_cast<int>(i);
        r.layout = layout_;
        r.isSelected = grid_.state().selectedAppIndex == static_cast<int>(i);
        updateMainGridTile(*tiles_[i], r);
        tiles_[i]->setFrame(frames[static_cast<int>(i)]);
      }
    });
  }

  const QList<AppInfo>& results() const { return results_; }

 private:
  PagedGridView& grid_;
  QList<AppInfo> results_;
  std::vector<kit::ViewPtr> tiles_;
  LayoutInfo layout_;
  double top_ = 0;
  double shift_ = 0;
  bool singleRow_ = true;
};

// The button that ends drag-and-drop mode; clicks around it do not reach the background.
class DoneButtonView : public ClearTapView {
 public:
  explicit DoneButtonView(std::function<void()> action) : ClearTapView(std::move(action)) {}
  void draw(QPainter& painter) override {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 122, 255));
    painter.drawRoundedRect(bounds().adjusted(5, 5, -5, -5), 10, 10);
    painter.setPen(Qt::white);
    painter.drawText(bounds(), Qt::AlignCenter, QCoreApplication::translate("PagedGridView", "Done", "Done button"));
  }
};

}  // namespace

QList<AppInfo> PagedGridView::searchResults(const QString& query) const { return services_.searchResults(query); }

void PagedGridView::setSearchText(const QString& text) {
  const QString old = state_.searchText;
  bool toggles = old.isEmpty() != text.isEmpty();
  if (!toggles && settings_.compactMode() && settings_.macOSLauncherStyle()) {
    toggles = searchResults(text).isEmpty() != searchResults(old).isEmpty();
  }
  const bool keeps = !text.isEmpty() && settings_.compactMode() && state_.showingFolderView;
  if (!toggles && !keeps) {
    state_.searchText = text;
    update();
    return;
  }
  kit::Transaction::withoutActions([&] {
    state_.searchToggleSwap = true;
    if (keeps) {
      closeCompactFolderAtOnce();
      state_.gridAreaKeepsFolderIdentity = true;
    }
    state_.searchText = text;
    update();
  });
  nextTurn([keeps](PagedGridView& self) {
    kit::Transaction::withoutActions([&] {
      self.state_.searchToggleSwap = false;
      if (keeps) {
        self.state_.gridAreaKeepsFolderIdentity = false;
        self.state_.gridAreaArrivesAtOnce = true;
      }
      self.update();
    });
    if (keeps) self.after(0.1, [](PagedGridView& view) { view.state_.gridAreaArrivesAtOnce = false; });
  });
}

void PagedGridView::rebuildSearchResults() {
  if (!searchResults_) {
    searchResults_ = std::make_shared<SearchResultsGridView>(*this);
    gridArea_->addSubview(searchResults_);
  }
  kit::Transaction::withoutActions([this] { searchResults_->setFrame(gridArea_->bounds()); });
  static_cast<SearchResultsGridView*>(searchResults_.get())->setResults(searchResults(state_.searchText));
}

void PagedGridView::handleSearchResultsClick(const kit::DragValue& value, int resultCount, double width,
                                             const LayoutInfo& layout, double top, double shift,
                                             bool singleRowAllowed) {
  if (!GridTaps::isTap(value.translation)) return;
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  if (!tapZonesActive()) return;
  const QList<QRectF> frames =
      GridTaps::searchResultTileFrames(resultCount, columns(), singleRowAllowed, width, layout, top, shift);
  for (const QRectF& f : frames) {
    if (f.contains(value.location)) return;
  }
  closeWindowFromBackground();
}

void PagedGridView::updateContentArea() {
  const bool compact = settings_.compactMode();
  const bool searching = !state_.searchText.isEmpty();
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();

  // Results: in place of the pages while searching.
  if (searching) {
    rebuildSearchResults();
  } else if (searchResults_) {
    searchResults_->removeFromSuperview();
    searchResults_.reset();
  }

  // A compact folder's pages take the place of the main grid.
  const bool showsCompactFolder = compact && folderShown && !state_.gridAreaKeepsFolderIdentity;
  if (showsCompactFolder && services_.makeCompactFolderPager) {
    if (!compactFolderContent_) {
      compactFolderContent_ = services_.makeCompactFolderPager(*state_.selectedFolder, gridArea_->bounds().size());
      if (compactFolderContent_) gridArea_->insertSubview(compactFolderContent_, 1);
    }
  } else if (compactFolderContent_) {
    compactFolderContent_->removeFromSuperview();
    compactFolderContent_.reset();
  }

  // The launcher-style list in place of the grid.
  const bool showsList = isListLayoutActive() && !state_.gridAreaKeepsFolderIdentity && services_.makeLauncherList;
  if (showsList) {
    const QList<AppInfo> apps = contentApps(state_.showingFolderView ? state_.selectedFolder : std::nullopt);
    if (listContent_) listContent_->removeFromSuperview();
    listContent_ = services_.makeLauncherList(apps);
    if (listContent_) gridArea_->insertSubview(listContent_, 1);
  } else if (listContent_) {
    listContent_->removeFromSuperview();
    listContent_.reset();
  }

  const bool pagesShown = !searching && !(compact && folderShown) && !listContent_;
  kit::Transaction::withoutActions([&] {
    pageArea_->setHidden(!pagesShown);
    pageArea_->layer()->setOpacity(state_.mainGridOpacity);
  });
  setNeedsLayout();
}

void PagedGridView::setMainGridOpacity(double opacity, double duration) {
  state_.mainGridOpacity = opacity;
  kit::Transaction::Scope scope;
  if (duration > 0) {
    kit::Transaction::setAnimationDuration(duration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  } else {
    kit::Transaction::setDisableActions(true);
  }
  pageArea_->layer()->setOpacity(opacity);
}

void PagedGridView::updateFolderOverlay() {
  const bool shows = state_.showingFolderView && state_.selectedFolder && !settings_.compactMode();
  if (!shows) {
    if (folderOverlay_) {
      folderOverlay_->removeFromSuperview();
      folderOverlay_.reset();
    }
    folderOverlayFolderId_.reset();
    return;
  }
  if (folderOverlay_ && folderOverlayFolderId_ == state_.selectedFolder->id) return;
  if (folderOverlay_) folderOverlay_->removeFromSuperview();
  folderOverlay_.reset();
  folderOverlayFolderId_ = state_.selectedFolder->id;
  if (!services_.makeFolderOverlay) return;
  FolderOverlayRequest request;
  request.folder = *state_.selectedFolder;
  request.keyboardNavigationActive = state_.folderKeyboardNavigationActive;
  request.skipInitialOpenAnimation = state_.skipFolderInitialAnimation;
  request.sourceFrame = state_.folderSourceFrame;
  request.usesLayerZoom = effectiveLaunchpadStyleFolderAnimation();
  request.gridZoomAmount = request.usesLayerZoom ? 1 - 0.955 : 0;
  if (request.usesLayerZoom && FolderTileFrames::shared().gridFrame) {
    request.gridZoomAnchor = FolderTileFrames::shared().gridFrame->center();
  }
  std::weak_ptr<bool> alive = alive_;
  request.onClose = [this, alive] {
    if (!alive.expired()) onFolderClose();
  };
  request.onAppRemove = [this, alive](const AppInfo& app) {
    if (!alive.expired()) onFolderAppRemove(app);
  };
  folderOverlay_ = services_.makeFolderOverlay(request);
  if (folderOverlay_) {
    addSubview(folderOverlay_);
    setNeedsLayout();
  }
}

void PagedGridView::updateDoneLayer() {
  const bool shows = services_.isDragDropModeActive() && state_.searchText.isEmpty() &&
                     !(settings_.compactMode() && settings_.macOSLauncherStyle());
  if (!shows) {
    if (doneLayer_) {
      doneLayer_->removeFromSuperview();
      doneLayer_.reset();
    }
    return;
  }
  if (doneLayer_) return;
  doneLayer_ = std::make_shared<DoneButtonView>([this] {
    if (services_.exitDragDropMode) services_.exitDragDropMode();
  });
  addSubview(doneLayer_);
  doneLayer_->setNeedsDisplay();
  setNeedsLayout();
}

void PagedGridView::updatePageDots() {
  const int count = pageCount();
  const bool compact = settings_.compactMode();
  // Full screen: under the main column. Compact: over the page area, for the grid layout only.
  const bool shows = settings_.showPageIndicators() && state_.searchText.isEmpty() && count > 1 &&
                     (!compact || (!state_.showingFolderView &&
                                   (!settings_.macOSLauncherStyle() ||
                                    settings_.launcherContentLayout() == LauncherContentLayout::grid)));
  if (!shows) {
    if (pageDots_) {
      pageDots_->removeFromSuperview();
      pageDots_.reset();
    }
    return;
  }
  const double dotsWidth = 8.0 * count + 12.0 * (count - 1);
  if (!pageDots_) {
    pageDots_ = std::make_shared<PassThroughView>();
    // Clicks between and around the dots never reach the background.
    pageDots_->addSubview(std::make_shared<ClearTapView>([] {}));
    auto dots = std::make_shared<LaunchpadPageIndicatorDots>(paging_->pager());
    std::weak_ptr<bool> alive = alive_;
    dots->onSelect = [this, alive](int page) {
      if (!alive.expired()) paging_->selectMainGridPageFromDot(page);
    };
    pageDots_->addSubview(dots);
    addSubview(pageDots_);
  }
  auto* dots = static_cast<LaunchpadPageIndicatorDots*>(pageDots_->subviews().at(1).get());
  dots->setEnabled(paging_->usesLaunchpadStylePaging());
  dots->setCount(count);
  dots->setCurrentIndex(currentPage());
  dots->setFills(pageDotFills(settings_));
  const bool launchpadFolder = effectiveLaunchpadStyleFolderAnimation();
  kit::Transaction::withoutActions([&] {
    pageDots_->setFrame(QRectF(pageDots_->frame().topLeft(), QSizeF(30 + dotsWidth, 38)));
    pageDots_->subviews().at(0)->setFrame(QRectF(0, 0, 30 + dotsWidth, 38));
    dots->setFrame(QRectF(15, 15, dotsWidth, 8));
    pageDots_->layer()->setOpacity(compact ? 1.0 : (launchpadFolder ? 1.0 : state_.mainGridOpacity));
    pageDots_->setHidden(!compact && launchpadFolder && state_.mainGridOpacity == 0);
    pageDots_->layer()->setZPosition(compact ? 1000 : 0);
  });
  dots->update();
  setNeedsLayout();
}
