// The main grid view's search bar and its actions: Return, the clear button, the band above the
// content where the bar sits.

#include "grid/grid_layout_metrics.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/notification_center.h"
#include "kit/press_hand_over.h"
#include "kit/transaction.h"
#include "search/launcher_search_header.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/search_bar_view.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// A clear strip beside the search bar: it takes clicks and horizontal drags as the grid's
// background does, next to the row's other gestures.
class SearchRowSideStrip final : public kit::View {
 public:
  std::function<void(const kit::DragValue&)> onChanged;
  std::function<void(const kit::DragValue&)> onEnded;
  SearchRowSideStrip() {
    auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
    drag->setPriority(kit::GesturePriority::simultaneous);
    drag->onChanged = [this](const kit::DragValue& value) {
      if (onChanged) onChanged(value);
    };
    drag->onEnded = [this](const kit::DragValue& value) {
      if (onEnded) onEnded(value);
    };
    addGestureRecognizer(drag);
  }
};

// The band of the search bar: a transparent row that takes clicks only on the bar and on the
// side strips, when it has them.
class SearchAreaView final : public PassThroughView {
 public:
  std::shared_ptr<SearchBarView> bar = std::make_shared<SearchBarView>();
  std::shared_ptr<SearchRowSideStrip> leadingStrip;
  std::shared_ptr<SearchRowSideStrip> trailingStrip;
  double offset = 0;
  double topPadding = 0;
  bool boxStyle = false;
  SearchAreaView() { addSubview(bar); }

  // The width the strips leave free for the bar.
  double stripGap() const { return boxStyle ? 270 : 252; }

  void setStrips(bool present, const std::function<void(SearchRowSideStrip&)>& connect) {
    if (present == bool(leadingStrip)) return;
    if (!present) {
      leadingStrip->removeFromSuperview();
      trailingStrip->removeFromSuperview();
      leadingStrip.reset();
      trailingStrip.reset();
      return;
    }
    leadingStrip = std::make_shared<SearchRowSideStrip>();
    trailingStrip = std::make_shared<SearchRowSideStrip>();
    connect(*leadingStrip);
    connect(*trailingStrip);
    // Behind the bar.
    insertSubview(leadingStrip, 0);
    insertSubview(trailingStrip, 0);
    setNeedsLayout();
  }

  void layout() override {
    const QSizeF size = SearchBarView::barSize(boxStyle);
    const double w = bounds().width();
    kit::Transaction::withoutActions([&] {
      bar->setFrame(QRectF((w - size.width()) / 2, topPadding + offset, size.width(), size.height()));
      if (leadingStrip) {
        const double side = std::max(0.0, (w - stripGap()) / 2);
        leadingStrip->setFrame(QRectF(0, offset, side, bounds().height()));
        trailingStrip->setFrame(QRectF(side + stripGap(), offset, side, bounds().height()));
      }
    });
  }
};

LauncherSearchHeaderView* headerOf(const kit::ViewPtr& area) {
  return dynamic_cast<LauncherSearchHeaderView*>(area.get());
}

}  // namespace

SearchBarView* PagedGridView::searchBar() const {
  auto* area = dynamic_cast<SearchAreaView*>(searchArea_.get());
  return area ? area->bar.get() : nullptr;
}

kit::View* PagedGridView::searchRowSideStrip(bool trailing) const {
  auto* area = dynamic_cast<SearchAreaView*>(searchArea_.get());
  if (!area) return nullptr;
  return trailing ? area->trailingStrip.get() : area->leadingStrip.get();
}

bool PagedGridView::hasSearchRowSideStrips() const {
  if (settings_.compactMode()) return false;
  return closesOnBackgroundTap() || settings_.mouseDragAction() == MouseDragAction::switchPages;
}

void PagedGridView::searchRowDragChanged(const kit::DragValue& value) {
  if (settings_.mouseDragAction() == MouseDragAction::switchPages && std::abs(value.translation.x()) > 3) {
    paging_->setDragPagingActive(true);
  }
}

void PagedGridView::searchRowDragEnded(const kit::DragValue& value, double rowWidth, QPointF locationInGrid) {
  const QPointF t = value.translation;
  if (kit::isEndingHandedOverPress()) {
    // The press went to another tracker: its made-up release is neither a click nor a drag.
  } else if (std::hypot(t.x(), t.y()) < 3) {
    // A click.
    if (closesOnBackgroundTap()) handleBackgroundTap(locationInGrid);
  } else if (settings_.mouseDragAction() == MouseDragAction::switchPages && state_.searchText.isEmpty() &&
             !state_.showingFolderView && !paging_->isTileDragActive() && pageCount() >= 2) {
    paging_->stepPageByDrag(t.x(), rowWidth);
  }
  paging_->setDragPagingActive(false);
}

double PagedGridView::searchAreaHeight() const {
  if (!searchArea_) return 0;
  if (headerOf(searchArea_)) {
    // The header's row and the separator line under it; without the folders bar the content
    // moves 10 points up under the separator.
    return LauncherSearchHeaderView::kRowHeight + LauncherSearchHeaderView::kSeparatorHeight +
           (showsFoldersBar() ? 0 : -10);
  }
  const bool compact = settings_.compactMode();
  return (compact ? 30 : 40) + SearchBarView::barSize(settings_.launchpadStyleSearchBox()).height() +
         (compact ? 30 : 20);
}

