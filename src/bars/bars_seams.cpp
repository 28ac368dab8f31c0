/*
 * Keeps one process-wide set of hooks and reports by name those still empty.
 */
#include "bars/bars_seams.h"

BarsSeams& BarsSeams::shared() {
  static BarsSeams seams;
  return seams;
}

const QStringList& BarsSeams::waitingEntries() {
  // The window backgrounds are built later.
  static const QStringList entries{QStringLiteral("playPoofEffect")};
  return entries;
}

QStringList BarsSeams::unsetEntries() const {
  // Adding another std::function member stops compilation here until this check and the list below
  // are extended.
  static_assert(sizeof(BarsSeams) == 1 * sizeof(std::function<void()>), "BarsSeams::unsetEntries must name every entry");
  QStringList unset;
  if (!playPoofEffect) unset << QStringLiteral("playPoofEffect");
  return unset;
}
