// Background clicks of the main grid, and finding the launcher window to close.

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/grid_tap_zones.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/press_hand_over.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/main_window_lookup.h"

#include <cstdint>

// Asks GridTaps again on each call, so a rename that starts or a setting that changes between
// press and release counts at the moment of the click.
bool PagedGridView::closesOnBackgroundTap() const {
  return GridTaps::closesOnBackgroundTap(appManager_.renamingAppId.has_value(), settings_.backgroundTapBehavior(),
                                         settings_.compactMode());
}

// The checks run by rank: handed-over press, open folder, rename, and only then closing. A drag
// never closes anything here; it just ends.
void PagedGridView::handleBackgroundGestureEnd(const kit::DragValue& value) {
  // A press handed over to another tracker was never released here.
  if (kit::isEndingHandedOverPress()) return;
  const bool tap = GridTaps::isTap(value.translation);
  if (state_.showingFolderView && !settings_.compactMode()) {
    // The open folder's background belongs to the folder view.
    if (tap) kit::notificationCenter().post(GridNotification::folderBackgroundTap);
    // Returns for drags too, so with a folder open in normal mode neither the rename nor the close
    // below is reached. Compact mode skips this branch and goes on.
    return;
  }
  // A rename swallows the whole gesture: a tap ends it, a drag leaves it running, and the window
  // stays open either way.
  if (appManager_.renamingAppId) {
    if (tap) appManager_.endRenaming();
    return;
  }
  if (closesOnBackgroundTap() && tap) handleBackgroundTap(value.location);
}

// The search row's side strips call this directly, so the rename check is made here as well. The
// location must be in the grid's own coordinates, since the safe zone is measured in them; the
// strips convert theirs first.
void PagedGridView::handleBackgroundTap(QPointF location) {
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  if (settings_.compactMode() && isInCompactSafeZone(location)) {
    print(QStringLiteral("Tap ignored - in safe zone at: ") + GridTaps::formatPoint(location));
    return;
  }
  closeWindowFromBackground();
}

void PagedGridView::handleTopSpacerTap() {
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  // Comes after the rename check, so a click on the spacer still ends a rename while the tap zones
  // are inactive.
  if (!tapZonesActive()) return;
  if (settings_.compactMode()) return;  // the top spacer never closes the compact window
  systemLog(QStringLiteral("Grid top spacer tapped \u2192 closing window"));
  closeWindowFromBackground();
}

// Does not ask tapZonesActive() or look at compact mode; whoever calls it has to decide that the
// zone may close the window.
void PagedGridView::tapZoneTapped(const QString& logLine) {
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  systemLog(logLine);
  closeWindowFromBackground();
}

// The background clicks that close the window end up here. The refusals come first, so a click
// that is turned down leaves the selection and the keyboard navigation as they were.
void PagedGridView::closeWindowFromBackground() {
  if (settings_.compactMode() && isCompactEdgeClick()) return;
  // The limit is a time on the media clock, and no value means no limit. With a limit of 12.5 a
  // click at 12.4 is ignored and one at 12.5 goes through.
  if (const auto until = services_.suppressBackgroundCloseUntil(); until && kit::clock().mediaTime() < *until) return;
  if (settings_.isCloseAnimationInProgress) return;
  if (state_.selectedAppIndex) state_.selectedAppIndex.reset();
  if (state_.isKeyboardNavigationActive) state_.isKeyboardNavigationActive = false;
  if (state_.animatingAppIndex) state_.animatingAppIndex.reset();
  // The grid state is cleared above this point, so quitting and hiding both leave no selection
  // behind. Quitting needs no window lookup.
  if (settings_.quitOnWindowClose()) {
    services_.closeWindowAndQuit(false);
    return;
  }
  const auto window = containingLauncherWindow();
  if (!window) {
    systemLog(QStringLiteral("PagedGridView - No containing window found, falling back to static method"));
    closeCurrentWindowFallback();
    return;
  }
  systemLog(QStringLiteral("PagedGridView - Found containing window for this view: ") + (*window)->description());
  services_.hideWindow(**window);
}

