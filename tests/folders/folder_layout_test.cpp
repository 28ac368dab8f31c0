/*
 * Pins the numbers behind an open folder's box: its height per row count, the cutting of ids into
 * pages, the rows a page shows, and the frames handed to the drag code. The first two tests call
 * free functions on plain values. The others open a folder from the catalogue, change settings,
 * service callbacks or the view's own fields, and read the result back from the view or from a
 * capturing callback. Page-related state lives both in the view and in the catalogue, so the
 * paging tests check the two together.
 */
#include "folders/folder_layout.h"
#include "folders/folder_view_fixture.h"

namespace {

using namespace folder_view_test;

TEST(FolderBoxHeightTest, HeightsPerRowCount) {
  struct Case {
    // Row counts 0 and 8 lie outside the table and get the fallback height: 695 at the normal
    // size, 765 at the launcher size.
    int rows;
    bool launcherSize;
    int normalModeRows;
    // Added to the height only when rows equals normalModeRows: 5 rows give 695 + 20 = 715, while
    // 4 rows stay at 570. The sum is floored, so 210 - 400 gives 0.
    double delta;
    bool compact;
    double height;
  };
  for (const Case& c : {
           Case{1, false, 5, 0, false, 210}, Case{4, false, 5, 0, false, 570}, Case{7, false, 5, 0, false, 880},
           Case{2, true, 5, 0, false, 352}, Case{7, true, 5, 0, false, 960},
           Case{0, false, 5, 0, false, 695}, Case{0, true, 5, 0, false, 765}, Case{8, false, 5, 0, false, 695},
           Case{5, false, 5, 20, false, 715},  // the delta applies to the configured rows only
           Case{4, false, 5, 20, false, 570},
           Case{1, false, 1, -400, false, 0},  // never negative
           Case{2, true, 5, 0, true, 695},     // compact: one height
       }) {
    const FolderBoxHeightSettings s{c.compact, c.launcherSize, c.normalModeRows, c.delta};
    EXPECT_DOUBLE_EQ(folderBoxHeight(c.rows, s), c.height) << c.rows << " rows";
  }
}

// The ids are dealt out in order, each page taking as many as its old size allows. Five ids over
// 3, 3, 3 give 3, 2, 0, so a page may end up empty but is kept. Ids beyond the total are dropped:
// ten over 3, 3 leave the last four out, and with no pages the result is empty.
TEST(RegroupIdsLikePagesTest, CutsIdsToThePageSizes) {
  struct Case {
    int ids;
    QList<int> sizes;
    QList<int> expected;
  };
  for (const Case& c : {Case{5, {3, 3, 3}, {3, 2, 0}}, Case{9, {3, 3, 3}, {3, 3, 3}}, Case{10, {3, 3}, {3, 3}},
                        Case{0, {2, 1}, {0, 0}}, Case{3, {}, {}}}) {
    QStringList ids;
    for (int i = 0; i < c.ids; ++i) ids << QString::number(i);
    QList<QStringList> pages;
    // The old pages hold filler text, so ids found in the result can have come only from the new
    // list.
    for (int size : c.sizes) pages << QStringList(size, QStringLiteral("x"));
    const QList<QStringList> out = regroupIdsLikePages(ids, pages);
    QList<int> sizes;
    for (const QStringList& page : out) sizes << static_cast<int>(page.size());
    EXPECT_EQ(sizes, c.expected) << c.ids;
    // Sizes alone would not show a wrong order; the second page must go on at id 3, where the
    // first one stopped.
    if (c.ids == 5) {
      EXPECT_EQ(out[1], (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    }
  }
}

// Rows are the apps divided by seven columns, rounded up, with at least one: 9 apps give 2 rows,
// 15 give 3. Once there is a second page the configured count is used instead, so 36 apps at 5
// rows (35 + 1) give 5, while at 6 rows they fit one page of 42 and give 6.
TEST_F(FolderViewTest, RowCountFollowsThePages) {
  struct Case {
    int apps;
    int normalModeRows;
    int rows;
  };
  for (const Case& c : {Case{0, 5, 1}, Case{7, 5, 1}, Case{9, 5, 2}, Case{35, 5, 5}, Case{36, 5, 5},  // two pages
                        Case{36, 6, 6}, Case{15, 9, 3}}) {
    settings->setNormalModeRows(c.normalModeRows);
    FolderDetailView& v = open(addFolder(apps(c.apps)));
    EXPECT_EQ(v.pageRowCount(false), c.rows) << c.apps << " apps";
    EXPECT_EQ(v.pageRowCount(true), c.rows) << c.apps << " apps, no drag";
  }
  // A single page of 49 or more is capped at seven rows.
  settings->setNormalModeRows(7);
  FolderDetailView& v = open(addFolder(apps(49)));
  // The cap matters only for a single page, so the test first makes sure that 49 apps did not
  // spill onto a second one.
  ASSERT_EQ(v.cachedPages.size(), 1);
  EXPECT_EQ(v.pageRowCount(false), 7);
  // The open view answers with the compact row count at once, without being opened again.
  settings->setCompactMode(true);
  EXPECT_EQ(v.pageRowCount(false), 3);
}

// The argument of pageRowCount says whether the dragged app counts. Seven apps fill one row; the
// preview's 8 need a second, ceil(8 / 7) = 2, and the box grows from 210 to 325.
TEST_F(FolderViewTest, ASpringDragOverThisFolderAddsItsRowsAndRoomAboveTheBox) {
  settings->setNormalModeRows(5);
  settings->setLaunchpadStyleFolderSize(false);
  const Folder f = addFolder(apps(7));
  FolderDetailView& v = open(f);
  std::optional<FolderDragPreviewInfo> preview = FolderDragPreviewInfo{f.id, false, 8};
  // The callback captures the optional by reference, so the later edits to preview reach the view
  // without installing it again.
  services.springFolderDragPreview = [&] { return preview; };
  EXPECT_EQ(v.pageRowCount(false), 1);
  EXPECT_EQ(v.pageRowCount(true), 2);

  EXPECT_EQ(v.boxTopInset(), 0);  // no overlay laid out yet
  v.overlayBounds = QRectF(0, 0, 1440, 900);
  // The inset is the height the extra row adds, as long as the overlay has room for it.
  EXPECT_DOUBLE_EQ(v.boxTopInset(), 115);  // 325 - 210
  v.overlayBounds = QRectF(0, 0, 1440, 400);
  EXPECT_DOUBLE_EQ(v.boxTopInset(), 43);  // room: 400 - 325 - 32
  v.overlayBounds = QRectF(0, 0, 1440, 300);
  // The room would be 300 - 325 - 32 = -57, and the inset stops at 0.
  EXPECT_DOUBLE_EQ(v.boxTopInset(), 0);

  // For a folder of several pages the drag yields the full configured row count, not one worked
  // out from the 8 apps.
  preview->shownIsMultiPage = true;
  EXPECT_EQ(v.pageRowCount(true), 5);
  preview->folderId = QUuid::createUuid();  // over another folder
  EXPECT_EQ(v.pageRowCount(true), 1);
  preview.reset();
  EXPECT_EQ(v.pageRowCount(true), 1);
}

TEST_F(FolderViewTest, RefreshKeepsTheCurrentPageValid) {
  QList<AppInfo> all = apps(80);  // 35 + 35 + 10
  const Folder f = addFolder(all);
  FolderDetailView& v = open(f);
  ASSERT_EQ(v.cachedPages.size(), 3);
  // Changes only the catalogue; the view keeps its old cachedPages until refreshPages is called.
  const auto setFolderApps = [&](const QList<AppInfo>& folderApps) {
    QList<Folder> folders = catalogue->folders();
    folders[0].apps = folderApps;
    catalogue->setFolders(folders);
  };

  v.currentPage = v.settledFolderPage = 2;
  // 40 apps make pages of 35 and 5, so index 2 no longer exists and falls back to the last page,
  // 1, in the view and in the catalogue alike.
  setFolderApps(all.mid(0, 40));
  v.refreshPages();
  EXPECT_EQ(v.cachedPages.size(), 2);
  EXPECT_EQ(v.currentPage, 1);
  EXPECT_EQ(v.settledFolderPage, 1);
  EXPECT_EQ(catalogue->currentFolderPage, 1);

  // While a tile is dragged the page stays where it is until the drag settles.
  setFolderApps(all.mid(0, 20));
  v.folderDragManager.setDragging(true);
  v.refreshPages();
  EXPECT_EQ(v.cachedPages.size(), 1);
  // With one page left, index 1 is out of range for as long as the drag lasts. Code that indexes
  // cachedPages by currentPage has to allow for that.
  EXPECT_EQ(v.currentPage, 1);
  v.folderDragManager.setDragging(false);
  v.settlePageAfterDrag();
  EXPECT_EQ(v.currentPage, 0);
  EXPECT_EQ(v.settledFolderPage, 0);
  EXPECT_EQ(catalogue->currentFolderPage, 0);

  // A deleted folder shows page 0, empty.
  v.currentPage = 3;
  catalogue->setFolders({});
  v.refreshPages();
  EXPECT_TRUE(v.cachedPages.isEmpty());
  EXPECT_EQ(v.currentPage, 0);
}

TEST_F(FolderViewTest, RefreshLeavesUnchangedPagesAlone) {
  FolderDetailView& v = open(addFolder(apps(10)));
  const QList<QList<AppInfo>> before = v.cachedPages;
  // The copy in before shares its storage with cachedPages. Both an assignment of an equal list
  // and a write in place, which would detach, would therefore change this pointer.
  const auto* data = v.cachedPages.constData();
  v.refreshPages();
  EXPECT_EQ(v.cachedPages, before);
  EXPECT_EQ(v.cachedPages.constData(), data);  // not replaced by an equal copy
}

// 80 apps make pages 0 to 2, so 9 is clamped to 2 and -3 to 0. currentPage, settledFolderPage and
// the catalogue's copy must agree after the call.
TEST_F(FolderViewTest, SettingAPageAtOnceClampsAndMirrorsIt) {
  FolderDetailView& v = open(addFolder(apps(80)));
  struct Case {
    int asked;
    int page;
  };
  for (const Case& c : {Case{2, 2}, Case{9, 2}, Case{-3, 0}, Case{1, 1}}) {
    v.setPageWithoutAnimation(c.asked);
    EXPECT_EQ(v.currentPage, c.page) << c.asked;
    EXPECT_EQ(v.settledFolderPage, c.page) << c.asked;
    EXPECT_EQ(catalogue->currentFolderPage, c.page) << c.asked;
  }
}

TEST_F(FolderViewTest, OnlyThePageHostingTheDragPublishesItsFrame) {
  FolderDetailView& v = open(addFolder(apps(80)));
  std::vector<FolderDragOutHost> published;
  services.publishDragOutHost = [&](const FolderDragOutHost& h) { published.push_back(h); };
  FolderLayoutInfo layout;
  layout.cellWidth = 100;
  layout.columnSpacing = 10;
  layout.spacing = 8;
  layout.rowHeight = 120;
  v.currentPage = 1;
  v.contentEffects.setLaunchSlideYOffset(30);

  v.publishOverlayHost(0, QRectF(0, 0, 800, 600), layout);  // not the current page
  EXPECT_TRUE(published.empty());
  // A page that is not the host must not leave its layout behind either, since the lifted icon is
  // placed from latestFolderLayout.
  EXPECT_FALSE(v.latestFolderLayout);

  v.publishOverlayHost(1, QRectF(10, 20, 800, 600), layout);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].overlayHostGlobal, QRectF(10, 50, 800, 600));  // moved by the launch slide
  // A stride is a cell plus its gap: 100 + 10 across, 120 + 8 down.
  EXPECT_EQ(published[0].columnStride, 110);
  EXPECT_EQ(published[0].rowStride, 128);
  EXPECT_EQ(v.latestFolderLayout, layout);

  // A lifted tile makes its own page the host.
  services.folderDragOverlayPage = [] { return std::optional<int>(0); };
  // Page 1 is still the current page, but the overlay page takes precedence, so this call
  // publishes nothing.
  v.publishOverlayHost(1, QRectF(10, 20, 800, 600), layout);
  EXPECT_EQ(published.size(), 1u);
  v.publishOverlayHost(0, QRectF(10, 20, 800, 600), layout);
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[1].overlayHostGlobal, QRectF(10, 20, 800, 600));  // no slide off the current page
}

