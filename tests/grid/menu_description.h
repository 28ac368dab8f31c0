#pragma once
// Menus written out as lines for comparisons: "Title", "(Title)" for a disabled item, "-" for a
// separator, and a submenu's items after its holder indented by two spaces. Hidden items are not
// shown.

#include "kit/menu.h"

#include <QStringList>

inline QStringList describeMenu(const kit::Menu& menu, const QString& indent = {}) {
  QStringList lines;
  for (const auto& item : menu.items()) {
    if (item->isHidden()) continue;
    if (item->isSeparatorItem()) {
      lines << indent + QStringLiteral("-");
      continue;
    }
    lines << indent + (item->isEnabled() ? item->title() : QStringLiteral("(%1)").arg(item->title()));
    if (const kit::Menu* sub = item->submenu()) lines << describeMenu(*sub, indent + QStringLiteral("  "));
  }
  return lines;
}

inline kit::MenuItem* findMenuItem(const kit::Menu& menu, const QString& title) {
  for (const auto& item : menu.items()) {
    if (item->title() == title) return item.get();
    if (const kit::Menu* sub = item->submenu()) {
      if (kit::MenuItem* found = findMenuItem(*sub, title)) return found;
    }
  }
  return nullptr;
}
