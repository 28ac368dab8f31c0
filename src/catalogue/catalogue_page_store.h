#pragma once
// The page layout store that follows a catalogue: the one made for it, or, for the shared
// catalogue, the shared store. Null for a catalogue that no store follows.

#include "catalogue/app_manager.h"
#include "layout/app_grid_page_store.h"

inline AppGridPageStore* pageStoreOf(const AppManager& catalogue) {
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue)) return store;
  if (&catalogue == AppManager::sharedIfCreated()) return &AppGridPageStore::shared();
  return nullptr;
}
