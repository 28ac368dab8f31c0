// Where the catalogue hands over to the page layout store.

#include "catalogue/app_manager.h"
#include "layout/app_grid_page_store.h"

namespace {

// The store of this catalogue; the shared catalogue's store is created on first use.
AppGridPageStore* storeOf(AppManager& catalogue) {
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue)) return store;
  if (&catalogue == AppManager::sharedIfCreated()) return &AppGridPageStore::shared();
  return nullptr;
}

}  // namespace

AppGridPageStore* AppManager::pageStore() { return storeOf(*this); }

void AppManager::applyPageStoreAfterRepaginate() {
  AppGridPageStore* store = storeOf(*this);
  if (!store || !store->isStarted() || store->isApplyingOrder()) return;
  store->syncFromAppManager();
  store->applyLayoutToAppManager(true);
}

void AppManager::startAndSyncPageStore() {
  AppGridPageStore* store = storeOf(*this);
  if (!store) return;
  if (!store->hooks().syncEmptyIconsCount) store->hooks().syncEmptyIconsCount = [this] { syncEmptyIconsCount(); };
  store->start();
  store->syncFromAppManager();
  store->applyLayoutToAppManager(true);
}
