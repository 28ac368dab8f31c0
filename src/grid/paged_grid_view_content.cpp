// The content area: the pages, a compact folder's pages, the launcher-style list or the search
// results; the search text's binding; the open-folder overlay and the Done button.

#include "catalogue/app_manager.h"
#include "grid/compact_folder_pager_view.h"
#include "grid/folder_zoom_markers.h"
#include "grid/grid_column_bar.h"
#include "grid/grid_tap_zones.h"
#include "grid/icon_cache.h"
#include "grid/launchpad_pager.h"
#include "grid/page_dots.h"
#include "grid/folder_start_markers.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "grid/search_results_empty_state.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/press_hand_over.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"
#include "window/compact_window_frame.h"
#include "window/compact_window_height_animation.h"
#include "window/favorites_row_reveal.h"
#include "kit/window.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// The results of a search as a grid of tiles (one centred row when they fit); clicks between
// the tiles are background clicks. Without results it shows the empty state over the grid.
class SearchResultsGridView : public kit::View {
 public:
  explicit SearchResultsGridView(PagedGridView& grid) : grid_(grid) {
    // Zero is given as the gesture's minimum distance, so a plain press is reported here as well.
    // Whether it was a click or a drag is decided in handleSearchResultsClick, from the
    // translation.
    auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
    drag->setPriority(kit::GesturePriority::simultaneous);
    drag->onEnded = [this](const kit::DragValue& value) {
      // The geometry passed on is what the last layout() stored, so clicks are tested against the
      // frames the tiles were given then. The values have to be read when the gesture ends, not
      // captured when it is created, since each layout may change them.
      grid_.handleSearchResultsClick(value, static_cast<int>(results_.size()), bounds().width(), layout_, top_, shift_,
                                     singleRow_);
    };
    addGestureRecognizer(drag);
  }

  // Throws away the old tiles and builds one per result, in order, so tiles_[i] shows results_[i];
  // layout() relies on that pairing. A tile made here still gets the layout_ of the previous pass,
  // or a default one the first time, and the layout pass at the end then hands it the current one.
  void setResults(const QList<AppInfo>& results) {
    results_ = results;
    removeAllSubviews();
    tiles_.clear();
    emptyView_.reset();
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
        r.services = grid_.services().tiles;
        r.launch = grid_.services().tileLaunch.get();
        PagedGridView* grid = &grid_;
        tile = makeStandInTile(r, grid_.settings(), [grid](const AppInfo& app) { grid->activateSelectedTile(app); });
      }
      addSubview(tile);
      tiles_.push_back(tile);
    }
    if (results_.isEmpty()) {
      const SettingsManager& settings = grid_.settings();
      // The store row belongs to the compact launcher style alone. In every other mode, an empty
      // result shows the label, whose ink follows usesDarkSearchChrome().
      if (settings.compactMode() && settings.macOSLauncherStyle()) {
        emptyView_ = grid_.makeAppStoreSearchRow();
      } else {
        emptyView_ = std::make_shared<LaunchpadNoResultsLabel>(grid_.usesDarkSearchChrome(), std::nullopt);
      }
      addSubview(emptyView_);
    }
    setNeedsLayout();
    // Laying out at once gives the new tiles their frames and current request before control
    // returns, instead of leaving them unplaced until the next pass.
    layoutSubtreeIfNeeded();
  }

  // Works out the geometry first and stores it, then pushes a fresh request into each tile and
  // places it. The selection is read from the state again on each pass, so a moved selection shows
  // without rebuilding the tiles.
  void layout() override {
    const QSizeF size = bounds().size();
    layout_ = grid_.layoutInfo(false, size.width(), size.height());
    top_ = grid_.gridTopOffset(size.height(), layout_);
    // Outside compact mode the results sit 3% of the height above their normal place: at a height
    // of 1000 the shift is -30 points.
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
        // The selection counts as passive while it came from the search itself and the keys have
        // not moved it yet. The first move by key turns it into an ordinary selection.
        r.selectionIsPassive = grid_.state().selectionBelongsToSearch && !grid_.state().searchSelectionMovedByKeys;
        r.catalogue = &grid_.appManager();
        r.settings = &grid_.settings();
        r.services = grid_.services().tiles;
        r.launch = grid_.services().tileLaunch.get();
        updateMainGridTile(*tiles_[i], r);
        tiles_[i]->setFrame(frames[static_cast<int>(i)]);
      }
      if (auto* label = dynamic_cast<LaunchpadNoResultsLabel*>(emptyView_.get())) {
        label->setFrame(QRectF(QPointF(), size));
        // A band is given in compact mode only. Without one the label gets no centred area, which
        // also clears the band left over from an earlier compact layout.
        if (const auto band = grid_.noResultsBand(size.height())) {
          label->setCenteredArea(LaunchpadNoResultsLabel::Band{band->top, band->height});
        } else {
          label->setCenteredArea(std::nullopt);
        }
      } else if (emptyView_) {
        emptyView_->setFrame(storeRowFrame(size.width()));
      }
    });
  }

  // The store row: 16 points below the top, inside 10 points of horizontal padding.
  static QRectF storeRowFrame(double width) {
    // A width of 400 gives a row 380 wide. Below 20 points the width stops at 0 rather than going
    // negative.
    return QRectF(10, 16, std::max(0.0, width - 20), LauncherAppStoreSearchRow::kHeight);
  }

  const QList<AppInfo>& results() const { return results_; }
  kit::View* emptyView() const { return emptyView_.get(); }

 private:
  PagedGridView& grid_;
  QList<AppInfo> results_;
  std::vector<kit::ViewPtr> tiles_;
  kit::ViewPtr emptyView_;
  LayoutInfo layout_;
  double top_ = 0;
  double shift_ = 0;
  bool singleRow_ = true;
};

// The results as a launcher-style list (10 points below the top), or the store row when there
// are none.
class SearchResultsListView : public PassThroughView {
 public:
  explicit SearchResultsListView(PagedGridView& grid) : grid_(grid) {}

  // Updates the existing list in place when there are results to show, a list to show them in and
  // an updater. In all other cases it starts over, so the list and the store row are not on screen
  // together.
  void setResults(const QList<AppInfo>& results) {
    const auto& update = grid_.services().updateLauncherList;
    if (!results.isEmpty() && list_ && update) {
      update(*list_, grid_.searchResultsListRequest(results));
      setNeedsLayout();
      layoutSubtreeIfNeeded();
      return;
    }
    removeAllSubviews();
    list_.reset();
    storeRow_.reset();
    if (!results.isEmpty()) {
      // makeLauncherList is called without a check because rebuildSearchResults() picks this view
      // only when that service is set. The service may still return null, and then nothing is
      // added.
      list_ = grid_.services().makeLauncherList(grid_.searchResultsListRequest(results));
      if (list_) addSubview(list_);
    } else {
      storeRow_ = grid_.makeAppStoreSearchRow();
      addSubview(storeRow_);
    }
    setNeedsLayout();
    layoutSubtreeIfNeeded();
  }

  void layout() override {
    const QSizeF size = bounds().size();
    kit::Transaction::withoutActions([&] {
      if (list_) list_->setFrame(QRectF(0, 10, size.width(), std::max(0.0, size.height() - 10)));
      if (storeRow_) storeRow_->setFrame(SearchResultsGridView::storeRowFrame(size.width()));
    });
  }

