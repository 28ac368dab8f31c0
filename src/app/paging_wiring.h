#pragma once
// The pagers' place in the program: what they read of the input hub and the search field, the
// catalogue's tile changes that keep idle pagers drawing.

class AppManager;

// Over `catalogue`, whose page layout store reports its tile changes.
void installPagingWiring(AppManager& catalogue);
