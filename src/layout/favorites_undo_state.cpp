/*
 * Flattens the favourites row into text in slot order, so reordering or pinning changes the lines
 * while `path` and `addedAt` do not.
 */
#include "layout/favorites_undo_state.h"

QStringList favoritesUndoSignatureLines(const QList<FavoriteSlot>& rowSlots) {
  QStringList lines{QStringLiteral("favorites")};
  for (const FavoriteSlot& slot : rowSlots) {
    lines.append(slot.key + QLatin1Char('|') + (slot.isPinned ? QStringLiteral("true") : QStringLiteral("false")));
  }
  return lines;
}
