#pragma once
// What the catalogue asks of the page layout store that follows it. The store sits above the
// catalogue (it reads and rewrites the catalogue's tiles), so it registers itself here under the
// catalogue it follows, and the catalogue reaches it through this interface alone.

#include <QString>
#include <QUuid>
#include <optional>

class AppManager;

class CataloguePageStore {
 public:
  CataloguePageStore(const CataloguePageStore&) = delete;
  CataloguePageStore& operator=(const CataloguePageStore&) = delete;

  // The store that follows `catalogue`, or null when none was made for it. Main thread.
  static CataloguePageStore* following(const AppManager& catalogue);

  // Holds its subscriptions: started once, by the catalogue's first finished load.
  virtual bool isStarted() const = 0;
  // Set only while the store itself writes the catalogue, so those writes start no sync.
  virtual bool isApplyingOrder() const = 0;
  virtual void start() = 0;
  virtual void syncFromAppManager() = 0;
  // A sync whose pages are then put back into the catalogue in any case, setting them once.
  virtual void syncAndApplyToAppManager() = 0;
  virtual void applyLayoutToAppManager(bool force) = 0;
  virtual void resetAllLayouts() = 0;
  virtual void resetFolderLayout(const QUuid& folderId) = 0;
  // Index in the catalogue's tiles of the first tile of main page `page`, or their count.
  virtual int firstAppIndex(int page) = 0;
  virtual std::optional<int> firstFolderAppIndex(int page, const QUuid& folderId) = 0;
  // Where a tile about to enter the main grid goes, honoured once by the next main-layout sync:
  // the first slot of `page`, or the first slot with room.
  virtual void placeAtStartOfPage(const QString& key, int page) = 0;
  virtual void placeInFirstOpenSlot(const QString& key) = 0;

 protected:
  // Registered under `catalogue` for the store's lifetime. Only the address is kept, so the
  // catalogue may end first.
  explicit CataloguePageStore(const AppManager& catalogue);
  virtual ~CataloguePageStore();

 private:
  const AppManager* catalogue_;
};