  kit::View* storeRow() const { return storeRow_.get(); }

 private:
  PagedGridView& grid_;
  kit::ViewPtr list_;
  kit::ViewPtr storeRow_;
};

// A slot that shows its content and takes no clicks (the folder a switch leaves).
class NoHitView : public kit::View {
 public:
  kit::View* hitTest(QPointF) override { return nullptr; }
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

// Stores the text and updates, with two special cases. A change that swaps what the area shows
// runs without animation and raises searchToggleSwap until the next turn. A search typed into an
// open compact folder also closes that folder first. Typing "a" into an empty box swaps; going
// from "a" to "ab" normally does not.
void PagedGridView::setSearchText(const QString& text) {
  const QString old = state_.searchText;
  bool toggles = old.isEmpty() != text.isEmpty();
  if (!toggles && settings_.compactMode() && settings_.macOSLauncherStyle()) {
    // In the compact launcher style, going from some results to none swaps the list for the store
    // row, so it counts as a swap even though both texts are non-empty. Both queries are run to
    // find out.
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
      // The folder closes before the new text is stored, and the identity flag is raised before
      // update(). With the flag up, updateContentArea() keeps the main pages hidden, so they do
      // not appear in the folder's place under the results.
      closeCompactFolderAtOnce();
      state_.gridAreaKeepsFolderIdentity = true;
    }
    state_.searchText = text;
    update();
  });
  // The flags must last through the update above, so they are lowered one turn later and a second
  // update puts the ordinary content back. That update runs without animation too, or the swap
  // would be animated after all.
  nextTurn([keeps](PagedGridView& self) {
    kit::Transaction::withoutActions([&] {
      self.state_.searchToggleSwap = false;
      if (keeps) {
        self.state_.gridAreaKeepsFolderIdentity = false;
        self.state_.gridAreaArrivesAtOnce = true;
      }
      self.update();
    });
    // gridAreaArrivesAtOnce stays up for a tenth of a second beyond the second update, then drops
    // without another update.
    if (keeps) self.after(0.1, [](PagedGridView& view) { view.state_.gridAreaArrivesAtOnce = false; });
  });
}

// Makes sure the results view is of the right kind, fits it to the grid area and hands it the
// results of the current text. The frame is set before setResults(), because that call lays the
// view out at once and needs its real size.
void PagedGridView::rebuildSearchResults() {
  // The list form in the compact launcher style with a list layout, the grid of tiles otherwise.
  const bool list = isListLayoutActive() && services_.makeLauncherList;
  const bool isList = dynamic_cast<SearchResultsListView*>(searchResults_.get()) != nullptr;
  // A change of style or layout during a search makes the view the wrong kind, so it is dropped
  // and built anew. If the kind is unchanged the view stays, and a list can then be updated in
  // place.
  if (searchResults_ && isList != list) {
    searchResults_->removeFromSuperview();
    searchResults_.reset();
  }
  if (!searchResults_) {
    if (list) searchResults_ = std::make_shared<SearchResultsListView>(*this);
    else searchResults_ = std::make_shared<SearchResultsGridView>(*this);
    gridArea_->addSubview(searchResults_);
  }
  kit::Transaction::withoutActions([this] { searchResults_->setFrame(gridArea_->bounds()); });
  const QList<AppInfo> results = searchResults(state_.searchText);
  if (auto* listView = dynamic_cast<SearchResultsListView*>(searchResults_.get())) listView->setResults(results);
  else static_cast<SearchResultsGridView*>(searchResults_.get())->setResults(results);
}

// Returns whatever stands in for missing results, the label or the store row. It is null when
// there is no search view and also when the search has results.
kit::View* PagedGridView::searchResultsEmptyView() const {
  if (auto* grid = dynamic_cast<SearchResultsGridView*>(searchResults_.get())) return grid->emptyView();
  if (auto* list = dynamic_cast<SearchResultsListView*>(searchResults_.get())) return list->storeRow();
  return nullptr;
}

std::optional<PagedGridView::NoResultsBand> PagedGridView::noResultsBand(double resultsHeight) const {
  if (!settings_.compactMode()) return std::nullopt;
  // The band starts 10 points below the results' top and ends where the compact window settled,
  // or at the bottom of the results while it has not settled.
  const auto& heights = CompactWindowHeightAnimation::shared();
  // The settled height is measured from the top of the window's content, so the grid area's top is
  // taken off to get a height within the results.
  const double H = heights.settledContentHeight ? *heights.settledContentHeight - state_.compactGridAreaTopY
                                                : resultsHeight;
  // With a settled height of 600 and a grid area starting at 100, H is 500, and the band starts at
  // 10 and is 490 high, ending at 500. When H is below 10 the height stops at 0.
  return NoResultsBand{10, std::max(H - 10, 0.0)};
}

// The white background asks for dark ink whatever the system appearance. The blurred one does so
// only while the system is light, and the remaining styles do not.
bool PagedGridView::usesDarkSearchChrome() const {
  // Dark ink only in the drawn search box over a light background.
  if (!settings_.launchpadStyleSearchBox()) return false;
  switch (settings_.backgroundStyle()) {
    case BackgroundStyle::transparentWhite: return true;
    case BackgroundStyle::blurredBackground: return !settings_.isSystemAppearanceDark();
    default: return false;
  }
}

// Uses the live text of the launcher's search field, not searchText, which is the text the results
// were built from. Without the service the click does nothing.
void PagedGridView::searchAppStoreForLiveText() {
  if (services_.openAppStoreSearch) services_.openAppStoreSearch(state_.launcherSearchLiveText);
}

// Builds the row even when no icon can be found. A missing service, a missing path or a null icon
// each leave the image empty, and the row receives it like that.
std::shared_ptr<kit::View> PagedGridView::makeAppStoreSearchRow() {
  QImage icon;
  if (const std::optional<QString> path =
          services_.appStoreApplicationPath ? services_.appStoreApplicationPath() : std::nullopt) {
    // The workspace's icon of the bundle, as the tiles draw it: the bitmap at the row's size once
    // it exists, the decoded icon until then.
    const QImage source = IconCache::shared().icon(*path, std::nullopt);
    if (!source.isNull()) {
      icon = IconCache::sizedIcons().sizedIconOrSource(*path, source, LauncherAppStoreSearchRow::kIconSize);
    }
  }
  return std::make_shared<LauncherAppStoreSearchRow>([this] { searchAppStoreForLiveText(); },
                                                     settings_.isSystemAppearanceDark(), std::move(icon));
}

// Describes the search results for the launcher list. The selection is passed on only during
// keyboard navigation, and it counts as a preselection until the keys have moved it.
LauncherListRequest PagedGridView::searchResultsListRequest(const QList<AppInfo>& results) {
  LauncherListRequest r;
  r.items = results;
  if (state_.isKeyboardNavigationActive) r.selectedIndex = state_.selectedAppIndex;
  r.isSelectionPreselect = !state_.searchSelectionMovedByKeys;
  // A rename running in the favourites row is left out here. Otherwise the same app's row in this
  // list would be marked as being renamed as well.
  if (!appManager_.isRenamingInFavoritesRow) r.renamingId = appManager_.renamingAppId;
  r.clipsToWindowCorners = true;
  r.animatesChanges = false;
  // The list keeps this callback and may call it after the grid has gone. The weak token expires
  // with alive_, so the check must come before anything is reached through this.
  std::weak_ptr<bool> alive = alive_;
  r.onSelect = [this, alive](const AppInfo& app) {
    if (!alive.expired()) activateSelectedTile(app);
  };
  return r;
}

