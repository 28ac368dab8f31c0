// The main grid view's search bar and its actions: Return, the clear button, the band above the
// content where the bar sits.

#include "grid/grid_layout_metrics.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/search_bar_view.h"
#include "settings/settings_manager.h"

namespace {

// The band of the search bar: a transparent row that only takes clicks on the bar.
class SearchAreaView final : public PassThroughView {
 public:
  std::shared_ptr<SearchBarView> bar = std::make_shared<SearchBarView>();
  double offset = 0;
  double topPadding = 0;
  SearchAreaView() { addSubview(bar); }
  void layout() override {
    const QSizeF size = SearchBarView::barSize(boxStyle);
    kit::Transaction::withoutActions([&] {
      bar->setFrame(QRectF((bounds().width() - size.width()) / 2, topPadding + offset, size.width(), size.height()));
    });
  }
  bool boxStyle = false;
};

}  // namespace

SearchBarView* PagedGridView::searchBar() const {
  auto* area = dynamic_cast<SearchAreaView*>(searchArea_.get());
  return area ? area->bar.get() : nullptr;
}

double PagedGridView::searchAreaHeight() const {
  if (!searchArea_) return 0;
  const bool compact = settings_.compactMode();
  return (compact ? 30 : 40) + SearchBarView::barSize(settings_.launchpadStyleSearchBox()).height() +
         (compact ? 30 : 20);
}

void PagedGridView::updateSearchArea() {
  if (!searchChrome_) searchChrome_ = std::make_shared<LaunchpadSearchChromeModel>();
  // The compact launcher style shows its own header in place of the bar.
  const bool shows = !(settings_.compactMode() && settings_.macOSLauncherStyle());
  if (!shows) {
    if (searchArea_) {
      searchArea_->removeFromSuperview();
      searchArea_.reset();
      setNeedsLayout();
    }
    return;
  }
  if (!searchArea_) {
    searchArea_ = std::make_shared<SearchAreaView>();
    mainColumn_->addSubview(searchArea_);
    setNeedsLayout();
  }
  auto* area = static_cast<SearchAreaView*>(searchArea_.get());
  const bool box = settings_.launchpadStyleSearchBox();
  if (area->boxStyle != box) setNeedsLayout();
  area->boxStyle = box;
  area->topPadding = settings_.compactMode() ? 30 : 40;
  area->offset = settings_.compactMode() ? 0 : settings_.normalModeSearchBoxOffset();
  area->setNeedsLayout();
  searchArea_->layer()->setOpacity(state_.mainGridOpacity);

  SearchBarView::Config config;
  config.boxStyle = box;
  config.lightChrome = usesDarkSearchChrome();
  config.whiteTextInEffect = settings_.effectiveTextColorStyle();
  std::weak_ptr<bool> alive = alive_;
  config.text = [this, alive] { return alive.expired() ? QString() : state_.searchText; };
  config.setText = [this, alive](const QString& text) {
    if (alive.expired()) return;
    state_.launcherSearchLiveText = text;
    setSearchText(text);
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