void PagedGridView::updateSearchArea() {
  if (!searchChrome_) searchChrome_ = std::make_shared<LaunchpadSearchChromeModel>();
  // The compact launcher style shows its own header in place of the bar.
  const bool header = settings_.compactMode() && settings_.macOSLauncherStyle();
  if (searchArea_ && (headerOf(searchArea_) != nullptr) != header) {
    searchArea_->removeFromSuperview();
    searchArea_.reset();
  }
  if (!searchArea_) {
    if (header) searchArea_ = std::make_shared<LauncherSearchHeaderView>();
    else searchArea_ = std::make_shared<SearchAreaView>();
    mainColumn_->addSubview(searchArea_);
    setNeedsLayout();
  }
  if (header) {
    LauncherSearchHeaderView::Config config;
    std::weak_ptr<bool> alive = alive_;
    config.text = [this, alive] { return alive.expired() ? QString() : state_.searchText; };
    config.setText = [this, alive](const QString& text) {
      if (!alive.expired()) setSearchText(text);
    };
    config.setEditing = [this, alive](bool editing) {
      if (!alive.expired()) state_.isSearchEditing = editing;
    };
    config.submit = [this, alive] {
      if (!alive.expired()) submitSearch();
    };
    config.clear = [this, alive] {
      if (!alive.expired()) clearSearch();
    };
    // The text as typed, which the App Store search takes when nothing is found.
    config.onLiveTextChange = [this, alive](const QString& text) {
      if (!alive.expired()) state_.launcherSearchLiveText = text;
    };
    // What Return would open, completed after the text as typed: the field's live text runs
    // ahead of the search text while the chrome holds keystrokes back, so the match is looked up
    // for the typed text itself.
    config.completion = [this, alive](const QString& typed) -> std::optional<LauncherSearchCompletion> {
      if (alive.expired()) return std::nullopt;
      const QList<AppInfo> results = searchResults(typed);
      return launcherSearchCompletion(typed, state_.searchText, results, state_.selectedAppIndex,
                                      state_.selectionBelongsToSearch);
    };
    // In drag-and-drop mode with an empty field "Done" ends the mode.
    config.showsDone = services_.isDragDropModeActive() && state_.searchText.isEmpty();
    config.done = [this, alive] {
      if (!alive.expired() && services_.exitDragDropMode) services_.exitDragDropMode();
    };
    config.settings = &settings_;
    config.openAppStore = [this, alive] {
      if (!alive.expired() && services_.openAppStoreSearch) services_.openAppStoreSearch(QString());
    };
    config.openSettings = services_.openSettings;
    config.makeDropZone = services_.makeSearchHeaderDropZone;
    config.chrome = searchChrome_;
    config.stopsCursorBlinking = settings_.stopSearchCursorBlinking();
    config.dark = settings_.isSystemAppearanceDark();
    // Whether the folders bar shows decides how far the content moves up under the header.
    if (gridArea_->frame().top() != searchAreaHeight()) setNeedsLayout();
    searchArea_->layer()->setOpacity(state_.mainGridOpacity);
    headerOf(searchArea_)->apply(std::move(config));
    return;
  }
  auto* area = static_cast<SearchAreaView*>(searchArea_.get());
  const bool box = settings_.launchpadStyleSearchBox();
  if (area->boxStyle != box) setNeedsLayout();
  area->boxStyle = box;
  std::weak_ptr<bool> alive = alive_;
  area->setStrips(hasSearchRowSideStrips(), [this, alive, area](SearchRowSideStrip& strip) {
    strip.onChanged = [this, alive](const kit::DragValue& value) {
      if (!alive.expired()) searchRowDragChanged(value);
    };
    strip.onEnded = [this, alive, area, &strip](const kit::DragValue& value) {
      if (alive.expired()) return;
      searchRowDragEnded(value, area->bounds().width(), strip.convertPointTo(value.location, this));
    };
  });
  area->topPadding = settings_.compactMode() ? 30 : 40;
  area->offset = settings_.compactMode() ? 0 : settings_.normalModeSearchBoxOffset();
  area->setNeedsLayout();
  searchArea_->layer()->setOpacity(state_.mainGridOpacity);

  SearchBarView::Config config;
  config.boxStyle = box;
  config.lightChrome = usesDarkSearchChrome();
  config.whiteTextInEffect = settings_.effectiveTextColorStyle();
  config.text = [this, alive] { return alive.expired() ? QString() : state_.searchText; };
  config.setText = [this, alive](const QString& text) {
    if (alive.expired()) return;
    state_.launcherSearchLiveText = text;
    setSearchText(text);
  };
  config.setEditing = [this, alive](bool editing) {
    if (!alive.expired()) state_.isSearchEditing = editing;
  };
  config.isEditing = [this, alive] { return !alive.expired() && state_.isSearchEditing; };
  config.submit = [this, alive] {
    if (!alive.expired()) submitSearch();
  };
  config.clear = [this, alive] {
    if (!alive.expired()) clearSearch();
  };
  config.chrome = searchChrome_;
  area->bar->apply(std::move(config));
}

void PagedGridView::submitSearch() {
  const QList<AppInfo> results = searchResults(state_.searchText);
  if (!results.isEmpty()) {
    const AppInfo& first = results.first();
    if (first.isEmptyIcon) return;
    // A download in progress is paused or resumed instead of launched.
    if (services_.togglePauseResume(first)) return;
    kit::notificationCenter().post(GridNotification::triggerAppButtonAnimation, {},
                                   {{GridUserInfoKey::globalIndex, 0}, {GridUserInfoKey::isSearchResult, true}});
    launchApp(first);
    return;
  }
  if (settings_.compactMode() && settings_.macOSLauncherStyle() && !state_.searchText.isEmpty()) {
    searchAppStoreForLiveText();
  }
}

void PagedGridView::clearSearch() {
  kit::notificationCenter().post(QStringLiteral("HideSearchCaret"));
  searchChrome_->clearFieldText();
  state_.isSearchEditing = false;
  setSearchText(QString());
}
