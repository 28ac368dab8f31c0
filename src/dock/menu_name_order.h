#pragma once
// The order of application and folder names in the Dock menu and the menu-bar item's list:
// names that do not begin with an ASCII letter (digits, symbols, É, Cyrillic, nothing) come
// first, then the rest in the locale's case-insensitive order.

#include <QString>

// True when `a` is to stand before `b`.
bool menuNameOrder(const QString& a, const QString& b);