// Rename-ending taps and handed-over presses return early; everything else, drags included,
// reaches the log line at the end.
void PagedGridView::handlePageAreaTap(const kit::DragValue& value, QSizeF pageSize, const LayoutInfo& layout, int page,
                                      double topOffset) {
  if (kit::isEndingHandedOverPress()) return;
  if (GridTaps::isTap(value.translation)) {
    if (appManager_.renamingAppId) {
      appManager_.endRenaming();
      return;
    }
    if (tapZonesActive()) {
      // The tile test works from the top of the page, so the offset is taken off: a click at y 120
      // with an offset of 30 is tested at y 90. The log line below gets the unshifted point.
      closeIfTapOutsideTiles(layout, page, QPointF(value.location.x(), value.location.y() - topOffset), pageSize);
    }
  }
  logGridClick(layout, value.location, pageSize);
}

void PagedGridView::closeIfTapOutsideTiles(const LayoutInfo& layout, int page, QPointF point, QSizeF pageSize) {
  if (appManager_.renamingAppId) {
    appManager_.endRenaming();
    return;
  }
  // Stays empty unless the page dots can matter: compact mode with indicators on, no search, no
  // open folder and at least two pages.
  std::optional<QRectF> guard;
  if (settings_.compactMode() && settings_.showPageIndicators() && state_.searchText.isEmpty() && pageCount() >= 2 &&
      !state_.showingFolderView) {
    guard = GridTaps::compactPageDotsGuard(layout, pageCount(), pageSize,
                                           settings_.compactPageIndicatorsPositionPercent());
  }
  // The count is of this page's own apps, which may be fewer than columns times rows on a partly
  // filled page.
  const int tiles = static_cast<int>(appManager_.appsOnPage(page).size());
  if (GridTaps::closesOutsideTiles(layout, columns(), rows(), pageSize, point, tiles, guard)) closeWindowFromBackground();
}

void PagedGridView::logGridClick(const LayoutInfo& layout, QPointF point, QSizeF size) {
  systemLog(GridTaps::gridClickLogLine(layout, columns(), rows(), point, size));
}

bool PagedGridView::isInCompactSafeZone(QPointF point) const {
  return GridTaps::isInCompactSafeZone(point, settings_.compactMode(), showsFoldersBar(), state_.showingFolderView);
}

// Passes the location on without an offset, unlike handlePageAreaTap(), so it must already be
// relative to the folder page.
void PagedGridView::handleCompactFolderPageClick(const kit::DragValue& value, QSizeF pageSize,
                                                 const LayoutInfo& layout, int tileCount) {
  if (!GridTaps::isTap(value.translation) || !closesOnBackgroundTap()) return;
  if (GridTaps::compactFolderPageClickCloses(layout, columns(), rows(), pageSize, value.location, tileCount)) {
    closeWindowFromBackground();
  }
}

// Reads the event being dispatched instead of taking a point, so it can answer true only during a
// left mouse-up that has a window. In other cases it says false and the close goes ahead.
bool PagedGridView::isCompactEdgeClick() const {
  if (!settings_.compactMode()) return false;
  const kit::Event* event = kit::application().currentEvent();
  if (!event || event->type != kit::EventType::leftMouseUp || !event->window) return false;
  kit::View* content = event->window->contentView();
  if (!content) return false;
  return GridTaps::isOutsideEdgeInset(event->locationInWindow, content->bounds());
}

// Any search text makes this false, even while the list layout is on.
bool PagedGridView::isShowingList() const { return isListLayoutActive() && state_.searchText.isEmpty(); }

// The folder page is held in two places; set both together or the grid and the app manager
// disagree.
void PagedGridView::resetFolderPage() {
  state_.folderCurrentPage = 0;
  appManager_.currentFolderPage = 0;
}

