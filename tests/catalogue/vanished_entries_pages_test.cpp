// The grid after applications went away between two runs: the saved tiles and the stored page
// layout still name them, and the next start lays out what is left.

#include "catalogue_fixture.h"
#include "layout/app_grid_page_store.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class VanishedEntriesPagesTest : public CatalogueFixture {
 protected:
  void writeEntry(const QString& path, const QString& name) {
    writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n");
  }

  // One run of the program: the catalogue loads, its page store syncs and saves.
  struct Run {
    std::unique_ptr<AppManager> catalogue;
    std::unique_ptr<AppGridPageStore> store;
  };
  Run run() {
    Run r;
    r.catalogue = makeCatalogue();
    r.store = std::make_unique<AppGridPageStore>(*r.catalogue, backend.standardUserDefaults());
    load(*r.catalogue);
    r.catalogue->saveApps();
    backend.virtualClock().runUntilIdle();
    return r;
  }

  static QStringList paths(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << a.path;
    return out;
  }
};

TEST_F(VanishedEntriesPagesTest, CopiesThatWentAwayLeaveNeitherTilesNorPages) {
  // Copies of the same entries in many folders (as folder links once made them) fill four pages;
  // then the copies go. Each survivor is the saved tile of its own path and stays where it stood;
  // the copies, which the loose matching of moved applications would hand to the survivors, leave
  // with the pages that held nothing else.
  const QString system = backend.paths().system("/usr/share") + "/applications";
  const QStringList names = {"Alpha", "Beta", "Gamma", "Delta"};
  QStringList kept;
  for (const QString& n : names) {
    kept << system + "/" + n.toLower() + ".desktop";
    writeEntry(kept.last(), n);
  }
  for (int i = 0; i < 30; ++i) {
    for (const QString& n : names) writeEntry(system + QString("/copy%1/").arg(i) + n.toLower() + ".desktop", n);
  }
  QHash<QString, QUuid> tileIds;
  QList<QStringList> keptPages;
  {
    const Run first = run();
    ASSERT_EQ(first.catalogue->apps().size(), 124);
    ASSERT_GT(first.store->mainLayout().pages.size(), 3);
    // The survivors keep their pages; a page without one goes.
    for (QStringList page : first.store->mainLayout().pages) {
      page.removeIf([&](const QString& key) { return !kept.contains(key); });
      if (!page.isEmpty()) keptPages << page;
    }
    for (const AppInfo& a : first.catalogue->apps()) tileIds.insert(a.path, a.id);
  }
  for (int i = 0; i < 30; ++i) QDir(system + QString("/copy%1").arg(i)).removeRecursively();

  const Run second = run();
  QStringList shown = paths(second.catalogue->apps());
  shown.sort();
  kept.sort();
  EXPECT_EQ(shown, kept);
  ASSERT_LT(keptPages.size(), 4);
  EXPECT_EQ(second.store->mainLayout().pages, keptPages);
  EXPECT_EQ(second.catalogue->pages().size(), keptPages.size());
  for (const AppInfo& a : second.catalogue->apps()) EXPECT_EQ(a.id, tileIds.value(a.path)) << a.path.toStdString();
}

TEST_F(VanishedEntriesPagesTest, AMovedApplicationKeepsItsPlaceOnce) {
  // Two saved tiles of an application that moved: the first takes the new path, the second goes.
  const QString system = backend.paths().system("/usr/share") + "/applications";
  writeEntry(system + "/a/mover.desktop", "Mover");
  writeEntry(system + "/b/mover.desktop", "Mover");
  writeEntry(system + "/zebra.desktop", "Zebra");
  QUuid firstMover;
  {
    const Run first = run();
    ASSERT_EQ(first.catalogue->apps().size(), 3);
    firstMover = first.catalogue->apps().first().id;
    ASSERT_EQ(first.catalogue->apps().first().path, system + "/a/mover.desktop");
  }
  QDir(system + "/a").removeRecursively();
  QDir(system + "/b").removeRecursively();
  writeEntry(system + "/mover.desktop", "Mover");

  const Run second = run();
  EXPECT_EQ(paths(second.catalogue->apps()), (QStringList{system + "/mover.desktop", system + "/zebra.desktop"}));
  EXPECT_EQ(second.catalogue->apps().first().id, firstMover);
}

}  // namespace
