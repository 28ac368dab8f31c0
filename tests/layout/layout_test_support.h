#pragma once
// Small helpers for the page layout tests: layouts written as text ("A B C | D E" is two pages),
// tiles made from paths, and a catalogue with its page store over the test backend.

#include "catalogue/app_manager.h"
#include "kit/test_backend.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Reaches the catalogue's first-load flag, which only its load sets.
class AppManagerTestAccess {
 public:
  static void completeInitialLoad(AppManager& catalogue) {
    catalogue.hasCompletedInitialAppLoad_ = true;
    emit catalogue.hasCompletedInitialAppLoadChanged();
  }
};

namespace layout_test {

// "A B | | C" is three pages, the middle one empty; "" is no pages at all.
inline QList<QStringList> pagesFromText(const QString& text) {
  QList<QStringList> pages;
  if (text.trimmed().isEmpty()) return pages;
  for (const QString& page : text.split(QLatin1Char('|'))) pages.append(page.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  return pages;
}

inline GridPageLayout layoutFromText(const QString& text, int capacity) { return {pagesFromText(text), capacity}; }

inline QString textOf(const QList<QStringList>& pages) {
  QStringList parts;
  for (const QStringList& page : pages) parts.append(page.join(QLatin1Char(' ')));
  return parts.join(QStringLiteral(" | "));
}

inline QString textOf(const GridPageLayout& layout) { return textOf(layout.pages); }

inline QStringList keysFromText(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A tile per path; paths beginning with "E" or "empty_icon_" make empty tiles.
inline AppInfo tile(const QString& path) {
  AppInfo t;
  t.id = QUuid::createUuid();
  t.name = path;
  t.path = path;
  t.category = QStringLiteral("Utilities");
  if (path.startsWith(QLatin1String("empty_icon_")) || path.startsWith(QLatin1Char('E'))) {
    t.isEmptyIcon = true;
    t.name.clear();
    t.category = QStringLiteral("Empty");
  }
  return t;
}

inline QList<AppInfo> tiles(const QString& paths) {
  QList<AppInfo> out;
  for (const QString& p : keysFromText(paths)) out.append(tile(p));
  return out;
}

inline QList<AppInfo> numberedTiles(int count, const QString& prefix = QStringLiteral("app")) {
  QList<AppInfo> out;
  for (int i = 0; i < count; ++i) out.append(tile(prefix + QString::number(i)));
  return out;
}

inline QStringList pathsOf(const QList<AppInfo>& list) {
  QStringList paths;
  for (const AppInfo& t : list) paths.append(t.path);
  return paths;
}

inline QList<int> pageSizes(const QList<QList<AppInfo>>& pages) {
  QList<int> sizes;
  for (const auto& page : pages) sizes.append(static_cast<int>(page.size()));
  return sizes;
}

inline QList<int> pageSizes(const GridPageLayout& layout) {
  QList<int> sizes;
  for (const auto& page : layout.pages) sizes.append(static_cast<int>(page.size()));
  return sizes;
}

// A catalogue without its initial load and a page store over it, both on the test backend's
// standard user defaults. `compact` and `rows` are the settings they read.
class CatalogueFixture : public ::testing::Test {
 protected:
  CatalogueFixture() {
    AppManager::Settings settings;
    settings.compactMode = [this] { return compact; };
    settings.normalModeRows = [this] { return rows; };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), settings, false);
    catalogue->hooks().undoBeginChange = [this] { ++undoSteps; };
    didChangeObserver = backend.notificationCenter().addObserver(
        AppGridPageStore::didChangeNotification, [this](const kit::Notification& n) {
          ++didChangePosts;
          EXPECT_EQ(n.object.value<QObject*>(), store.get());
        });
  }
  ~CatalogueFixture() override {
    backend.notificationCenter().removeObserver(didChangeObserver);
    store.reset();
    catalogue.reset();
  }

  // The page store, started over the catalogue as it stands, after the first load has finished.
  AppGridPageStore& startedStore() {
    makeStore();
    completeInitialLoad();
    store->start();
    backend.virtualClock().runUntilIdle();
    return *store;
  }
  AppGridPageStore& makeStore() {
    if (!store) store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    return *store;
  }
  void completeInitialLoad() { AppManagerTestAccess::completeInitialLoad(*catalogue); }

  QByteArray storedLayouts() {
    return backend.standardUserDefaults().data(AppGridPageStore::storageKey).value_or(QByteArray());
  }

  kit::TestBackend backend;
  bool compact = false;
  int rows = 5;
  int undoSteps = 0;
  int didChangePosts = 0;
  kit::ObserverToken didChangeObserver = 0;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
};

}  // namespace layout_test