// Describes the main list or the open folder's list; updateListLayer() both compares and applies
// the result. The selection scope tells the two apart: it is an empty scope for the main list and
// carries the folder's id inside a folder.
LauncherListRequest PagedGridView::launcherListRequest(bool folderShown) {
  LauncherListRequest r;
  r.items = contentApps(state_.showingFolderView ? state_.selectedFolder : std::nullopt);
  r.selectedIndex = state_.listSelectedIndex;
  if (!appManager_.isRenamingInFavoritesRow) r.renamingId = appManager_.renamingAppId;
  std::weak_ptr<bool> alive = alive_;
  // Rows are dragged into a new order only in the manual list order.
  if (settings_.launcherContentLayout() == LauncherContentLayout::list) {
    // In the other layouts onMove stays empty, and updateListLayer() writes that into its key as
    // "fixed" instead of "moves". Changing the layout therefore refreshes the list even if its
    // items stay the same.
    r.onMove = [this, alive](const QList<AppInfo>& moved, int destination) {
      if (!alive.expired()) moveListItems(moved, destination);
    };
  }
  if (!folderShown) r.selectionScope = LauncherListRequest::Scope{};
  else if (state_.selectedFolder) r.selectionScope = LauncherListRequest::Scope{state_.selectedFolder->id};
  r.animatesChanges = true;
  r.onSelect = [this, alive](const AppInfo& app) {
    if (!alive.expired()) activateSelectedTile(app);
  };
  return r;
}

// Describes the list of the folder being left, and gives nothing unless another folder is shown, a
// switch has named the outgoing one and that folder still exists in the catalogue.
std::optional<LauncherListRequest> PagedGridView::outgoingLauncherListRequest() const {
  const bool folderShown = state_.showingFolderView && state_.selectedFolder;
  if (!folderShown || !state_.compactFolderSwitchOutgoingFolderId) return std::nullopt;
  const std::optional<Folder> folder =
      AppManager::findFolder(*state_.compactFolderSwitchOutgoingFolderId, appManager_.folders());
  if (!folder) return std::nullopt;
  LauncherListRequest r;
  r.items = contentApps(folder);
  r.animatesChanges = true;
  // The outgoing list is there to be seen while it leaves, so selecting in it is given an empty
  // action.
  r.onSelect = [](const AppInfo&) {};
  return r;
}

// Treats a click between the result tiles as a click on the background. The checks run in order: a
// press handed over from elsewhere or a real drag is ignored, a running rename takes the click,
// and only then is the position compared with the tiles.
void PagedGridView::handleSearchResultsClick(const kit::DragValue& value, int resultCount, double width,
                                             const LayoutInfo& layout, double top, double shift,
                                             bool singleRowAllowed) {
  if (kit::isEndingHandedOverPress() || !GridTaps::isTap(value.translation)) return;
  // The click that ends a rename does nothing more. Without this return the same click would go on
  // to close the window.
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  if (!tapZonesActive()) return;
  // The same function and inputs that layout() used give the same frames here, so the clickable
  // gaps match what is drawn. Change the arguments in one place and the other has to follow.
  const QList<QRectF> frames =
      GridTaps::searchResultTileFrames(resultCount, columns(), singleRowAllowed, width, layout, top, shift);
  for (const QRectF& f : frames) {
    if (f.contains(value.location)) return;
  }
  closeWindowFromBackground();
}

// Brings the results, the compact folder and the list in line with the state, then decides what is
// visible. The visibility step has to come last, because it asks whether the list layer and the
// folder stack exist after their updates.
void PagedGridView::updateContentArea() {
  const bool compact = settings_.compactMode();
  const bool searching = !state_.searchText.isEmpty();
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();
  // While a search typed into a compact folder closes it, the content keeps the folder's place
  // and shows nothing of its own under the results.
  const bool keeps = state_.gridAreaKeepsFolderIdentity;

  // Results: over the content while searching.
  if (searching) {
    rebuildSearchResults();
  } else if (searchResults_) {
    searchResults_->removeFromSuperview();
    searchResults_.reset();
  }

  updateCompactFolderStack();
  updateListLayer();

  // The main grid's pages: neither a compact folder nor the list in their place; out of sight
  // while searching, and while the compact window's height change hides the grid.
  const bool listShown = listLayer_ != nullptr;
  // The pages give way to an open compact folder, to the list and to the hold during a search from
  // a folder. An open folder outside compact mode leaves them in place, since its overlay lies
  // above them.
  const bool pagesInPlace = !(compact && folderShown) && !listShown && !keeps;
  const bool hiddenByHeight = compact && !folderShown && CompactWindowHeightAnimation::shared().hidesMainGrid;
  kit::Transaction::withoutActions([&] {
    pageArea_->setHidden(!pagesInPlace || searching || hiddenByHeight);
    pageArea_->layer()->setOpacity(state_.mainGridOpacity);
    // A search hides the stack and the list layer but keeps them alive, so clearing the text shows
    // the same views again. The results view, in contrast, is dropped when the search ends.
    if (compactFolderStack_) compactFolderStack_->setHidden(searching);
    if (listLayer_) listLayer_->setHidden(searching || (!folderShown && hiddenByHeight));
  });
  setNeedsLayout();
  reportGridAreaHeight();
}

