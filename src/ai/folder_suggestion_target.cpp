/*
 * Passes each request on to the catalogue, the page layout store, the bundle lookup or the clock,
 * so that code applying folder suggestions can work through the interface alone. It keeps no
 * folders, apps or pages of its own. No method here calls another, so setting, sorting, saving and
 * resyncing are separate steps for the caller to order.
 */
#include "ai/folder_suggestion_target.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "layout/app_grid_page_store.h"

// Owns neither object, so both must outlive the adapter. The store is fixed here: one created
// later is not picked up.
AppManagerSuggestionTarget::AppManagerSuggestionTarget(AppManager& catalogue, AppGridPageStore* pageStore)
    : catalogue_(catalogue), pageStore_(pageStore) {}

QList<Folder> AppManagerSuggestionTarget::folders() const { return catalogue_.folders(); }
void AppManagerSuggestionTarget::setFolders(QList<Folder> folders) { catalogue_.setFolders(std::move(folders)); }
QList<AppInfo> AppManagerSuggestionTarget::apps() const { return catalogue_.apps(); }
void AppManagerSuggestionTarget::setApps(QList<AppInfo> apps) { catalogue_.setApps(std::move(apps)); }
void AppManagerSuggestionTarget::setPages(QList<QList<AppInfo>> pages) { catalogue_.setPages(std::move(pages)); }
int AppManagerSuggestionTarget::pageSize() const { return catalogue_.pageSize(); }
QSet<QString> AppManagerSuggestionTarget::loadHiddenApps() const { return catalogue_.loadHiddenApps(); }

QImage AppManagerSuggestionTarget::makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths) const {
  return catalogue_.makeFolderIcon(apps, hiddenPaths);
}

std::optional<QString> AppManagerSuggestionTarget::bundleIdentifierAt(const QString& path) const {
  // The leading `::` selects the free function; without it the member would call itself without
  // end.
  return ::bundleIdentifierAt(path);
}

QDateTime AppManagerSuggestionTarget::now() const { return kit::clock().now(); }
void AppManagerSuggestionTarget::sortFoldersQuietly() { catalogue_.sortFolders(false); }
void AppManagerSuggestionTarget::saveFolders() { catalogue_.saveFolders(); }
void AppManagerSuggestionTarget::saveApps() { catalogue_.saveApps(); }
void AppManagerSuggestionTarget::resyncPageStore() { catalogue_.resyncPageStore(); }
void AppManagerSuggestionTarget::clampCurrentPage() { catalogue_.clampCurrentPage(); }

void AppManagerSuggestionTarget::resetAllLayouts() {
  // Without a store this does nothing, and the caller is not told.
  if (pageStore_) pageStore_->resetAllLayouts();
}
