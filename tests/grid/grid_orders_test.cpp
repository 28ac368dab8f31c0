// Flat indices, the name order of applications, the search order of folders and tile keys.

#include "grid/grid_orders.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

AppInfo app(const QString& name, std::optional<QString> custom = std::nullopt, const QString& path = {}) {
  AppInfo a;
  // A fresh id for each call lets a test tell two applications with equal names apart.
  a.id = QUuid::createUuid();
  a.name = name;
  a.customName = std::move(custom);
  // Without a path one is built from the name, so "Mail" gets "/Applications/Mail.app".
  a.path = path.isEmpty() ? QStringLiteral("/Applications/") + name + QStringLiteral(".app") : path;
  return a;
}

Folder folder(const QString& name) {
  Folder f;
  f.id = QUuid::createUuid();
  f.name = name;
  return f;
}

QList<QList<AppInfo>> pages(const QList<int>& sizes) {
  QList<QList<AppInfo>> out;
  // One application is copied s times, so the tiles of a page share an id. That is enough here, as
  // the index tests use only the page sizes.
  for (int s : sizes) out << QList<AppInfo>(s, app(QStringLiteral("x")));
  return out;
}

QStringList names(const QList<AppInfo>& apps) {
  QStringList out;
  // Collects the shown name, custom name included, since that is what the sort goes by.
  for (const AppInfo& a : apps) out << a.displayName();
  return out;
}

QStringList names(const QList<Folder>& folders) {
  QStringList out;
  for (const Folder& f : folders) out << f.name;
  return out;
}

}  // namespace

TEST(GridOrders, FlatIndexAndPagePosition) {
  const auto p = pages({21, 21, 5});
  // The pages before page 2 hold 21 + 21 tiles, and 3 more make 45.
  EXPECT_EQ(GridOrders::flatAppIndex(2, 3, p), 45);
  EXPECT_EQ(GridOrders::flatAppIndex(0, 4, p), 4);
  // A negative page has no pages before it and adds nothing. A page past the end counts all 47
  // tiles, so page 7 with index 2 gives 49.
  EXPECT_EQ(GridOrders::flatAppIndex(-1, 4, p), 4);
  EXPECT_EQ(GridOrders::flatAppIndex(7, 2, p), 49);

  const auto two = pages({21, 21});
  EXPECT_EQ(GridOrders::pagePosition(21, two), std::make_pair(1, 0));
  // Two pages of 21 end at index 41, so 42 is the first without a position.
  EXPECT_FALSE(GridOrders::pagePosition(42, two));
  EXPECT_FALSE(GridOrders::pagePosition(-1, two));
  // Index 3 less the 2 tiles of the first page leaves 1. The empty page takes none of it, so the
  // result is page 2, index 1.
  EXPECT_EQ(GridOrders::pagePosition(3, pages({2, 0, 4})), std::make_pair(2, 1));
}

TEST(GridOrders, NamesSortByTheirNumbersIgnoringCaseAndStably) {
  // Compared as plain text, "App 10" would come before "App 9", and the lower-case "app 2" after
  // both.
  QList<AppInfo> apps{app(QStringLiteral("App 10")), app(QStringLiteral("App 9")), app(QStringLiteral("app 2"))};
  GridOrders::sortAppsByDisplayName(apps);
  EXPECT_EQ(names(apps), (QStringList{QStringLiteral("app 2"), QStringLiteral("App 9"), QStringLiteral("App 10")}));

  // "Mail" sorts last under its custom name "Zed", while the empty custom name of "Notes" falls
  // back to the real one.
  QList<AppInfo> custom{app(QStringLiteral("Mail"), QStringLiteral("Zed")), app(QStringLiteral("Notes"), QString()),
                        app(QStringLiteral("Books"))};
  GridOrders::sortAppsByDisplayName(custom);
  EXPECT_EQ(names(custom), (QStringList{QStringLiteral("Books"), QStringLiteral("Notes"), QStringLiteral("Zed")}));

  // The names differ only in case and so compare equal. Only the ids can show that the sort kept
  // their order.
  const AppInfo first = app(QStringLiteral("Same"));
  const AppInfo second = app(QStringLiteral("same"));
  QList<AppInfo> equal{first, second};
  GridOrders::sortAppsByDisplayName(equal);
  EXPECT_EQ(equal[0].id, first.id);
  EXPECT_EQ(equal[1].id, second.id);
}