// Keeps the compact folder's views matched to the state: an incoming pager for the open folder
// and, during a switch, a page of the folder being left beneath it. When the launcher list is in
// use the folder is shown by updateListLayer() instead, so this stack goes away.
void PagedGridView::updateCompactFolderStack() {
  const bool shows = settings_.compactMode() && state_.showingFolderView && state_.selectedFolder &&
                     !state_.gridAreaKeepsFolderIdentity && !(isListLayoutActive() && services_.makeLauncherList);
  if (!shows) {
    // The ids are cleared together with the views. A leftover id would make the next opening of
    // the same folder look already built, and no pager would be made.
    if (compactFolderStack_) compactFolderStack_->removeFromSuperview();
    compactFolderStack_.reset();
    compactFolderIncoming_.reset();
    compactFolderIncomingId_.reset();
    compactFolderOutgoing_.reset();
    compactFolderOutgoingId_.reset();
    return;
  }
  const QSizeF size = gridArea_->bounds().size();
  if (!compactFolderStack_) {
    compactFolderStack_ = std::make_shared<PassThroughView>();
    gridArea_->insertSubview(compactFolderStack_, 1);
    kit::Transaction::withoutActions([&] { compactFolderStack_->setFrame(gridArea_->bounds()); });
    state_.compactFolderGridWidth = size.width();
  }
  // The incoming folder's pager, rebuilt for each folder.
  const Folder& folder = *state_.selectedFolder;
  // The test is by id alone, so a change inside the same folder does not build a new pager here.
  // Only a switch to another folder, or a fresh stack, does.
  if (compactFolderIncomingId_ != folder.id) {
    if (compactFolderIncoming_) compactFolderIncoming_->removeFromSuperview();
    compactFolderIncoming_ = std::make_shared<PassThroughView>();
    compactFolderIncomingId_ = folder.id;
    kit::ViewPtr pager;
    if (services_.makeCompactFolderPager) {
      pager = services_.makeCompactFolderPager(folder, size);
    } else {
      auto own = std::make_shared<CompactFolderPagerView>(*this, folder.id);
      // The member does not own the pager, and setMainGridOpacity() locks it before use. It is set
      // for the built-in pager only, so a pager from the service is not told about the grid's
      // opacity through it.
      compactFolderPagerView_ = own;
      pager = own;
    }
    if (pager) {
      kit::Transaction::withoutActions([&] { pager->setFrame(QRectF(QPointF(), size)); });
      compactFolderIncoming_->addSubview(pager);
    }
    compactFolderStack_->addSubview(compactFolderIncoming_);
  }
  // The page of the folder a switch leaves, under the incoming one until the switch has ended.
  std::optional<Folder> outgoing;
  if (state_.compactFolderSwitchOutgoingFolderId) {
    outgoing = AppManager::findFolder(*state_.compactFolderSwitchOutgoingFolderId, appManager_.folders());
  }
  const std::optional<QUuid> outgoingId = outgoing ? std::optional<QUuid>(outgoing->id) : std::nullopt;
  // Rebuilds when the outgoing folder changes, ends or has been deleted from the catalogue, since
  // a failed lookup gives no id. The second test covers a wanted page whose view is missing
  // although the ids agree.
  if (compactFolderOutgoingId_ != outgoingId || (outgoing && !compactFolderOutgoing_)) {
    if (compactFolderOutgoing_) compactFolderOutgoing_->removeFromSuperview();
    compactFolderOutgoing_.reset();
    compactFolderOutgoingId_ = outgoingId;
    if (outgoing) {
      compactFolderOutgoing_ = std::make_shared<NoHitView>();
      const int outgoingPage = state_.compactFolderSwitchOutgoingPageIndex;
      kit::ViewPtr page = services_.makeCompactFolderPage
                              ? services_.makeCompactFolderPage(*outgoing, outgoingPage, size)
                              : outgoingFolderPage(size, outgoing->id, outgoingPage);
      if (page) {
        kit::Transaction::withoutActions([&] { page->setFrame(QRectF(QPointF(), size)); });
        compactFolderOutgoing_->addSubview(page);
      }
      // Index 0 puts the page beneath the incoming pager, which was appended above and may already
      // be there.
      compactFolderStack_->insertSubview(compactFolderOutgoing_, 0);
    }
  }
  kit::Transaction::withoutActions([&] { applyCompactFolderSwitchValues(); });
}

// Keeps the launcher list in step with the state by comparing a key of what it shows. An equal key
// leaves the list alone, which matters because update passes may come often and rebuilding would
// replace the whole list each time.
void PagedGridView::updateListLayer() {
  const bool shows = isListLayoutActive() && services_.makeLauncherList && !state_.gridAreaKeepsFolderIdentity;
  if (!shows) {
    if (listLayer_) listLayer_->removeFromSuperview();
    listLayer_.reset();
    listSlot_.reset();
    listSlotKey_.clear();
    outgoingListSlot_.reset();
    outgoingListId_.reset();
    return;
  }
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();
  if (!listLayer_) {
    listLayer_ = std::make_shared<PassThroughView>();
    gridArea_->insertSubview(listLayer_, 1);
    kit::Transaction::withoutActions([&] { listLayer_->setFrame(gridArea_->bounds()); });
    state_.launcherListWidth = listLayer_->bounds().width();
  }
  // The main list, built again when what it shows changes; its identity is the open folder.
  const LauncherListRequest request = launcherListRequest(folderShown);
  // The first field is the list's identity and the rest is its content. The main list with row 2
  // selected, no rename and movable rows starts "main|2|-|moves" and goes on with one field per
  // app. Keep the identity first: the code below reads field 0 to tell a new list from a changed
  // one.
  QStringList parts{folderShown ? uuidString(state_.selectedFolder->id) : QStringLiteral("main"),
                    request.selectedIndex ? QString::number(*request.selectedIndex) : QStringLiteral("-"),
                    request.renamingId ? uuidString(*request.renamingId) : QStringLiteral("-"),
                    request.onMove ? QStringLiteral("moves") : QStringLiteral("fixed")};
  // The id and the name both go in, in list order, so adding, removing, renaming or reordering
  // apps each change the key.
  for (const AppInfo& app : request.items) parts << uuidString(app.id) + app.displayName();
  const QString key = parts.join(QLatin1Char('|'));
  if (!listSlot_ || key != listSlotKey_) {
    const bool sameIdentity = listSlot_ && listSlotKey_.section(QLatin1Char('|'), 0, 0) == parts.first();
    // There are three ways to follow a changed key. The same list with an updater is updated in
    // place, a different folder gets a new slot, and the same list without an updater, or with an
    // empty slot, keeps its slot and gets new content.
    if (sameIdentity && services_.updateLauncherList && !listSlot_->subviews().empty()) {
      listSlotKey_ = key;
      services_.updateLauncherList(*listSlot_->subviews().front(), request);
    } else if (!sameIdentity) {
      if (listSlot_) listSlot_->removeFromSuperview();
      listSlot_ = std::make_shared<PassThroughView>();
      listLayer_->addSubview(listSlot_);
      listSlotKey_ = key;
      if (kit::ViewPtr list = services_.makeLauncherList(request)) listSlot_->addSubview(list);
    } else {
      listSlot_->removeAllSubviews();
      listSlotKey_ = key;
      if (kit::ViewPtr list = services_.makeLauncherList(request)) listSlot_->addSubview(list);
    }
  }
  // The list of the folder a switch leaves.
  const std::optional<LauncherListRequest> outgoing = outgoingLauncherListRequest();
  const std::optional<QUuid> outgoingId = outgoing ? state_.compactFolderSwitchOutgoingFolderId : std::nullopt;
  // Works by id alone, so the outgoing list is built once at the start of a switch and removed
  // when the id clears. Changes to that folder's apps during the switch are not followed.
  if (outgoingListId_ != outgoingId) {
    if (outgoingListSlot_) outgoingListSlot_->removeFromSuperview();
    outgoingListSlot_.reset();
    outgoingListId_ = outgoingId;
    if (outgoing) {
      outgoingListSlot_ = std::make_shared<NoHitView>();
      if (kit::ViewPtr list = services_.makeLauncherList(*outgoing)) outgoingListSlot_->addSubview(list);
      listLayer_->insertSubview(outgoingListSlot_, 0);
    }
  }
  kit::Transaction::withoutActions([&] { applyCompactFolderSwitchValues(); });
}

