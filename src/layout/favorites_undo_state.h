#pragma once
// The favourites row as the layout's undo keeps it: its slots in order and the keys removed from
// it, and the row's part of a snapshot signature.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One slot of the favourites row, as the row's store keeps it.
struct FavoriteSlot {
  QString key;
  QString path;
  bool isPinned = false;
  QDateTime addedAt;
};

// The favourites row as a layout snapshot carries it.
struct FavoritesUndoState {
  QList<FavoriteSlot> rowSlots;  // the row in order
  QSet<QString> removedKeys;
};

// "favorites", then "<key>|true" or "<key>|false" per slot: the row's part of a snapshot signature.
QStringList favoritesUndoSignatureLines(const QList<FavoriteSlot>& rowSlots);
