#pragma once
// The pagers' place in the program: what they read of the input hub and the search field, the
// catalogue's tile changes that keep idle pagers drawing.

class AppManager;
class LaunchpadPager;

// Over `catalogue`, whose page layout store reports its tile changes; fills the hooks of the
// program's three pagers.
void installPagingWiring(AppManager& catalogue);

// Gives `pager` what every pager of the program reads: the input hub's icon drag and the search
// field's caret.
void installPagerHooks(LaunchpadPager& pager);