TEST(GridOrders, FolderSearchOrder) {
  struct Case {
    QStringList folders;
    QString query;
    QStringList expected;
  };
  // An exact match comes first, then names that start with the query, then names that hold it
  // further on: "Work" finds "work", "Workshop", "Homework". Case is ignored, and names without
  // the query drop out.
  const Case cases[] = {
      {{"Music", "Games & Music", "mus"}, "mus", {"mus", "Music", "Games & Music"}},
      {{"musicals", "music2", "Music"}, "mus", {"Music", "music2", "musicals"}},
      {{"Homework", "Workshop", "work"}, "Work", {"work", "Workshop", "Homework"}},
      {{"Graph", "Photos", "Games"}, "ph", {"Photos", "Graph"}},
      {{"Games"}, "zz", {}},
      {{"B", "A"}, "", {"B", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    QList<Folder> folders;
    for (const QString& n : c.folders) folders << folder(n);
    // Comparing whole lists checks both which folders remain and their order.
    EXPECT_EQ(names(GridOrders::filteredFolders(folders, c.query)), c.expected);
  }
}

TEST(GridOrders, TileKeysFindThePathOrItsFirstNumberedOccurrence) {
  // B has only numbered keys, so the first of them is taken. C has its plain path as well, which
  // wins over "#2". The key for D merely begins with its path, and without a "#" after it that is
  // no match.
  const QStringList keys{QStringLiteral("/A.app"), QStringLiteral("/B.app#2"), QStringLiteral("/B.app#3"),
                         QStringLiteral("/C.app"), QStringLiteral("/C.app#2"), QStringLiteral("/D.app.old")};
  EXPECT_EQ(GridOrders::tileKey(app(QStringLiteral("A"), {}, QStringLiteral("/A.app")), keys), QStringLiteral("/A.app"));
  EXPECT_EQ(GridOrders::tileKey(app(QStringLiteral("B"), {}, QStringLiteral("/B.app")), keys), QStringLiteral("/B.app#2"));
  EXPECT_EQ(GridOrders::tileKey(app(QStringLiteral("C"), {}, QStringLiteral("/C.app")), keys), QStringLiteral("/C.app"));
  EXPECT_FALSE(GridOrders::tileKey(app(QStringLiteral("D"), {}, QStringLiteral("/D.app")), keys));
}

TEST(GridOrders, ContentAppsLeaveOutEmptyTilesAndSortForListAZ) {
  AppInfo empty = app(QString(), std::nullopt, QStringLiteral("empty_icon_X"));
  empty.isEmptyIcon = true;
  const AppInfo folderTile = app(QStringLiteral("Work"), std::nullopt, QStringLiteral("folder_X"));
  // The empty tile stands both in the middle and at the end, so gaps in either place must close
  // up.
  const QList<AppInfo> tiles{app(QStringLiteral("b 10")), empty, folderTile, app(QStringLiteral("B 9")), empty};
  EXPECT_EQ(names(GridOrders::contentAppsFrom(tiles, LauncherContentLayout::grid)),
            (QStringList{QStringLiteral("b 10"), QStringLiteral("Work"), QStringLiteral("B 9")}));
  // The plain list keeps the order of the tiles, just as the grid does.
  EXPECT_EQ(names(GridOrders::contentAppsFrom(tiles, LauncherContentLayout::list)),
            (QStringList{QStringLiteral("b 10"), QStringLiteral("Work"), QStringLiteral("B 9")}));
  // Only this layout sorts, by the same rules as the name order: 9 comes before 10 whatever the
  // case, and the folder tile takes its place among the applications.
  EXPECT_EQ(names(GridOrders::contentAppsFrom(tiles, LauncherContentLayout::listAZ)),
            (QStringList{QStringLiteral("B 9"), QStringLiteral("b 10"), QStringLiteral("Work")}));
}
