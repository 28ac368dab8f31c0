#pragma once
// Connects the grid's search and keyboard layer to the input hub, the shell, the multi-selection
// and the page layout store, and answers the hub's questions about a window's search text.

class AppManager;
class PagedGridView;
class SettingsManager;
struct GridKeyboardServices;

namespace kit {
class Window;
}

// What the grid's keyboard reaches outside the grid; `catalogue` is the grid's.
void fillGridKeyboardServices(GridKeyboardServices& services, AppManager& catalogue);
// The input hub's search hooks: emptying a window's search text, hiding the search field's
// caret, and whether an empty search field shows its caret.
void installGridKeyboardHubWiring();
// The main grid view shown in `window` (null: none).
PagedGridView* gridViewIn(kit::Window& window);
