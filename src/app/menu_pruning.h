#pragma once
// Keeps the main menu free of standard items the launcher does not use (tab bar and tab overview,
// full screen, toolbar and sidebar toggles) and of menus left empty. A prune is requested
// whenever the menus may have changed; it never runs while a menu of the main menu is open, and
// requests that arrive meanwhile, or during a prune, are served by one later run.
// Main thread only.

#include <memory>

namespace kit {
class Menu;
}

class MenuPruning {
 public:
  // The program's one instance, held by the composition root; null before it exists.
  static MenuPruning* shared();
  MenuPruning();
  ~MenuPruning();
  MenuPruning(const MenuPruning&) = delete;
  MenuPruning& operator=(const MenuPruning&) = delete;

  // Observes activation, menu changes and menu tracking for the rest of the run.
  void installMenuPruneObservers();
  void pruneMenus();
  void handleMenuTrackingBegan(kit::Menu* menu);
  void handleMenuTrackingEnded(kit::Menu* menu);
  void runDeferredMenuPrune();

  bool isMenuTracking() const { return isMenuTracking_; }
  bool isMenuPrunePending() const { return isMenuPrunePending_; }
  bool isMenuPruneScheduled() const { return isMenuPruneScheduled_; }
  int pruneRuns() const { return pruneRuns_; }

 private:
  void runPasses();
  bool belongsToMainMenu(kit::Menu* menu) const;

  bool isMenuTracking_ = false;
  bool isMenuPrunePending_ = false;
  bool isMenuPruneScheduled_ = false;
  bool isMenuPruneRunning_ = false;
  int pruneRuns_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two passes over a main menu.
void removeTabAndFullScreenMenuItems(kit::Menu& mainMenu);
void removeToolbarSidebarMenuAndEmptyMenus(kit::Menu& mainMenu);
bool menuContainsEditActions(const kit::Menu& menu);
bool menuContainsWindowActions(const kit::Menu& menu);