TEST_F(FolderViewTest, KeepZoneIsTheBoxNarrowedAndMovedByTheBoxOffset) {
  settings->setLaunchpadStyleFolderSize(false);
  FolderDetailView& v = open(addFolder(apps(3)));
  std::optional<QRectF> zone;
  services.publishKeepZone = [&](const QRectF& r) { zone = r; };
  settings->setNormalModeFolderBoxPositionPercent(90);  // 20 points down
  v.publishKeepZone(QRectF(100, 100, 1400, 600));
  EXPECT_EQ(v.lastFolderKeepZoneLayout, QRectF(100, 100, 1400, 600));
  // The zone is limited to 1195 wide around the box's centre, x = 100 + 700 = 800, while the
  // recorded layout above stays as it was reported.
  EXPECT_EQ(zone, QRectF(800 - 597.5, 120, 1195, 600));
  v.publishKeepZone(QRectF(100, 100, 1000, 600));
  // A box of 1000 is under the limit, so it keeps its width and only moves down.
  EXPECT_EQ(zone, QRectF(100, 120, 1000, 600));
  settings->setNormalModeFolderColumnsDistancePercent(150);  // no width limit
  v.publishKeepZone(QRectF(100, 100, 1400, 600));
  EXPECT_EQ(zone, QRectF(100, 120, 1400, 600));
}

