#include "app/paging_wiring.h"

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "search/auto_focus_search_field.h"
#include "triggers/global_event_manager.h"

void installPagerHooks(LaunchpadPager& pager) {
  PagingHooks& hooks = pager.hooks();
  // An icon drag turns pages by frame-driven slides that are neither retargeted nor chained; the
  // drags of the grid, the folders and the spring-loaded folders keep the hub's flag.
  hooks.isIconDragSessionActive = [] { return GlobalEventManager::shared().isIconDragSessionActive; };
  // A slide that starts brings the search field's native caret in line with the field's own.
  hooks.syncSearchCaretInSubviews = [](kit::View* contentView) { syncSearchCaretInSubviews(contentView); };
}

void installPagingWiring(AppManager& catalogue) {
  for (LaunchpadPager* pager : {&LaunchpadPager::mainGrid(), &LaunchpadPager::compactFolder(), &LaunchpadPager::folder()}) {
    installPagerHooks(*pager);
  }
  // A change of the tiles keeps the idle pagers drawing long enough to show the new tiles.
  catalogue.hooks().renderIdlePagers = [] { LaunchpadPager::renderIdlePagers(); };
}
