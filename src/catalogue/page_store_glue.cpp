// Where the catalogue hands over to the page layout store.

#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"

AppGridPageStore* AppManager::pageStore() { return pageStoreOf(*this); }

void AppManager::applyPageStoreAfterRepaginate() {
  AppGridPageStore* store = pageStoreOf(*this);
  if (!store || !store->isStarted() || store->isApplyingOrder()) return;
  store->syncFromAppManager();
  store->applyLayoutToAppManager(true);
}

void AppManager::startAndSyncPageStore() {
  AppGridPageStore* store = pageStoreOf(*this);
  if (!store) return;
  if (!store->hooks().syncEmptyIconsCount) store->hooks().syncEmptyIconsCount = [this] { syncEmptyIconsCount(); };
  store->start();
  store->syncFromAppManager();
  store->applyLayoutToAppManager(true);
}
