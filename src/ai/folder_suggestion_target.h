#pragma once
// What applying AI folder suggestions needs of the catalogue: its folders, tiles and pages,
// their persistence, folder icons, the hidden set, and the page layout store's reset. The
// catalogue adapter below is the one the program uses; tests may use it over a fresh catalogue.

#include "catalogue/app_info.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class AppGridPageStore;
class AppManager;

class FolderSuggestionTarget {
 public:
  virtual ~FolderSuggestionTarget() = default;

  virtual QList<Folder> folders() const = 0;
  virtual void setFolders(QList<Folder> folders) = 0;
  virtual QList<AppInfo> apps() const = 0;
  virtual void setApps(QList<AppInfo> apps) = 0;
  virtual void setPages(QList<QList<AppInfo>> pages) = 0;
  virtual int pageSize() const = 0;

  virtual QSet<QString> loadHiddenApps() const = 0;
  virtual QImage makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths) const = 0;
  // The identifier of the application bundle at a path; nothing when unreadable.
  virtual std::optional<QString> bundleIdentifierAt(const QString& path) const = 0;
  virtual QDateTime now() const = 0;

  // Orders the folders by the user's folder sort option, without posting.
  virtual void sortFoldersQuietly() = 0;
  virtual void saveFolders() = 0;
  virtual void saveApps() = 0;
  virtual void resyncPageStore() = 0;
  virtual void clampCurrentPage() = 0;
  // Drops every stored page layout and rebuilds them from the catalogue.
  virtual void resetAllLayouts() = 0;
};

// The catalogue and its page layout store (which may be absent, e.g. before the grid exists).
class AppManagerSuggestionTarget final : public FolderSuggestionTarget {
 public:
  AppManagerSuggestionTarget(AppManager& catalogue, AppGridPageStore* pageStore);

  QList<Folder> folders() const override;
  void setFolders(QList<Folder> folders) override;
  QList<AppInfo> apps() const override;
  void setApps(QList<AppInfo> apps) override;
  void setPages(QList<QList<AppInfo>> pages) override;
  int pageSize() const override;
  QSet<QString> loadHiddenApps() const override;
  QImage makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths) const override;
  std::optional<QString> bundleIdentifierAt(const QString& path) const override;
  QDateTime now() const override;
  void sortFoldersQuietly() override;
  void saveFolders() override;
  void saveApps() override;
  void resyncPageStore() override;
  void clampCurrentPage() override;
  void resetAllLayouts() override;

 private:
  AppManager& catalogue_;
  AppGridPageStore* pageStore_;
};
