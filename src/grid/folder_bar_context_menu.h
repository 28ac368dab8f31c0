#pragma once
// The context menu of a folder tab in the folders bar: "Edit Folder", "Move Right", "Move Left"
// and "Remove Folder", shown on a right click or Control-click, with the tab darkened while the
// menu is open. Main thread only.
//
// Use: keep a FolderBarContextMenuModifier::State in the tab, build the modifier on each update
// of the tab and call apply(tab, state).

#include "grid/context_menu_installer.h"

#include <functional>
#include <memory>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

class FolderBarContextMenuModifier {
 public:
  double cornerRadius = 0;  // the tab's own corner radius
  bool canMoveRight = false;
  bool canMoveLeft = false;
  std::function<void()> onEdit;
  std::function<void()> onMoveRight;
  std::function<void()> onMoveLeft;
  std::function<void()> onRemove;

  class MenuCallbacks : public ContextMenuTarget {
   public:
    std::function<void()> onEdit = [] {};
    std::function<void()> onMoveRight = [] {};
    std::function<void()> onMoveLeft = [] {};
    std::function<void()> onRemove = [] {};

    void edit(const kit::MenuItem& sender);
    void moveRight(const kit::MenuItem& sender);
    void moveLeft(const kit::MenuItem& sender);
    void remove(const kit::MenuItem& sender);
  };

  // What the modifier keeps in the tab between updates: whether the menu is open, the dimming
  // overlay and the right-click view.
  struct State {
    bool isMenuOpen = false;
    std::shared_ptr<kit::View> dimming;
    std::shared_ptr<PassThroughRightClickNSView> menuView;
    std::weak_ptr<kit::View> tab;
  };

  // Black over the tab while its menu is open.
  static constexpr double kDimmingOpacity = 0.524;

  void syncTarget(MenuCallbacks& target) const;
  std::shared_ptr<kit::Menu> makeMenu(const std::shared_ptr<MenuCallbacks>& target) const;
  StableAppKitContextMenuInstaller installer(const std::shared_ptr<State>& state) const;
  // Lays the dimming and the right-click view over `tab` (in that order), creating `state` on
  // the first call.
  void apply(kit::View& tab, std::shared_ptr<State>& state) const;

  // Shows or hides the dimming of the tab that holds `state`.
  static void setMenuOpen(State& state, bool open);
};