// Gives 1.0 towards a higher index and -1.0 otherwise: 2 to 5 is 1.0, 5 to 2 is -1.0, and equal
// indices also give -1.0. Without animation, width or either index there is no direction.
std::optional<double> PagedGridView::compactFolderSwitchDirection(bool animates, std::optional<int> oldIndex,
                                                                  std::optional<int> newIndex, double width) {
  if (!animates || width <= 0 || !oldIndex || !newIndex) return std::nullopt;
  return *oldIndex < *newIndex ? 1.0 : -1.0;
}

// --- Main-window lookup and closing

kit::Window* PagedGridView::findMainWindow() {
  for (kit::Window* window : kit::application().windows()) {
    if (isMainWindow(*window)) return window;
  }
  return nullptr;
}

// Keeps the application's window order, which the front() and back() picks of the callers depend
// on.
std::vector<kit::Window*> PagedGridView::visibleLauncherWindows() {
  std::vector<kit::Window*> out;
  for (kit::Window* window : kit::application().windows()) {
    if (window->isVisible() && isLauncherTitledWindow(*window)) out.push_back(window);
  }
  return out;
}

// Decides only between one or two windows; none, or three and more, gives no value and leaves the
// choice to the fallback.
std::optional<kit::Window*> PagedGridView::containingLauncherWindow() const {
  const std::vector<kit::Window*> windows = visibleLauncherWindows();
  if (windows.size() == 1) return windows.front();
  if (windows.size() != 2) return std::nullopt;
  const QPointF mouse = kit::application().mouseLocation();
  for (kit::Window* w : windows) {
    // If both frames contain the pointer, the earlier window in the list wins.
    if (w->frame().contains(mouse)) {
      systemLog(QStringLiteral("PagedGridView - Mouse location identifies window: ") + w->description());
      return w;
    }
  }
  for (kit::Window* w : windows) {
    // The pointer is over neither window, so the first one without key status is taken; the last
    // window is returned only if both report being key.
    if (!w->isKeyWindow()) return w;
  }
  return windows.back();
}

// Repeats the lookup, so it also works for a caller that has not tried it. After a failed try it
// normally fails again and passes on to closeNewestLauncherWindow().
void PagedGridView::closeCurrentWindowFallback() {
  if (const auto w = containingLauncherWindow()) {
    systemLog(QStringLiteral("PagedGridView - Found containing window via closeCurrentWindow: ") + (*w)->description());
    services_.hideWindow(**w);
    return;
  }
  systemLog(QStringLiteral("PagedGridView - closeCurrentWindow fallback to static method"));
  closeNewestLauncherWindow();
}

// Handles any number of windows, which is why it can follow containingLauncherWindow(), and logs
// each one before picking.
void PagedGridView::closeNewestLauncherWindow() {
  const std::vector<kit::Window*> windows = visibleLauncherWindows();
  systemLog(QStringLiteral("PagedGridView - Found %1 Tilefold windows").arg(windows.size()));
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  for (size_t i = 0; i < windows.size(); ++i) {
    kit::Window* w = windows[i];
    // The desktop has no Spaces: every window is on the active one.
    systemLog(QStringLiteral("PagedGridView - Window %1: %2, isKey: %3, isMain: %4, isOnActiveSpace: true")
                  .arg(i)
                  .arg(w->description(), flag(w->isKeyWindow()), flag(w->isMainWindow())));
  }
  // Must come before front() below, which needs a non-empty list.
  if (windows.empty()) {
    systemLog(QStringLiteral("PagedGridView - No window found to close"));
    return;
  }
  kit::Window* chosen = windows.front();
  if (windows.size() == 1) {
    systemLog(QStringLiteral("PagedGridView - Using single window: ") + chosen->description());
  } else {
    for (kit::Window* w : windows) {
      if (reinterpret_cast<std::uintptr_t>(w) > reinterpret_cast<std::uintptr_t>(chosen)) chosen = w;
    }
    systemLog(QStringLiteral("PagedGridView - Using newest window by memory address: ") + chosen->description());
  }
  systemLog(QStringLiteral("PagedGridView - Closing specific window: ") + chosen->description());
  services_.hideWindow(*chosen);
}
