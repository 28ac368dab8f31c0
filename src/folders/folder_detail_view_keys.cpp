// The open folder owns the keyboard of the launcher window: Escape steps back (an icon drag, a
// title edit, drag-and-drop mode, then the folder itself), Command with Left or Right turns pages,
// the arrows move a selection over the folder's tiles across its pages, Return launches the
// selected application, and other keys without Command stop here so that the grid behind the
// box never sees them. The hub's monitor runs before these and passes on what the folder handles.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "grid/grid_notifications.h"
#include "grid/grid_orders.h"
#include "grid/launchpad_pager.h"
#include "grid/tile_launch.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/window.h"
#include "layout/grid_page_layout.h"
#include "settings/settings_manager.h"

namespace {

constexpr int kColumns = 7;
constexpr double kKeyboardLaunchHold = 0.3;
constexpr double kRefocusDelay = 0.05;

bool hasCommand(const kit::Event& event) { return (event.modifierFlags & kit::ModifierFlag::command) != 0; }

bool isArrow(quint16 code) {
  return code == kit::KeyCode::leftArrow || code == kit::KeyCode::rightArrow || code == kit::KeyCode::downArrow ||
         code == kit::KeyCode::upArrow;
}

bool isNavigationKey(quint16 code) { return isArrow(code) || code == kit::KeyCode::returnKey; }

}  // namespace

void FolderDetailView::installInputMonitors() {
  // The view hosts the folder pager for as long as it takes the keys and scrolls.
  attachFolderPager();
  kit::Application& app = kit::application();
  // A second appearance of the strip must not leave the first pair running.
  for (std::optional<kit::MonitorToken>* monitor : {&eventMonitor, &keyboardEventMonitor}) {
    if (*monitor) app.removeMonitor(**monitor);
    monitor->reset();
  }
  std::weak_ptr<int> alive = lifetime_;
  eventMonitor = app.addLocalMonitor(kit::EventMasks::scrollWheel,
                                     [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
                                       if (alive.expired()) return event;
                                       return handleScrollWheel(event);
                                     });
  keyboardEventMonitor = app.addLocalMonitor(kit::EventMasks::keyDown,
                                             [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
                                               if (alive.expired()) return event;
                                               return handleKeyDown(event);
                                             });
}

bool FolderDetailView::isFolderInputEvent(const kit::Event& event) const {
  const kit::Window* window = event.window;
  if (!window || window->title() != QStringLiteral("Tilefold")) return false;
  if (window->level() != 0 && window->level() != 3) return false;
  return !settings().compactMode();
}

std::optional<kit::Event> FolderDetailView::handleKeyDown(const kit::Event& event) {
  const quint16 key = event.keyCode;
  // Every navigation key the program sees counts, whichever window it belongs to.
  if (isNavigationKey(key) && services().setLastKeyboardNavigationUptime) {
    services().setLastKeyboardNavigationUptime(clock().mediaTime());
  }
  if (!isFolderInputEvent(event) || !isVisible) return event;

  const bool command = hasCommand(event);
  const bool escape = key == kit::KeyCode::escape;
  const bool commandLeft = command && key == kit::KeyCode::leftArrow;
  const bool commandRight = command && key == kit::KeyCode::rightArrow;

  // An application's name is being edited in place: the field takes plain keys.
  if (appManager().renamingAppId) {
    if (escape) {
      appManager().endRenaming();
      return std::nullopt;
    }
    if (!command) return event;
    if ((commandLeft || commandRight) && !cachedPages.isEmpty()) {
      appManager().endRenaming();
      stepPage(commandLeft ? -1 : 1);
      return std::nullopt;
    }
    return event;
  }

  const bool dragDropMode =
      services().isDragDropModeActive ? services().isDragDropModeActive() : isDragDropModeActive;
  const auto cancelIconDrag = [this] { return services().cancelIconDrag && services().cancelIconDrag(); };
  if (escape && dragDropMode) {
    if (services().exitDragDropMode) services().exitDragDropMode();
    return std::nullopt;
  }
  if (escape && cancelIconDrag()) return std::nullopt;
  // The settings and quit shortcuts work whatever the folder is doing.
  if (command && (key == kit::KeyCode::comma || key == kit::KeyCode::q)) return event;
  if (isEditingFolderName) {
    if (!escape) return event;
    cancelFolderNameEditing();
    return std::nullopt;
  }
  if (escape) {
    if (!cancelIconDrag()) closeFolder();
    return std::nullopt;
  }
  if (commandLeft || commandRight) {
    stepPage(commandLeft ? -1 : 1);
    return std::nullopt;
  }
  if (isNavigationKey(key)) {
    handleSelectionKey(event);
    return event;
  }
  return command ? std::optional<kit::Event>(event) : std::nullopt;
}

