/*
 * Fills in the function slots through which the grid's keyboard and the input hub reach the rest
 * of the program. One function gives the grid its services, as closures over the shared event
 * manager, window control, multi-selection and launch gate; the other gives the hub its answers
 * about a window's search text and caret. The closures look the shared objects up at each call, so
 * they hold no state of their own apart from a reference to the catalogue, which must outlive
 * them.
 */
#include "app/grid_keyboard_wiring.h"

#include "app/launch_presentation_gate.h"
#include "app/window_control.h"
#include "dragdrop/app_multi_selection.h"
#include "grid/grid_keyboard_layer.h"
#include "grid/paged_grid_view.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "search/auto_focus_search_field.h"
#include "triggers/global_event_manager.h"

namespace {

// No folder id means the main grid, so a selection made in a folder keeps a scope of its own.
AppMultiSelection::Scope scopeOf(const std::optional<QUuid>& folderId) {
  return folderId ? AppMultiSelection::Scope::folder(*folderId) : AppMultiSelection::Scope::mainGrid();
}

// Searches depth first and tests the view itself before its subviews, so the first match in
// subview order wins and a null result means the whole tree holds none.
template <typename T>
T* findIn(kit::View& view) {
  if (auto* found = dynamic_cast<T*>(&view)) return found;
  for (const kit::ViewPtr& child : view.subviews()) {
    if (T* found = findIn<T>(*child)) return found;
  }
  return nullptr;
}

}  // namespace

PagedGridView* gridViewIn(kit::Window& window) {
  kit::View* content = window.contentView();
  return content ? findIn<PagedGridView>(*content) : nullptr;
}

void fillGridKeyboardServices(GridKeyboardServices& k, AppManager& catalogue) {
  // One timestamp for the grid's key monitor and the hub's, which the open folder reads too.
  k.lastNavigationKeyUptime = [] { return GlobalEventManager::shared().lastKeyboardNavigationUptime; };
  k.setLastNavigationKeyUptime = [](double uptime) { GlobalEventManager::shared().lastKeyboardNavigationUptime = uptime; };
  // Reports false when the hub has no cancel hook, the same answer as when the hook itself cancels
  // nothing.
  k.cancelIconDrag = [] {
    const GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
    return hub.cancelIconDrag && hub.cancelIconDrag();
  };
  k.extendLaunchAnimationHold = [](double seconds) { WindowControl::shared().extendLaunchAnimationHold(seconds); };
  k.clearMultiSelection = [] { AppMultiSelection::shared().clearSelection(); };
  k.selectAllInList = [](const QList<QUuid>& ids, const std::optional<QUuid>& folderId) {
    AppMultiSelection::shared().selectAllInList(ids, scopeOf(folderId));
  };
  k.beginListSelection = [](const QUuid& id, const std::optional<QUuid>& folderId) {
    AppMultiSelection::shared().beginListSelection(id, scopeOf(folderId));
  };
  k.extendListSelection = [](int step, bool extend, const QList<QUuid>& ids) {
    return AppMultiSelection::shared().extendListSelection(step, extend, ids);
  };
  // Both tests are needed: a selection in list mode may be empty, and a selection with items need
  // not be a list selection.
  k.hasListSelection = [] {
    const AppMultiSelection& selection = AppMultiSelection::shared();
    return selection.isListSelection() && !selection.selectedIds().isEmpty();
  };
  k.observeJiggleMode = [](std::function<void(bool)> changed) {
    return GlobalEventManager::shared().observeDragDropMode(std::move(changed));
  };
  // The store the composition made for the grid's catalogue (none: nothing to start).
  k.startPageStore = [&catalogue] {
    if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue)) store->start();
  };
  k.holdFirstAppearance = [](kit::Window* window, std::function<void()> action) {
    LaunchPresentationGate::shared().holdFirstAppearance(window, std::move(action));
  };
}

void installGridKeyboardHubWiring() {
  GlobalEventHooks& h = GlobalEventManager::shared().hooks();
  // True only when there was text to remove; a window without a grid or with an empty search
  // reports false and stays unchanged.
  h.clearSearchText = [](kit::Window& window) {
    PagedGridView* grid = gridViewIn(window);
    if (!grid || grid->searchText().isEmpty()) return false;
    grid->setSearchText(QString());
    return true;
  };
  h.hideSearchCaret = [](kit::Window&) {
    kit::notificationCenter().post(GridKeyboardLayer::hideSearchCaretNotification);
  };
  h.emptySearchFieldShowsCaret = [](kit::Window& window) {
    kit::View* content = window.contentView();
    const AutoFocusSearchField* field = content ? findIn<AutoFocusSearchField>(*content) : nullptr;
    return field && field->field().text().isEmpty() && field->isCaretVisible();
  };
}