// Writes the folder switch's offsets and opacities into whichever slots exist, for pagers and
// lists alike. It opens no transaction of its own, so the caller decides whether the change is
// animated; the two update methods above call it with actions off.
void PagedGridView::applyCompactFolderSwitchValues() {
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();
  const QSizeF size = gridArea_->bounds().size();
  auto place = [](const kit::ViewPtr& slot, const QRectF& frame, double opacity) {
    if (!slot) return;
    slot->setFrame(frame);
    slot->layer()->setOpacity(opacity);
    // The children are resized with their slot, at its origin, so a change in the grid area's size
    // reaches the pager or list inside.
    for (const kit::ViewPtr& child : slot->subviews()) child->setFrame(QRectF(QPointF(), frame.size()));
  };
  // Outside a folder the incoming slot holds the main list, which must stand still and be fully
  // opaque whatever values a past switch left in the state.
  const double inX = folderShown ? state_.compactFolderSwitchIncomingOffsetX : 0.0;
  const double inOpacity = folderShown ? state_.compactFolderSwitchIncomingOpacity : 1.0;
  const double outX = state_.compactFolderSwitchOutgoingOffsetX;
  const double outOpacity = state_.compactFolderSwitchOutgoingOpacity;
  place(compactFolderIncoming_, QRectF(QPointF(inX, 0), size), inOpacity);
  place(compactFolderOutgoing_, QRectF(QPointF(outX, 0), size), outOpacity);
  // The lists stand 10 points below the top.
  const QSizeF listSize(size.width(), std::max(0.0, size.height() - 10));
  place(listSlot_, QRectF(QPointF(inX, 10), listSize), inOpacity);
  place(outgoingListSlot_, QRectF(QPointF(outX, 10), listSize), outOpacity);
}

// --- The compact window's height

bool PagedGridView::showsFavoritesRow() const {
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();
  // This answers what the settings ask for at the moment. Whether the row is really to be seen
  // also depends on the search, the reveal and the window's height, which isFavoritesRowVisible()
  // takes into account.
  return settings_.compactMode() && settings_.macOSLauncherStyle() && settings_.showFavoriteAppsRow() &&
         !(folderShown && settings_.hideFavoriteAppsRowInFolders());
}

bool PagedGridView::isFavoritesRowVisible() const {
  if (!settings_.compactMode() || !settings_.macOSLauncherStyle()) return false;
  // While a reveal runs the settled flag still holds the old value, so an active reveal counts as
  // visible too. Otherwise the row would be missing for the length of its own animation.
  if (!state_.favoritesRowSettledVisible && !FavoritesRowReveal::shared().isActive) return false;
  if (!state_.searchText.isEmpty() || isHeadlessCompactLayout()) return false;
  // The height code may hide the row, but an open folder that is set to keep the row overrides
  // that.
  return !CompactWindowHeightAnimation::shared().hidesFavoritesRow ||
         (state_.showingFolderView && !settings_.hideFavoriteAppsRowInFolders());
}

// The height the row adds to the window: one tile row plus 29 points, so a row height of 100 gives
// 129. The width is held to at least 1 so that the layout is not asked for an empty area.
double PagedGridView::favoritesRowHeightExtra(double width) const {
  return layoutInfo(true, std::max(width, 1.0), 1).rowHeight + 24 + 14 + 1 - 10;
}

// Works out the window height an open compact folder asks for. It gives nothing outside compact
// mode, before a separator position is known, or while the window's content has no real width.
std::optional<CompactFolderHeightRequest> PagedGridView::compactFolderHeightRequest() const {
  const double separator = state_.compactWindowSeparatorBottomY > 0 ? state_.compactWindowSeparatorBottomY
                                                                    : state_.lastFoldersBarSeparatorBottomY;
  if (!settings_.compactMode() || separator <= 0) return std::nullopt;
  const kit::Window* window = findMainWindow();
  if (!window || !window->contentView() || window->contentView()->bounds().width() <= 1) return std::nullopt;
  const double w = window->contentView()->bounds().width();
  const LayoutInfo L = layoutInfo(true, w, 1);
  const bool row = settings_.macOSLauncherStyle() && settings_.showFavoriteAppsRow();
  const double extra = row ? std::round(favoritesRowHeightExtra(w)) : 0;
  // The row's height is first added and then taken off again when folders hide the row, so the
  // requested height is the same as without a row. The amount is also passed on separately in the
  // request.
  const double hidden = settings_.hideFavoriteAppsRowInFolders() ? extra : 0;
  // With a row height of 100 and a spacing of 20, the sum in brackets is about 428.74, and
  // dividing by 94/97 gives about 442.43. A separator at 110 and no favourites row then make the
  // total 542.43, which is rounded up to 543.
  const double grid = (2 * L.rowHeight + 2 * L.baseRowSpacing + 120 + 44 + 2400.0 / 97) / (94.0 / 97);
  return CompactFolderHeightRequest{std::ceil(separator - 10 + extra - hidden + grid), hidden,
                                    separator - 10 + extra + 10 + 14 + L.rowHeight - 1};
}

// Moves the favourites row to the wanted visibility, either by just settling the flag or by
// resizing the window with a reveal. Which way is taken depends on why it changed: a switch of
// mode, a change of the row's setting, or a folder or search with the settings unchanged.
void PagedGridView::updateFavoritesRowVisibility(bool shown) {
  // The flag serves for one call. It is taken and cleared here, before the early returns, so it
  // cannot leak into a later change.
  const bool atOnce = std::exchange(state_.hidesFavoritesRowAtOnce, false);
  const auto word = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  const QString mode = word(settings_.compactMode()) + u'|' + word(settings_.macOSLauncherStyle()) + u'|';
  const QString key = mode + word(settings_.showFavoriteAppsRow());
  const QString old = std::exchange(state_.favoritesRowSettingsKey, key);
  // The key starts with the two mode settings. Going from "true|true|true" to "true|false|true" no
  // longer matches the new prefix "true|false|", so it is a mode change; a different last field is
  // a change of the row's setting. On the first call the old key is empty and no mode change is
  // reported.
  const bool modeChanged = !old.isEmpty() && !old.startsWith(mode);
  const bool keyUnchanged = old == key;
  const bool hideInFolders = settings_.hideFavoriteAppsRowInFolders();
  const bool hideInFoldersChanged = state_.showingFolderView && state_.favoritesRowHideInFoldersSeen &&
                                    *state_.favoritesRowHideInFoldersSeen != hideInFolders;
  state_.favoritesRowHideInFoldersSeen = hideInFolders;
  // The bookkeeping above must run before this return. If it were skipped when nothing moves, the
  // next call would compare against outdated settings and mistake the cause of the change.
  if (state_.favoritesRowSettledVisible == shown) return;
  // A change of mode settles the row at once, with no reveal and no resize by this method.
  if (modeChanged) {
    state_.favoritesRowSettledVisible = shown;
    return;
  }
  kit::Window* window = findMainWindow();
  // Without a visible window there is nothing to resize. A changed setting is settled straight
  // away, while a change caused by a folder or search is left unsettled for a later call.
  if (!window || !window->contentView() || !window->isVisible()) {
    if (!keyUnchanged) state_.favoritesRowSettledVisible = shown;
    return;
  }
  if (keyUnchanged && !shown && state_.showingFolderView) {
    if (const auto request = compactFolderHeightRequest()) {
      heightControl_->applyCompactWindowHeight(*window, *request);
    }
  }
  CompactAdjustmentState& adjustment = compactAdjustmentState();
  const bool adjusted = window == adjustment.compactAdjustmentWindow;
  // A collapsed window, or one already adjusted in height, settles the flag without a resize here.
  // The exception is a change of the hide-in-folders setting while a folder is open, which has to
  // move the row in the adjusted window.
  if (window == adjustment.collapsedCompactWindow || (adjusted && !hideInFoldersChanged)) {
    state_.favoritesRowSettledVisible = shown;
    return;
  }
  const double extra = favoritesRowHeightExtra(window->contentView()->bounds().width());
  if (adjusted) {
    CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
    if (heights.hidesFavoritesRow) {
      heights.hidesFavoritesRow = false;
      heights.notify();
    }
  } else if (keyUnchanged) {
    // The height a folder or a search took away, given back when the launcher style ends.
    adjustment.compactFrameHeightOffset = shown ? 0 : std::round(extra);
  }
  // The reveal may finish after this view has gone, so its completion holds a weak reference and
  // stops when the lock fails.
  std::weak_ptr<kit::View> weak = weak_from_this();
  // The frame is saved only if the user's settings changed. A height that a folder or a search
  // brought about is passing and is not stored.
  const bool save = !keyUnchanged;
  FavoritesRowReveal::shared().resize(*window, shown, !atOnce, {}, extra, [weak, shown, save] {
    const auto self = std::static_pointer_cast<PagedGridView>(weak.lock());
    if (!self) return;
    // The flag settles when the reveal completes, not when it starts. Until then this method would
    // still see a difference between the flag and the wanted state.
    self->state_.favoritesRowSettledVisible = shown;
    if (kit::Window* w = findMainWindow(); w && save) {
      CompactModeWindowFramePersistence::saveFrame(*w, QStringLiteral("FavoritesRow"), &self->appManager_);
    }
    self->setNeedsLayout();
    self->update();
  });
  setNeedsLayout();
}

