/*
 * Stores a snapshot before announcing it; equal ones are dropped silently.
 */
#include "grid/app_store_progress_item.h"

void AppStoreProgressItem::setSnapshot(const app_store_progress::Snapshot& snapshot) {
  if (snapshot == snapshot_) return;
  snapshot_ = snapshot;
  emit snapshotChanged();
}