TEST_F(FolderViewTest, LiftedIconPlacementNeedsALaidOutPage) {
  settings->setLaunchpadStyleFolderSize(false);
  FolderDetailView& v = open(addFolder(apps(9)));  // two rows
  EXPECT_FALSE(v.dragOverlayPlacement());
  FolderLayoutInfo layout;
  layout.cellWidth = 100;
  layout.columnSpacing = 10;
  layout.spacing = 8;
  layout.rowHeight = 120;
  v.latestFolderLayout = layout;
  // A viewport one point high counts as not laid out, even though a layout is already present.
  v.folderViewportSize = QSizeF(800, 1);
  EXPECT_FALSE(v.dragOverlayPlacement());
  v.folderViewportSize = QSizeF(800, 400);
  const auto p = v.dragOverlayPlacement();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->columns, 7);
  EXPECT_EQ(p->columnStride, 110);
  EXPECT_EQ(p->rowStride, 128);
  EXPECT_EQ(p->topInset, (400 - 248) / 2.0);  // grid of 8 + 2 x 120
  EXPECT_EQ(p->sideInset, 45);
  settings->setLaunchpadStyleFolderSize(true);
  // The launcher size lifts the grid by 5 and uses side insets of 25 instead of 45.
  EXPECT_EQ(v.dragOverlayPlacement()->topInset, (400 - 248) / 2.0 - 5);
  EXPECT_EQ(v.dragOverlayPlacement()->sideInset, 25);
}

}  // namespace
