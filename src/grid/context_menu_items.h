#pragma once
// Items of the tile and tab context menus: a localised title (the English title is the key,
// "Context menu item" the comment), the action sent to the menu's target while that target
// lives, no key equivalent, and the image of the item's symbol where menus show symbols.

#include "grid/context_menu_symbols.h"
#include "kit/localized.h"
#include "kit/menu.h"

#include <memory>

// The translation context of the context menus' titles.
inline constexpr const char* kContextMenuTranslationContext = "ContextMenu";

inline QString contextMenuTitle(const char* english) {
  return kit::localized(kContextMenuTranslationContext, english, "Context menu item");
}

// An enabled item (or a disabled one, with `enabled` false) whose action calls `method` on
// `target`; the item holds the target weakly. `symbol` may be null for an item without image.
template <typename Target>
std::shared_ptr<kit::MenuItem> makeContextMenuItem(const char* englishTitle, const char* actionName,
                                                   const char* symbol, const std::shared_ptr<Target>& target,
                                                   void (Target::*method)(const kit::MenuItem&),
                                                   bool enabled = true) {
  std::weak_ptr<Target> weak = target;
  auto item = kit::MenuItem::create(
      contextMenuTitle(englishTitle),
      [weak, method](kit::MenuItem& sender) {
        if (auto strong = weak.lock()) ((*strong).*method)(sender);
      },
      QString(), QString::fromLatin1(actionName));
  if (symbol) item->setImage(contextMenuSymbolImage(QString::fromLatin1(symbol)));
  item->setEnabled(enabled);
  return item;
}

// A submenu holder: a localised title and the symbol's image, no action and no target.
std::shared_ptr<kit::MenuItem> makeContextSubmenuItem(const char* englishTitle, const char* symbol,
                                                      std::shared_ptr<kit::Menu> submenu);

// A menu (or submenu) whose items are enabled by the code that builds it, not automatically.
std::shared_ptr<kit::Menu> makeContextMenu();
