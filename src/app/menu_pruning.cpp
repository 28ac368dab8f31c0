/*
 * Strips tab, full-screen, toolbar and sidebar commands from the main menu, then menus left with
 * nothing but separators. Activation and menu-change notifications lead to pruneMenus, which runs
 * both passes at once or, while a menu of the main menu is open or a run is under way, leaves the
 * request pending. A main-queue task or the end of tracking picks it up later. The passes are free
 * functions that edit the menu they are given; the request state lives in the MenuPruning object.
 */
#include "app/menu_pruning.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"

#include <QStringList>
#include <vector>

namespace {

MenuPruning* sharedPruning = nullptr;

bool hasActionIn(const kit::MenuItem& item, const QStringList& actions) {
  return !item.actionName().isEmpty() && actions.contains(item.actionName());
}

bool menuHasAction(const kit::Menu& menu, const QStringList& actions) {
  for (const auto& item : menu.items()) {
    if (hasActionIn(*item, actions)) return true;
  }
  return false;
}

// Matches by exact action name first, then by a lower-case fragment of the title, so an item with
// another action still counts if its title contains "Enter Full Screen". The title fragments are
// English.
bool isTabOrFullScreenItem(const kit::MenuItem& item) {
  static const QStringList actions{QStringLiteral("toggleTabBar:"), QStringLiteral("toggleTabOverview:"),
                                   QStringLiteral("toggleFullScreen:"), QStringLiteral("showAllTabs:")};
  static const QStringList titles{QStringLiteral("show tab bar"), QStringLiteral("hide tab bar"),
                                  QStringLiteral("show all tabs"), QStringLiteral("tab overview"),
                                  QStringLiteral("enter full screen"), QStringLiteral("exit full screen")};
  if (hasActionIn(item, actions)) return true;
  const QString title = item.title().toLower();
  for (const QString& t : titles) {
    if (title.contains(t)) return true;
  }
  return false;
}

bool isSeparatorAt(const kit::Menu& menu, int index) {
  const kit::MenuItem* item = menu.itemAt(index);
  return item && item->isSeparatorItem();
}

// An empty menu also yields true, so the caller removes it like one full of separators.
bool holdsOnlySeparators(const kit::Menu& menu) {
  for (const auto& item : menu.items()) {
    if (!item->isSeparatorItem()) return false;
  }
  return true;
}

}  // namespace

void removeTabAndFullScreenMenuItems(kit::Menu& mainMenu) {
  auto keep = mainMenu.shared_from_this();
  // Goes backwards because removing the menu at `top` shifts those after it, which are already
  // handled.
  for (int top = mainMenu.numberOfItems() - 1; top >= 0; --top) {
    kit::MenuItem* topItem = mainMenu.itemAt(top);
    if (!topItem || !topItem->submenu()) continue;
    kit::Menu& submenu = *topItem->submenu();
    std::vector<int> matched;
    for (int i = 0; i < submenu.numberOfItems(); ++i) {
      if (isTabOrFullScreenItem(*submenu.itemAt(i))) matched.push_back(i);
    }
    if (matched.empty()) continue;
    // Removes from the highest index down: with matches at 2 and 5, taking 5 first leaves 2
    // pointing at the right item.
    for (auto it = matched.rbegin(); it != matched.rend(); ++it) submenu.removeItemAt(*it);
    while (isSeparatorAt(submenu, 0)) submenu.removeItemAt(0);
    while (submenu.numberOfItems() > 0 && isSeparatorAt(submenu, submenu.numberOfItems() - 1)) {
      submenu.removeItemAt(submenu.numberOfItems() - 1);
    }
    // Collapses neighbouring separators whose items are gone: item, separator, separator, item
    // loses index 1 and keeps one separator.
    for (int i = 0; i < submenu.numberOfItems() - 1; ++i) {
      while (i < submenu.numberOfItems() - 1 && isSeparatorAt(submenu, i) && isSeparatorAt(submenu, i + 1)) {
        submenu.removeItemAt(i);
      }
    }
    if (submenu.numberOfItems() == 0) mainMenu.removeItemAt(top);
  }
}