void PagedGridView::launcherStyleDidEnd() {
  // The row settles for the new style first.
  updateColumnBars();
  restorePendingFavoritesRowHeight();
}

// Gives the window back the height recorded by updateFavoritesRowVisibility() when the row went
// away with unchanged settings. An offset of 0 means nothing is owed.
void PagedGridView::restorePendingFavoritesRowHeight() {
  CompactAdjustmentState& adjustment = compactAdjustmentState();
  const double pending = adjustment.compactFrameHeightOffset;
  if (pending <= 0) return;
  // Cleared before the resize, so a second call finds nothing pending and the height is not added
  // twice.
  adjustment.compactFrameHeightOffset = 0;
  const auto word = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  // The key is brought up to date here so that the next visibility update does not take the change
  // of style for a new one. Its field order must match the key built there.
  state_.favoritesRowSettingsKey = word(settings_.compactMode()) + u'|' + word(settings_.macOSLauncherStyle()) + u'|' +
                                   word(settings_.showFavoriteAppsRow());
  kit::Window* window = findMainWindow();
  if (!settings_.compactMode() || !window) return;
  FavoritesRowReveal::shared().resize(*window, true, true, {}, pending, {});
}

// Shows a copy of the favourites row and fades it from one opacity to another. The start value is
// applied without animation and the target one turn later, so that the fade has a starting point
// to run from.
void PagedGridView::flashGhostFavoritesRow(double start, double target, double duration) {
  // Each flash takes a new number, and the delayed steps compare theirs with it. A step from an
  // older flash then finds a mismatch and leaves the newer copy alone.
  const int token = ++state_.ghostFavoritesRowToken;
  state_.showsGhostFavoritesRow = true;
  state_.ghostFavoritesRowOpacity = start;
  kit::Transaction::withoutActions([this] { updateGhostFavoritesRow(); });
  nextTurn([token, target, duration](PagedGridView& self) {
    if (self.state_.ghostFavoritesRowToken != token) return;
    self.state_.ghostFavoritesRowOpacity = target;
    {
      // The inner braces end the transaction before the removal below is scheduled, so the
      // duration and timing apply to the opacity change alone.
      kit::Transaction::Scope scope;
      kit::Transaction::setAnimationDuration(duration);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
      self.updateGhostFavoritesRow();
    }
    // The copy goes once its fade has ended, unless a newer one started.
    if (target != 0) return;
    self.after(duration, [token](PagedGridView& grid) {
      if (grid.state_.ghostFavoritesRowToken != token) return;
      grid.state_.showsGhostFavoritesRow = false;
      grid.updateGhostFavoritesRow();
    });
  });
}

// Puts the grid lower by the row's height without animation, then lets it slide to its place. With
// a row height of 100 it starts 129 points down and reaches 0 in 0.3 seconds. A ghost of the row
// can fade out over the same time.
void PagedGridView::slideGridBackAfterFolder(bool ghostRow) {
  const double offset = std::round(favoritesRowHeightExtra(state_.launcherFavoritesRowWidth));
  state_.grownWindowGridOffset = offset;
  kit::Transaction::withoutActions([this] { gridArea_->layer()->setTransform(gridAreaShift()); });
  if (ghostRow) flashGhostFavoritesRow(1, 0, 0.3);
  nextTurn([](PagedGridView& self) {
    self.state_.grownWindowGridOffset = 0;
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.3);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    self.gridArea_->layer()->setTransform(self.gridAreaShift());
  });
}

// Restores the row and the grid as a folder closes in a window whose height was adjusted. Any
// ghost is cancelled and the height code's hiding is lifted at once; the slide and the fade follow
// only if the row really returns.
void PagedGridView::bringBackFavoritesRowOnFolderClose() {
  const kit::Window* window = findMainWindow();
  if (!window || window != compactAdjustmentState().compactAdjustmentWindow) return;
  const bool rowComesBack = settings_.compactMode() && settings_.macOSLauncherStyle() &&
                            settings_.showFavoriteAppsRow() && settings_.hideFavoriteAppsRowInFolders() &&
                            state_.searchText.isEmpty();
  const double offset = rowComesBack ? std::round(favoritesRowHeightExtra(state_.launcherFavoritesRowWidth)) : 0;
  // Raising the number makes the pending steps of an earlier flash give up, so they cannot change
  // the row after it has come back.
  ++state_.ghostFavoritesRowToken;
  state_.showsGhostFavoritesRow = false;
  CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  // Observers are notified only when one of the flags was really set, which spares them a
  // pointless update.
  if (heights.hidesMainGrid || heights.hidesFavoritesRow) {
    heights.hidesMainGrid = false;
    heights.hidesFavoritesRow = false;
    heights.notify();
  }
  if (rowComesBack) {
    state_.favoritesRowSettledVisible = true;
    // The offset is negative here, unlike in slideGridBackAfterFolder(): the returning row takes
    // up room above the grid, so the grid starts higher by that amount and slides down while the
    // row fades in.
    state_.grownWindowGridOffset = -offset;
    state_.closingFolderRowOpacity = 0;
  }
  // The starting positions are applied with actions off. The next turn then has fixed values to
  // animate from, both for the grid's shift and for the row's opacity.
  kit::Transaction::withoutActions([this] {
    updateColumnBars();
    updateGhostFavoritesRow();
    gridArea_->layer()->setTransform(gridAreaShift());
    if (favoritesRow_) favoritesRow_->layer()->setOpacity(state_.closingFolderRowOpacity);
  });
  setNeedsLayout();
  if (!rowComesBack) return;
  nextTurn([](PagedGridView& self) {
    self.state_.grownWindowGridOffset = 0;
    self.state_.closingFolderRowOpacity = 1;
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.3);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    self.gridArea_->layer()->setTransform(self.gridAreaShift());
    if (self.favoritesRow_) self.favoritesRow_->layer()->setOpacity(1);
  });
}

QTransform PagedGridView::gridAreaShift() const {
  const FavoritesRowReveal& reveal = FavoritesRowReveal::shared();
  const bool revealing = reveal.isActive && settings_.compactMode();
  QTransform shift;
  // Two movements are added up: the slide around a folder and the reveal's inset, which counts
  // only in compact mode while the reveal runs. With no slide and an inset of 40, the grid moves
  // up by 40.
  shift.translate(0, state_.grownWindowGridOffset - (revealing ? reveal.bottomInset : 0));
  return shift;
}

