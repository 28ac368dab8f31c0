// The catalogue's page arithmetic and its hand-over to the page layout store.

#include "catalogue/app_manager.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"

int AppManager::pageSize() const { return settings_.compactMode() ? 21 : settings_.normalModeRows() * 7; }

void AppManager::resyncPageStore() {
  AppGridPageStore* store = AppGridPageStore::forCatalogue(*this);
  if (!store || !store->isStarted() || store->isApplyingOrder()) return;
  store->syncAndApplyToAppManager();
}

QList<AppInfo> AppManager::appsOnPage(int page) const {
  if (page < 0 || page >= pages_.size()) return {};
  return pages_[page];
}

void AppManager::rebuildPages() { setPages(chunked(apps_, pageSize())); }

// Each step writes on its own, so observers follow the same steps (1 -> 0 -> 2 when pages 0 and 1
// are empty).
void AppManager::clampCurrentPage() {
  const int count = static_cast<int>(pages_.size());
  if (count == 0) {
    pageState_.setCurrentPage(0);
    return;
  }
  if (pageState_.currentPage() >= count) pageState_.setCurrentPage(count - 1);
  if (pageState_.currentPage() < 0) pageState_.setCurrentPage(0);
  const auto isEmptyPage = [this](int page) { return pages_[page].isEmpty(); };
  if (isEmptyPage(pageState_.currentPage()) && pageState_.currentPage() > 0) {
    pageState_.setCurrentPage(pageState_.currentPage() - 1);
  }
  if (isEmptyPage(pageState_.currentPage())) {
    for (int page = count - 1; page >= 0; --page) {
      if (!isEmptyPage(page)) {
        pageState_.setCurrentPage(page);
        break;
      }
    }
  }
}