void removeToolbarSidebarMenuAndEmptyMenus(kit::Menu& mainMenu) {
  auto keep = mainMenu.shared_from_this();
  static const QStringList viewActions{QStringLiteral("toggleFullScreen:"), QStringLiteral("toggleToolbarShown:"),
                                       QStringLiteral("toggleSidebar:")};
  // Takes out the first menu that directly holds one of these actions, whole, then stops.
  for (int i = 0; i < mainMenu.numberOfItems(); ++i) {
    const kit::Menu* submenu = mainMenu.itemAt(i)->submenu();
    if (submenu && menuHasAction(*submenu, viewActions)) {
      mainMenu.removeItemAt(i);
      break;
    }
  }

  int edit = -1;
  int window = -1;
  for (int i = 0; i < mainMenu.numberOfItems(); ++i) {
    const kit::Menu* submenu = mainMenu.itemAt(i)->submenu();
    if (!submenu) continue;
    if (edit < 0 && menuContainsEditActions(*submenu)) edit = i;
    if (window < 0 && menuContainsWindowActions(*submenu)) window = i;
  }
  // There must be something between the two menus: edit at 2 and window at 3 differ by 1, so
  // nothing is removed. A missing menu or the reverse order also ends here.
  if (edit < 0 || window < 0 || window - edit < 2) return;
  for (int i = window - 1; i > edit; --i) {
    const kit::Menu* submenu = mainMenu.itemAt(i)->submenu();
    if (submenu && holdsOnlySeparators(*submenu)) mainMenu.removeItemAt(i);
  }
}

bool menuContainsEditActions(const kit::Menu& menu) {
  return menuHasAction(menu, {QStringLiteral("cut:"), QStringLiteral("copy:"), QStringLiteral("paste:")});
}

bool menuContainsWindowActions(const kit::Menu& menu) {
  return menuHasAction(menu, {QStringLiteral("miniaturize:"), QStringLiteral("performZoom:")});
}

// --- Requests --------------------------------------------------------------------------------------

MenuPruning* MenuPruning::shared() { return sharedPruning; }

MenuPruning::MenuPruning() { sharedPruning = this; }

MenuPruning::~MenuPruning() {
  if (sharedPruning == this) sharedPruning = nullptr;
}

// The observers stay registered after this object is gone, so the callbacks check `alive` before
// touching `this`. Call it once, as it registers a full set each time.
void MenuPruning::installMenuPruneObservers() {
  auto& center = kit::notificationCenter();
  std::weak_ptr<bool> alive = alive_;
  const auto prune = [this, alive](const kit::Notification&) {
    if (!alive.expired()) pruneMenus();
  };
  center.addObserver(kit::AppNotification::didBecomeActive, prune);
  center.addObserver(kit::MenuNotification::didAddItem, prune);
  center.addObserver(kit::MenuNotification::didChangeItem, prune);
  center.addObserver(kit::MenuNotification::didBeginTracking, [this, alive](const kit::Notification& n) {
    if (!alive.expired()) handleMenuTrackingBegan(n.object.value<kit::Menu*>());
  });
  center.addObserver(kit::MenuNotification::didEndTracking, [this, alive](const kit::Notification& n) {
    if (!alive.expired()) handleMenuTrackingEnded(n.object.value<kit::Menu*>());
  });
}

bool MenuPruning::belongsToMainMenu(kit::Menu* menu) const {
  const kit::Menu* main = kit::application().mainMenu();
  if (!main) return false;
  for (const kit::Menu* m = menu; m; m = m->supermenu()) {
    if (m == main) return true;
  }
  return false;
}

void MenuPruning::handleMenuTrackingBegan(kit::Menu* menu) {
  if (menu && belongsToMainMenu(menu)) isMenuTracking_ = true;
}

void MenuPruning::handleMenuTrackingEnded(kit::Menu* menu) {
  if (!menu || !belongsToMainMenu(menu)) return;
  // Cleared before the pending run is requested, because pruneMenus would defer it again while
  // tracking is set.
  isMenuTracking_ = false;
  if (isMenuPrunePending_) pruneMenus();
}

void MenuPruning::runPasses() {
  // A request that arrives during the passes sees this flag and is deferred instead of re-entering
  // them.
  isMenuPruneRunning_ = true;
  ++pruneRuns_;
  if (kit::Menu* main = kit::application().mainMenu()) {
    // Has to go first: it takes the full-screen items out of the submenus, so the second pass does
    // not drop a whole menu merely for holding one.
    removeTabAndFullScreenMenuItems(*main);
    removeToolbarSidebarMenuAndEmptyMenus(*main);
  }
  isMenuPruneRunning_ = false;
}

void MenuPruning::pruneMenus() {
  isMenuPrunePending_ = true;
  if (!isMenuTracking_ && !isMenuPruneRunning_) {
    // A task may still be queued from an earlier request; with pending cleared as well, it finds
    // nothing to do.
    isMenuPruneScheduled_ = false;
    isMenuPrunePending_ = false;
    runPasses();
    return;
  }
  if (isMenuPruneScheduled_) return;
  isMenuPruneScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (!alive.expired()) runDeferredMenuPrune();
  });
}

void MenuPruning::runDeferredMenuPrune() {
  isMenuPruneScheduled_ = false;
  // If a menu is still open, the request stays pending and handleMenuTrackingEnded runs it.
  if (isMenuPrunePending_ && !isMenuTracking_) {
    isMenuPrunePending_ = false;
    runPasses();
  }
}
