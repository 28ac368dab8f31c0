#pragma once
// The plain, locale-free ordering of names used by the AI sorting: lower-cased (Unicode default
// mapping), canonically composed, then compared by Unicode scalar values.

#include <QString>

// A key whose `<` is that ordering.
std::u32string lowerNameKey(const QString& name);
bool lowerNameLess(const QString& a, const QString& b);