void PagedGridView::updateGhostFavoritesRow() {
  // The copy stands in for a row that the height code is hiding. As soon as the real row is
  // allowed again the ghost is removed, even if its fade has not ended.
  const bool shown = state_.showsGhostFavoritesRow && CompactWindowHeightAnimation::shared().hidesFavoritesRow &&
                     services_.makeFavoritesRow;
  if (!shown) {
    if (ghostRow_) ghostRow_->removeFromSuperview();
    ghostRow_.reset();
    return;
  }
  if (!ghostRow_) {
    std::shared_ptr<GridColumnBar> row = services_.makeFavoritesRow(*this);
    if (!row) return;
    ghostRow_ = std::make_shared<NoHitView>();
    ghostRow_->addSubview(row);
    // The new row is filled from the grid before it goes on screen, since a ghost appears with its
    // content already in place.
    row->gridDidUpdate(*this);
    mainColumn_->addSubview(ghostRow_);
  }
  // Over the top of the grid area where the row stood, unmoved by the grid's offset.
  const QRectF area = gridArea_->frame();
  const QRectF frame(area.left(), area.top(), area.width(), favoritesRowHeightExtra(area.width()));
  ghostRow_->setFrame(frame);
  for (const kit::ViewPtr& child : ghostRow_->subviews()) child->setFrame(QRectF(QPointF(), frame.size()));
  // No transaction is opened here. flashGhostFavoritesRow() relies on that: it calls this once
  // with actions off for the start and once inside a timed transaction for the fade.
  ghostRow_->layer()->setOpacity(state_.ghostFavoritesRowOpacity);
}

// Collects what the grid currently asks of the window's height. A collapsed height needs a closed
// folder and a folder request needs an open one, so the two are not filled in together.
CompactWindowHeightRequests PagedGridView::compactWindowHeightRequests() const {
  CompactWindowHeightRequests requests;
  if (isHeadlessCompactLayout() && state_.compactWindowSeparatorBottomY > 1) {
    requests.collapsedHeight = state_.compactWindowSeparatorBottomY;
  }
  requests.searchMinimumHeight = compactSearchWindowHeight();
  if (state_.showingFolderView) requests.folderRequest = compactFolderHeightRequest();
  return requests;
}

bool PagedGridView::windowShowsHalfFavoritesRow(double windowHeight) const {
  const kit::Window* window = findMainWindow();
  if (!window || !window->contentView() || state_.compactWindowSeparatorBottomY <= 0) return false;
  const double row = favoritesRowHeightExtra(window->contentView()->bounds().width());
  // With a row of 129 points and a separator at 110, the limit is 64.5 + 100 = 164.5, so a window
  // 165 high passes and one 164 high does not.
  return windowHeight >= row * 0.5 + (state_.compactWindowSeparatorBottomY - 10);
}

bool PagedGridView::hidesFavoritesRowForFolder() const {
  if (!settings_.compactMode() || !settings_.macOSLauncherStyle() || !settings_.showFavoriteAppsRow() ||
      !settings_.hideFavoriteAppsRowInFolders() || !state_.searchText.isEmpty()) {
    return false;
  }
  const kit::Window* window = findMainWindow();
  // The settings alone are not enough: the main window must also be the one the height animation
  // is controlling.
  return window && window == CompactWindowHeightAnimation::shared().controllerWindow;
}

bool PagedGridView::isHeadlessCompactLayout() const {
  return showsFoldersBar() && !state_.showingFolderView && state_.searchText.isEmpty() &&
         compactWindowIsHeadless(settings_, &appManager_);
}

// Tells whether the grid area's present height may be learned as its height at rest. Heights seen
// during a search, a reveal, a frozen content height or a headless layout are passing states and
// would spoil the stored value.
bool PagedGridView::tracksCompactGridAreaHeight() const {
  if (!settings_.compactMode() || !state_.searchText.isEmpty()) return false;
  if (FavoritesRowReveal::shared().isActive) return false;
  const CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  if (heights.frozenContentHeight || isHeadlessCompactLayout()) return false;
  if (!state_.showingFolderView) return true;
  // With a folder open, only a window the height code is not driving.
  const kit::Window* window = findMainWindow();
  return window && window != heights.freezeWindow && window != heights.controllerWindow;
}

// Gives the height the main grid should keep while the window around it changes, so its rows are
// not laid out again at each step. No value means that the grid follows the area; that is also the
// case until a rest height above 1 has been learned.
std::optional<double> PagedGridView::pinnedMainGridHeight() const {
  if (!settings_.compactMode() || !state_.searchText.isEmpty() || state_.mainGridRestHeight <= 1) return std::nullopt;
  const CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  const kit::Window* window = findMainWindow();
  // At rest means no reveal, no frozen height, no folder, and a favourites row whose settled state
  // agrees with the settings.
  const bool steady = !FavoritesRowReveal::shared().isActive && !heights.frozenContentHeight &&
                      !state_.showingFolderView && showsFavoritesRow() == state_.favoritesRowSettledVisible;
  if (steady) {
    // At rest the grid follows the window, unless the window's height is held.
    if (window && window == heights.freezeWindow) return state_.mainGridRestHeight;
    return std::nullopt;
  }
  // A headless layout or a window driven by the height controller lets the grid follow the area
  // even though things are moving.
  if (isHeadlessCompactLayout() || (window && window == heights.controllerWindow)) return std::nullopt;
  return state_.mainGridRestHeight;
}

void PagedGridView::reportGridAreaHeight() {
  const double height = gridArea_->bounds().height();
  // The favourites row's reveal grows into the grid area's height at rest.
  if (!FavoritesRowReveal::shared().isActive && state_.searchText.isEmpty()) {
    FavoritesRowReveal::shared().gridHeight = height;
  }
  // -1 stands for a height that must not be learned. Reporting it also replaces the pending value,
  // which stops a timer started before tracking ended.
  const double value = tracksCompactGridAreaHeight() ? height : -1;
  if (value == reportedGridAreaHeight_) return;
  reportedGridAreaHeight_ = value;
  state_.pendingMainGridRestHeight = value;
  if (value <= 0) return;
  // A height is adopted after 0.3 seconds if it is still the latest one and tracking is still
  // allowed. While a window is dragged through 500, 510 and 520 in quick succession, only 520
  // becomes the rest height.
  after(0.3, [value](PagedGridView& self) {
    if (self.state_.pendingMainGridRestHeight != value || !self.tracksCompactGridAreaHeight()) return;
    self.state_.mainGridRestHeight = value;
    self.setNeedsLayout();
  });
}

QRectF PagedGridView::pageAreaFrame() const {
  const QSizeF size = gridArea_->bounds().size();
  const bool folderShown = state_.showingFolderView && state_.selectedFolder.has_value();
  // An open folder leaves the page area at the full size of the grid area; the pinned height is
  // for the main grid alone and may differ from the area's height.
  const std::optional<double> pinned = folderShown ? std::nullopt : pinnedMainGridHeight();
  return QRectF(0, 0, size.width(), pinned ? *pinned : size.height());
}