void FolderDetailView::handleSelectionKey(const kit::Event& event) {
  const quint16 key = event.keyCode;
  if (isEditingFolderName || !settings().enableKeyboardSelection() || !isNavigationKey(key)) return;
  const int firstOfPage = GridOrders::flatAppIndex(currentPage, 0, cachedPages);
  if (!isKeyboardNavigationActive) {
    // The first arrow only shows where the selection starts.
    if (!isArrow(key)) return;
    isKeyboardNavigationActive = true;
    selectedAppIndex = firstOfPage;
    update();
    return;
  }
  if (isArrow(key)) {
    const auto position =
        selectedAppIndex ? GridOrders::pagePosition(*selectedAppIndex, cachedPages) : std::nullopt;
    // A selection left behind on another page comes back to the page shown.
    if (!position || position->first != currentPage) {
      selectedAppIndex = firstOfPage;
      update();
      return;
    }
  }
  switch (key) {
    case kit::KeyCode::leftArrow: moveSelection(GridArrowDirection::left); break;
    case kit::KeyCode::rightArrow: moveSelection(GridArrowDirection::right); break;
    case kit::KeyCode::upArrow: moveSelection(GridArrowDirection::up); break;
    case kit::KeyCode::downArrow: moveSelection(GridArrowDirection::down); break;
    default: launchSelectedApp(); break;
  }
}

void FolderDetailView::moveSelection(GridArrowDirection direction) {
  if (!selectedAppIndex) return;
  QList<int> counts;
  counts.reserve(cachedPages.size());
  for (const QList<AppInfo>& page : std::as_const(cachedPages)) counts << static_cast<int>(page.size());
  const std::optional<int> next = pagedGridNavigationIndex(*selectedAppIndex, direction, counts, kColumns);
  if (!next) return;
  selectedAppIndex = *next;
  update();
  const auto position = GridOrders::pagePosition(*next, cachedPages);
  if (position && position->first != currentPage) goToPage(position->first, false);
}

void FolderDetailView::launchSelectedApp() {
  if (isEditingFolderName || !selectedAppIndex) return;
  QList<AppInfo> all;
  for (const QList<AppInfo>& page : std::as_const(cachedPages)) all << page;
  const int index = *selectedAppIndex;
  if (index < 0 || index >= all.size() || all[index].isEmptyIcon) return;
  const AppInfo app = all[index];
  appManager().recordFolderAppLaunch(app);
  notificationCenter().post(GridNotification::triggerAppButtonAnimation, {}, {{QStringLiteral("globalIndex"), index}});
  launchFromKeyboard(app);
}

void FolderDetailView::launchFromKeyboard(const AppInfo& app) {
  printLine(QStringLiteral("=== FOLDER BUTTON KEYBOARD TRIGGERED ==="));
  printLine(QStringLiteral("App: ") + app.name);
  const MainGridTileServices& tiles = tileServicesOrIdle(services().tiles);
  if (tiles.extendLaunchAnimationHold) tiles.extendLaunchAnimationHold(kKeyboardLaunchHold);
  // The same rule as a click on the tile: the real home's Applications folder, whole components.
  TileLaunch& launch = tileLaunch();
  AppManager& catalogue = appManager();
  const std::optional<FolderAppButton::LaunchTarget> target = FolderAppButton::launchTarget(
      app.path, kit::paths().home, [&catalogue] { return catalogue.userApplicationsFolderURL(); },
      [&launch](const QUrl& folder) { return launch.startAccessing(folder); },
      [this](const QString& line) { printLine(line); });
  if (!target) {
    // No launch; the program shows itself as the settings ask, as after any launch.
    if (tiles.applyAppVisibility) tiles.applyAppVisibility();
    return;
  }
  if (tiles.closeAfterAppLaunch) tiles.closeAfterAppLaunch();
  if (tiles.applyAppVisibility) tiles.applyAppVisibility();
  const bool hold = settings().usesRealLiquidGlass();
  launch.launch(target->url, target->scopedBase, hold, true);
}

void FolderDetailView::cancelFolderNameEditing() {
  if (!isEditingFolderName) return;
  isEditingFolderName = false;
  editedFolderName = liveFolder().name;
  removeFolderNameClickMonitor();
  // The search field gets the keys back even when the folder has closed meanwhile.
  mainQueue().after(kRefocusDelay,
                    [center = &notificationCenter()] { center->post(GridNotification::refocusSearchField); });
  update();
}

void FolderDetailView::removeFolderNameClickMonitor() {
  if (folderNameClickMonitor) kit::application().removeMonitor(*folderNameClickMonitor);
  folderNameClickMonitor.reset();
}

void FolderDetailView::postRefocusSearchField() { notificationCenter().post(GridNotification::refocusSearchField); }
