/*
 * Builds the right-click menu of a folder tab, routes its choices to the tab's callbacks and
 * darkens the tab while the menu is open. `apply` prepares the state kept in the tab, then
 * installs an installer that creates the menu target, refreshes its callbacks and builds the menu
 * from a copy of the modifier. A chosen item calls the target, which runs the callback last synced
 * into it. Opening and closing both pass through `setMenuOpen`, whose recorded flag the next
 * `apply` shows again.
 */
#include "grid/folder_bar_context_menu.h"

#include "grid/context_menu_items.h"
#include "kit/layer.h"
#include "kit/transaction.h"

#include <QColor>

namespace {

void call(const std::function<void()>& action) {
  // `syncTarget` can replace the target's do-nothing defaults with empty functions, and calling an
  // empty `std::function` throws.
  if (action) action();
}

// A shape that darkens what lies below it and never takes a click.
class DimmingView : public kit::View {
 public:
  kit::View* hitTest(QPointF) override { return nullptr; }
};

}  // namespace

void FolderBarContextMenuModifier::MenuCallbacks::edit(const kit::MenuItem&) { call(onEdit); }
void FolderBarContextMenuModifier::MenuCallbacks::moveRight(const kit::MenuItem&) { call(onMoveRight); }
void FolderBarContextMenuModifier::MenuCallbacks::moveLeft(const kit::MenuItem&) { call(onMoveLeft); }
void FolderBarContextMenuModifier::MenuCallbacks::remove(const kit::MenuItem&) { call(onRemove); }

void FolderBarContextMenuModifier::syncTarget(MenuCallbacks& target) const {
  target.onEdit = onEdit;
  target.onMoveRight = onMoveRight;
  target.onMoveLeft = onMoveLeft;
  target.onRemove = onRemove;
}

std::shared_ptr<kit::Menu> FolderBarContextMenuModifier::makeMenu(const std::shared_ptr<MenuCallbacks>& target) const {
  auto menu = makeContextMenu();
  menu->addItem(makeContextMenuItem("Edit Folder", "edit:", "square.and.pencil", target, &MenuCallbacks::edit));
  menu->addItem(kit::MenuItem::separator());
  menu->addItem(
      makeContextMenuItem("Move Right", "moveRight:", "arrow.right", target, &MenuCallbacks::moveRight, canMoveRight));
  menu->addItem(
      makeContextMenuItem("Move Left", "moveLeft:", "arrow.left", target, &MenuCallbacks::moveLeft, canMoveLeft));
  menu->addItem(kit::MenuItem::separator());
  menu->addItem(makeContextMenuItem("Remove Folder", "remove:", "xmark.circle", target, &MenuCallbacks::remove));
  return menu;
}

StableAppKitContextMenuInstaller FolderBarContextMenuModifier::installer(const std::shared_ptr<State>& state) const {
  StableAppKitContextMenuInstaller installer;
  installer.makeTarget = [] { return std::make_shared<MenuCallbacks>(); };
  // Holds a copy of the modifier, since the tab builds a new one on each update and the
  // installer's closures can outlive this one.
  installer.syncTarget = [value = *this](ContextMenuTarget& target) {
    if (auto* callbacks = dynamic_cast<MenuCallbacks*>(&target)) value.syncTarget(*callbacks);
  };
  installer.buildMenu = [value = *this](const std::shared_ptr<ContextMenuTarget>& target) {
    return value.makeMenu(std::dynamic_pointer_cast<MenuCallbacks>(target));
  };
  // Held weakly because the state owns the right-click view these closures are installed for; a
  // strong reference could keep both alive in a cycle.
  std::weak_ptr<State> weak = state;
  installer.onMenuOpen = [weak] {
    if (auto strong = weak.lock()) setMenuOpen(*strong, true);
  };
  installer.onMenuClose = [weak] {
    if (auto strong = weak.lock()) setMenuOpen(*strong, false);
  };
  return installer;
}

void FolderBarContextMenuModifier::apply(kit::View& tab, std::shared_ptr<State>& state) const {
  if (!state) state = std::make_shared<State>();
  state->tab = tab.weak_from_this();
  if (!state->dimming) {
    state->dimming = kit::View::make<DimmingView>();
    // Added once, and before the right-click view is installed, so that view ends up on top; later
    // updates only resize the dimming.
    tab.addSubview(state->dimming);
  }
  installer(state).install(tab, state->menuView);
  state->dimming->setFrame(tab.bounds());
  kit::Layer& layer = *state->dimming->layer();
  layer.setCornerRadius(cornerRadius);
  // Repeats the recorded flag, so an update of the tab while its menu is open does not lose the
  // darkening.
  setMenuOpen(*state, state->isMenuOpen);
}

void FolderBarContextMenuModifier::setMenuOpen(State& state, bool open) {
  state.isMenuOpen = open;
  if (!state.dimming) return;
  kit::Transaction::Scope scope;
  // Without this the layer would fade through implicit animations instead of switching at once.
  kit::Transaction::setDisableActions(true);
  kit::Layer& layer = *state.dimming->layer();
  layer.setBackgroundColor(QColor(0, 0, 0));
  layer.setOpacity(open ? kDimmingOpacity : 0);
  state.dimming->setHidden(!open);
}
