/*
 * Builds submenu holders and the menus around them, leaving every item's enabled state to the code
 * that adds it.
 */
#include "grid/context_menu_items.h"

std::shared_ptr<kit::MenuItem> makeContextSubmenuItem(const char* englishTitle, const char* symbol,
                                                      std::shared_ptr<kit::Menu> submenu) {
  auto item = kit::MenuItem::create(contextMenuTitle(englishTitle));
  if (symbol) item->setImage(contextMenuSymbolImage(QString::fromLatin1(symbol)));
  item->setSubmenu(std::move(submenu));
  return item;
}

std::shared_ptr<kit::Menu> makeContextMenu() {
  auto menu = kit::Menu::create();
  // Automatic enabling would override what callers pass to setEnabled().
  menu->setAutoenablesItems(false);
  return menu;
}
