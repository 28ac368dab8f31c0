// The main grid view's metrics under the current settings and state.

#include "catalogue/app_manager.h"
#include "grid/grid_orders.h"
#include "grid/paged_grid_view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <cmath>

// Feeds the current settings, column count and view state into GridLayout, so the main grid and
// the folder view take their metrics from one set of settings. The rest decides whether the list
// layout is active, whether the folders bar appears, and how tall the compact window should be
// during a search; that height builds on the other answers.
GridLayoutSettings PagedGridView::layoutSettings() const { return GridLayoutSettings::from(settings_); }

LayoutInfo PagedGridView::layoutInfo(bool fillsCompactHeight, double width, double height) const {
  return GridLayout::layoutInfo(layoutSettings(), columns(), fillsCompactHeight, width, height);
}

double PagedGridView::gridTopInset() const { return GridLayout::gridTopInset(layoutSettings()); }

double PagedGridView::gridBottomInset() const { return GridLayout::gridBottomInset(layoutSettings()); }

double PagedGridView::gridTopOffset(double geometryHeight, const LayoutInfo& layout) const {
  return GridLayout::gridTopOffset(layoutSettings(), geometryHeight, layout);
}

FolderLayoutInfo PagedGridView::folderLayoutInfo(QSizeF geometry) const {
  return GridLayout::folderLayoutInfo(layoutSettings(), columns(), geometry.width(), geometry.height());
}

bool PagedGridView::isListLayoutActive() const {
  return settings_.compactMode() && settings_.macOSLauncherStyle() &&
         settings_.launcherContentLayout() != LauncherContentLayout::grid;
}

bool PagedGridView::showsFoldersBar() const {
  if (!settings_.compactMode()) return false;
  if (appManager_.folders().isEmpty()) return false;
  if (!settings_.macOSLauncherStyle() || state_.searchText.isEmpty()) return true;
  // During a search in launcher style the bar stays only while some folder matches.
  return !filteredFolders().isEmpty();
}

QList<Folder> PagedGridView::filteredFolders() const {
  return GridOrders::filteredFolders(appManager_.folders(), state_.searchText);
}

std::optional<double> PagedGridView::compactSearchWindowHeight() const {
  if (!settings_.compactMode() || state_.searchText.isEmpty() || state_.compactGridAreaTopY <= 0) return std::nullopt;
  kit::Window* window = findMainWindow();
  if (!window || !window->contentView()) return std::nullopt;
  const QRectF content = window->contentView()->bounds();
  if (content.width() <= 1) return std::nullopt;
  const double T = showsFoldersBar() && state_.lastFoldersBarSeparatorBottomY > 0 ? state_.lastFoldersBarSeparatorBottomY
                                                                                  : state_.compactGridAreaTopY + 10;
  const int n = static_cast<int>(searchResults(state_.searchText).size());
  double D;
  if (isListLayoutActive() || (n == 0 && settings_.macOSLauncherStyle())) {
    D = T + 6 + 56 + 6 + 8;
  } else {
    const LayoutInfo L = layoutInfo(false, content.width(), 1);
    // Rounds up to whole rows, with one row at least: 7 results in 3 columns give (7 + 2) / 3 = 3,
    // and no results still give 1.
    const int r = std::max((n + columns() - 1) / columns(), 1);
    D = T + 14 + L.rowHeight * r + (r - 1) * L.baseRowSpacing + 14;
  }
  // D is measured from the top of the content, so the window's height outside its content is
  // added: frame 700, content 672 and D 300.5 give 328.5, rounded up to 329.
  return std::ceil(window->frame().height() - content.height() + D);
}
