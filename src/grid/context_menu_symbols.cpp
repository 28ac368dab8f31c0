/*
 * Gives context-menu items a small square symbol image, or a null image where menus show none.
 */
#include "grid/context_menu_symbols.h"

#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/system_info.h"

namespace {

constexpr int kMenuImageSide = 16;

}  // namespace

bool contextMenusShowSymbols() {
  // Without a backend there is no system version to ask.
  if (!kit::hasBackend()) return false;
  return kit::backend().systemInfo().compatibilityVersion.major >= 26;
}

QImage contextMenuSymbolImage(const QString& symbolName) {
  if (!contextMenusShowSymbols()) return {};
  return kit::symbolImage(symbolName, kMenuImageSide);
}