// The value is stored as well as applied, because updateContentArea() and updatePageDots() read it
// again and would otherwise bring the old opacity back. A duration of 0 or less sets it without
// animation.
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
  if (auto pager = compactFolderPagerView_.lock()) pager->followGridOpacity();
}

// Shows the open folder over the grid outside compact mode. The overlay is built once per folder
// and left alone until another folder is selected or the folder closes, so its request reflects
// the state at the moment of opening.
void PagedGridView::updateFolderOverlay() {
  const bool shows = state_.showingFolderView && state_.selectedFolder && !settings_.compactMode();
  const auto removeOverlay = [this] {
    // The loop runs over its own copy of the subviews, since removing a view changes the list it
    // came from.
    const std::vector<kit::ViewPtr> subs = subviews();
    for (const kit::ViewPtr& sub : subs) {
      if (dynamic_cast<FolderOverlayStartMarkerView*>(sub.get())) sub->removeFromSuperview();
    }
    if (folderOverlay_) folderOverlay_->removeFromSuperview();
    folderOverlay_.reset();
  };
  if (!shows) {
    removeOverlay();
    folderOverlayFolderId_.reset();
    return;
  }
  // Both tests are needed: an equal id with no overlay, as when the service gave none, leads to
  // another attempt.
  if (folderOverlay_ && folderOverlayFolderId_ == state_.selectedFolder->id) return;
  removeOverlay();
  folderOverlayFolderId_ = state_.selectedFolder->id;
  if (!services_.makeFolderOverlay) return;
  FolderOverlayRequest request;
  request.folder = *state_.selectedFolder;
  request.keyboardNavigationActive = state_.folderKeyboardNavigationActive;
  request.skipInitialOpenAnimation = state_.skipFolderInitialAnimation;
  request.sourceFrame = state_.folderSourceFrame;
  request.usesLayerZoom = usesLayerFolderZoom();
  // The layered zoom gets an amount of 1 - 0.955, which is 0.045 or 4.5%. Without it the amount is
  // 0.
  request.gridZoomAmount = request.usesLayerZoom ? 1 - 0.955 : 0;
  // The zoom is anchored at the centre of the grid's recorded frame. While no frame is known, the
  // request keeps its default anchor.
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
  request.printLine = services_.printLine;
  folderOverlay_ = services_.makeFolderOverlay(request);
  if (folderOverlay_) {
    // Without the layered zoom the classic fade takes the grid's layers up to this marker.
    if (!request.usesLayerZoom) addSubview(std::make_shared<FolderOverlayStartMarkerView>());
    // Added after the marker, so the overlay lies above it and the layers below the marker are the
    // grid's.
    addSubview(folderOverlay_);
    setNeedsLayout();
  }
}

// Creates or removes the Done button as drag-and-drop mode, the search and the style change. An
// existing button is kept, so repeated updates do not replace it in the middle of a press.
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

bool PagedGridView::showsCompactPageDots() const {
  return settings_.compactMode() && settings_.showPageIndicators() && state_.searchText.isEmpty() &&
         pageDotsCount() > 1 && !state_.showingFolderView &&
         (!settings_.macOSLauncherStyle() || settings_.launcherContentLayout() == LauncherContentLayout::grid);
}

int PagedGridView::pageDotsCount() const { return paging_->pagerPageCount(); }

// A running rename ends before the page changes. The dots are counted by the pager while this test
// uses pageCount(), so a dot beyond that count leads nowhere.
void PagedGridView::selectPageFromDot(int page) {
  if (appManager_.renamingAppId) appManager_.endRenaming();
  if (page < pageCount()) switchToPage(page, true);
}

// Builds the dots once and then refreshes their place, size and state on each call. The same view
// is moved between the grid and the page area when compact mode changes, so its connections are
// kept.
void PagedGridView::updatePageDots() {
  const int count = pageDotsCount();
  const bool compact = settings_.compactMode();
  // Full screen: under the main column. Compact: over the page area, under the grid's rows.
  const bool shows = compact ? showsCompactPageDots()
                             : settings_.showPageIndicators() && state_.searchText.isEmpty() && count > 1;
  if (!shows) {
    if (pageDots_) {
      pageDots_->removeFromSuperview();
      pageDots_.reset();
    }
    return;
  }
  // Each dot takes 8 points with 12 between neighbours. Three dots need 24 + 24 = 48, and with 15
  // points of padding on each side the whole view is 78 wide; its height is 15 + 8 + 15 = 38.
  const double dotsWidth = 8.0 * count + 12.0 * (count - 1);
  if (!pageDots_) {
    pageDots_ = std::make_shared<PassThroughView>();
    // Clicks between and around the dots never reach the background.
    pageDots_->addSubview(std::make_shared<ClearTapView>([] {}));
    auto dots = std::make_shared<LaunchpadPageIndicatorDots>(paging_->pager());
    // The weak token guards the callback as elsewhere, since the dots may be held longer than the
    // grid by whoever registered their fade view.
    std::weak_ptr<bool> alive = alive_;
    dots->onSelect = [this, alive](int page) {
      if (!alive.expired()) selectPageFromDot(page);
    };
    // The row lies in its own layer, which the folder zoom fades in when a close lands.
    auto fade = std::make_shared<PageDotsFadeView>(dots);
    pageDots_->addSubview(fade);
    if (services_.registerPageDotsFade) services_.registerPageDotsFade(fade);
  }
  kit::View* parent = compact ? pageArea_.get() : static_cast<kit::View*>(this);
  if (pageDots_->superview() != parent) {
    if (pageDots_->superview()) pageDots_->removeFromSuperview();
    parent->addSubview(pageDots_);
  }
  // Relies on the order in which the subviews were added: the click catcher at 0 and the fade view
  // at 1. The cast is unchecked, so a new subview has to go after these two.
  auto* fade = static_cast<PageDotsFadeView*>(pageDots_->subviews().at(1).get());
  auto* dots = static_cast<LaunchpadPageIndicatorDots*>(fade->content().get());
  dots->setEnabled(paging_->usesLaunchpadStylePaging());
  dots->setCount(count);
  dots->setCurrentIndex(paging_->effectiveCurrentPage());
  dots->setFills(pageDotFills(settings_));
  // The layered zoom fades the dots itself; otherwise they go with the grid.
  const bool launchpadFolder = usesLayerFolderZoom();
  kit::Transaction::withoutActions([&] {
    // The size follows the number of dots while the origin stays as it was. The layout requested
    // at the end of this method can then place the resized view.
    pageDots_->setFrame(QRectF(pageDots_->frame().topLeft(), QSizeF(30 + dotsWidth, 38)));
    pageDots_->subviews().at(0)->setFrame(QRectF(0, 0, 30 + dotsWidth, 38));
    fade->setFrame(QRectF(15, 15, dotsWidth, 8));
    dots->setFrame(fade->bounds());
    // Compact: the page area's opacity carries the dots.
    pageDots_->layer()->setOpacity(compact ? 1.0 : (launchpadFolder ? 1.0 : state_.mainGridOpacity));
    // Under the layered zoom the row stays hidden while a folder is shown, also while it closes:
    // the zoom fades it in as the close lands.
    fade->setHidden(!compact && launchpadFolder && (state_.mainGridOpacity == 0 || state_.showingFolderView));
    pageDots_->layer()->setZPosition(compact ? 1000 : 0);
  });
  dots->update();
  setNeedsLayout();
}
