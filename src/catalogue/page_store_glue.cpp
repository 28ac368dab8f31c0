// Where the catalogue hands over to the page layout store.

#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"

#include <QHash>

namespace {

// Built on first use. It owns none of the stores and has no lock, so its users must stay on one
// thread.
QHash<const AppManager*, CataloguePageStore*>& storesByCatalogue() {
  static QHash<const AppManager*, CataloguePageStore*> stores;
  return stores;
}

}  // namespace

CataloguePageStore::CataloguePageStore(const AppManager& catalogue) : catalogue_(&catalogue) {
  // A second store for the same catalogue replaces the first.
  storesByCatalogue().insert(catalogue_, this);
}

CataloguePageStore::~CataloguePageStore() {
  // A replaced store must not remove its successor's registration.
  if (storesByCatalogue().value(catalogue_) == this) storesByCatalogue().remove(catalogue_);
}

CataloguePageStore* CataloguePageStore::following(const AppManager& catalogue) {
  return storesByCatalogue().value(&catalogue, nullptr);
}

CataloguePageStore* AppManager::pageStore() { return CataloguePageStore::following(*this); }

void AppManager::applyPageStoreAfterRepaginate() {
  CataloguePageStore* store = pageStore();
  // A repagination that happens while the store applies its order must not start another round.
  if (!store || !store->isStarted() || store->isApplyingOrder()) return;
  store->syncAndApplyToAppManager();
}

void AppManager::startAndSyncPageStore() {
  CataloguePageStore* store = pageStore();
  if (!store) return;
  store->start();
  store->syncAndApplyToAppManager();
}
