/*
 * Orders two names by their first character's class, then by a collator.
 */
#include "dock/menu_name_order.h"

#include <QCollator>

namespace {

bool beginsWithAsciiLetter(const QString& s) {
  if (s.isEmpty()) return false;
  const QChar c = s.front();
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

const QCollator& caseInsensitiveCollator() {
  // One per thread: a collator is not safe to share between threads.
  thread_local const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

}  // namespace

bool menuNameOrder(const QString& a, const QString& b) {
  const bool aLetter = beginsWithAsciiLetter(a);
  const bool bLetter = beginsWithAsciiLetter(b);
  // If just one name begins with a letter, the other stands first: for "9 Lives" and "Atlas",
  // bLetter is true, and so is the result.
  if (aLetter != bLetter) return bLetter;
  return caseInsensitiveCollator().compare(a, b) < 0;
}
