/*
 * Builds UTF-32 keys, since comparing UTF-16 units would put U+1F600 (first unit D83D) before
 * U+FF21.
 */
#include "ai/ai_name_order.h"

#include <QList>

std::u32string lowerNameKey(const QString& name) {
  const QList<uint> scalars = name.toLower().normalized(QString::NormalizationForm_C).toUcs4();
  return std::u32string(scalars.begin(), scalars.end());
}

bool lowerNameLess(const QString& a, const QString& b) { return lowerNameKey(a) < lowerNameKey(b); }
