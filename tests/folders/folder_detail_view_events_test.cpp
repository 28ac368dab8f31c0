// What an open folder does with the notifications and changes it subscribes to, and that its
// subscriptions last exactly as long as it is in the window.

#include "folder_life_fixture.h"

#include "kit/application.h"
#include "layout/app_grid_page_store.h"

namespace folder_life_test {
namespace {

// A page is accepted when the variant holds an integer, int or long long. Text and doubles are not
// converted, even if they stand for a whole number. The edge switch reads its page from
// targetPage, the landing from page.
TEST_F(FolderLifeTest, PageNotificationsActOnlyOnAnIntUnderTheirKey) {
  struct Case {
    const char* name;
    QVariantMap userInfo;
    int expected;
  };
  const QList<Case> cases = {
      {"no user info", {}, 0},
      {"another key", {{"page", 2}}, 0},
      {"a string", {{"targetPage", QStringLiteral("2")}}, 0},
      {"a double", {{"targetPage", 2.0}}, 0},
      {"an int", {{"targetPage", 2}}, 2},
      {"a long long", {{"targetPage", qint64(1)}}, 1},
  };
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  show(ViewOptions().atOnce(), threePages());
  view->folderDragManager.setDragging(true);  // the edge switch belongs to a drag
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on page 0, so an expected 0 means the notification was ignored.
    view->setPageWithoutAnimation(0);
    backend.notificationCenter().post(GridNotification::folderDragEdgeSwitch, {}, c.userInfo);
    advance(0);
    EXPECT_EQ(view->currentPage, c.expected);
  }
  backend.notificationCenter().post(GridNotification::folderDragLanded, {}, {{"page", QStringLiteral("1")}});
  EXPECT_EQ(view->currentPage, 1);
  // The loop's last case left page 1 showing, so the landing visibly moves the view back to 0, and
  // the catalogue's page agrees with it.
  backend.notificationCenter().post(GridNotification::folderDragLanded, {}, {{"page", 0}});
  EXPECT_EQ(view->currentPage, 0);
  EXPECT_EQ(catalogue->currentFolderPage, 0);
}

// Both requests close the folder in normal mode and are ignored in compact mode. A rename in
// progress comes first: the tap that ends it leaves the folder open.
TEST_F(FolderLifeTest, CloseRequestsFollowThePresentationAndARenameInProgress) {
  struct Case {
    const char* name;
    QString notification;
    bool compact;
    bool renaming;
    bool closes;
  };
  const Case cases[] = {
      {"background tap", GridNotification::folderBackgroundTap, false, false, true},
      {"background tap while renaming a tile", GridNotification::folderBackgroundTap, false, true, false},
      {"background tap in compact mode", GridNotification::folderBackgroundTap, true, false, false},
      {"spring close", GridNotification::springCloseFolder, false, false, true},
      {"spring close in compact mode", GridNotification::springCloseFolder, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(ViewOptions().atOnce());
    settings->setCompactMode(c.compact);
    if (c.renaming) catalogue->renamingAppId = folder.apps.first().id;
    backend.notificationCenter().post(c.notification);
    EXPECT_EQ(view->isClosing, c.closes);
    EXPECT_FALSE(catalogue->renamingAppId) << "a rename ends";
    if (c.renaming) {
      backend.notificationCenter().post(c.notification);  // the next tap closes
      EXPECT_TRUE(view->isClosing);
    }
    // Leaving the window ends this view's subscriptions, so it does not react to the next case's
    // notification.
    view->removeFromSuperview();
    // Compact mode is switched on after showing, so it is reset here for the next case to be shown
    // in normal mode.
    settings->setCompactMode(false);
  }
}

TEST_F(FolderLifeTest, SubscriptionsLastWhileTheViewIsInTheWindow) {
  QStringList ended;
  // Both callbacks write to one list, so the check below covers their order as well: the lifted
  // tile ends before the geometry is reset.
  services.endFolderOverlayDrag = [&ended] { ended << QStringLiteral("lifted tile"); };
  services.resetDragOutGeometry = [&ended] { ended << QStringLiteral("drag-out geometry"); };
  build(ViewOptions().atOnce());
  backend.notificationCenter().post(GridNotification::springCloseFolder);
  EXPECT_FALSE(view->isClosing) << "not in a window yet";

  window->contentView()->addSubview(view);
  EXPECT_TRUE(view->isSubscribed());
  EXPECT_TRUE(view->isVisible);
  // The monitor passes events through unchanged. It is here for the view to remove when it leaves
  // the window.
  view->keyboardEventMonitor = kit::application().monitors().addLocal(kit::EventMask{}, [](const kit::Event& e) {
    return std::optional<kit::Event>(e);
  });
  view->selectedAppIndex = 1;
  // Counted with the view's monitor installed, so leaving the window must bring the count down by
  // one.
  const int monitors = kit::application().monitors().localCount();

  view->removeFromSuperview();
  EXPECT_FALSE(view->isSubscribed());
  EXPECT_FALSE(view->isVisible);
  EXPECT_FALSE(view->keyboardEventMonitor);
  EXPECT_EQ(kit::application().monitors().localCount(), monitors - 1);
  EXPECT_FALSE(view->selectedAppIndex);
  EXPECT_EQ(ended, (QStringList{"lifted tile", "drag-out geometry"}));
  // A subscribed view would close on the first of these and become visible on the second.
  backend.notificationCenter().post(GridNotification::springCloseFolder);
  backend.notificationCenter().post(GridNotification::windowShown);
  EXPECT_FALSE(view->isClosing);
  EXPECT_FALSE(view->isVisible);
}

TEST_F(FolderLifeTest, TheCataloguesChangesRefreshThePagesButTheViewsOwnOnlyOnce) {
  show(ViewOptions().atOnce(), 3);
  const auto addApp = [this] {
    Folder changed = catalogue->folders().first();
    AppInfo a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("New");
    a.path = QStringLiteral("/Applications/New.app");
    changed.apps << a;
    catalogue->setFolders({changed});
    return changed;
  };
  // The flag skips a single update and is then cleared: the catalogue has 4 applications after the
  // first change while the view keeps 3, and the second change brings it straight to 5.
  view->ignoreNextFoldersUpdate = true;
  Folder changed = addApp();
  EXPECT_EQ(view->cachedFolderApps.size(), 3) << "the view's own change is skipped";
  EXPECT_FALSE(view->ignoreNextFoldersUpdate);
  changed = addApp();
  EXPECT_EQ(view->cachedFolderApps.size(), 5);

  // The open folder's change refreshes only for this folder, with other applications.
  Folder other = changed;
  // The copy has the same applications but another identity, so a refresh for it would be the
  // wrong folder's.
  other.id = QUuid::createUuid();
  catalogue->setFolders({changed, other});
  // Dropping an entry by hand makes a refresh visible: the count stays 4 without one and returns
  // to 5 with one.
  view->cachedFolderApps.removeLast();
  for (const std::optional<Folder>& open : {std::optional<Folder>(), std::optional(other)}) {
    catalogue->setCurrentlyOpenFolder(open);
    EXPECT_EQ(view->cachedFolderApps.size(), 4);
  }
  catalogue->setCurrentlyOpenFolder(changed);
  EXPECT_EQ(view->cachedFolderApps.size(), 5);
}

TEST_F(FolderLifeTest, RowsTheBoxSettingsAndTheEndOfADragReachTheView) {
  settings->setNormalModeRows(4);
  show(ViewOptions().atOnce(), 60);  // 28 a page
  ASSERT_EQ(view->cachedPages.size(), 3);
  // A page removed by hand marks the cache: setting the rows to the value they already have must
  // not rebuild it to 3 pages.
  view->cachedPages.removeLast();
  settings->setNormalModeRows(4);  // the same value: no change
  EXPECT_EQ(view->cachedPages.size(), 2);
  // 60 applications now make pages of 35 and 25. Two pages are also what the shortened cache had,
  // so the first page's size is what proves the rebuild.
  settings->setNormalModeRows(5);  // 35 a page
  EXPECT_EQ(view->cachedPages.size(), 2);
  EXPECT_EQ(view->cachedPages.first().size(), 35);

  // The box moves down by the position's offset from where its layout put it.
  view->layoutSubtreeIfNeeded();
  settings->setNormalModeFolderBoxPositionPercent(90);
  ASSERT_GT(view->lastFolderBoxLayoutFrame.width(), 1);
  // The last layout frame stays as the base, and the box's frame is that base plus the offset,
  // with no further layout pass requested here.
  EXPECT_EQ(view->folderBoxFrame, view->lastFolderBoxLayoutFrame.translated(0, 20));

  // Only the end of a tile drag settles the page: a page gone is the last one.
  view->currentPage = 4;
  view->folderDragManager.setDragging(true);
  EXPECT_EQ(view->currentPage, 4);
  view->folderDragManager.setDragging(false);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_EQ(view->settledFolderPage, 1);
}

TEST_F(FolderLifeTest, TheWindowShowingAgainShowsTheFolderAtRest) {
  struct Case {
    const char* name;
    bool layered;
    FolderZoomTransition::Phase phase;
    bool showsZoomOpen;
  };
  const Case cases[] = {
      {"staged reveal pending", false, FolderZoomTransition::Phase::idle, false},
      {"layered, open", true, FolderZoomTransition::Phase::open, true},
      {"layered, still opening", true, FolderZoomTransition::Phase::opening, false},
  };
  setAppleSilicon(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zoom.calls.clear();
    ViewOptions o;
    show(c.layered ? o.layered().fromTile() : o.fromTile());
    // Begins a close so that the window showing has something to undo: the view must end up
    // visible and not closing.
    view->closeFolder();
    // Set after the close so that this is the phase in place when the window shows. The zoom is
    // told to show itself open just in the case whose phase is already open; the view's own state
    // is restored in all three.
    zoom.phaseValue = c.phase;
    view->selectedAppIndex = 0;
    backend.notificationCenter().post(GridNotification::resetAppButtonState);
    EXPECT_FALSE(view->selectedAppIndex);
    backend.notificationCenter().post(GridNotification::windowShown);
    EXPECT_EQ(zoom.calls.contains(QStringLiteral("showOpenWithoutAnimation")), c.showsZoomOpen);
    EXPECT_FALSE(view->isClosing);
    EXPECT_TRUE(view->isVisible);
    EXPECT_TRUE(view->renderFolderGridContent);
    EXPECT_EQ(view->intelGridRevealOpacity, 1.0);
    EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
    EXPECT_FALSE(view->deferHeavyFolderIconWork);
    // Grid animations stay suppressed while the content reappears, and are allowed again once the
    // clock is advanced, even by zero seconds.
    EXPECT_TRUE(view->suppressInitialGridAnimations);
    advance(0);
    EXPECT_FALSE(view->suppressInitialGridAnimations);
    view->removeFromSuperview();
  }
}

}  // namespace
}  // namespace folder_life_test
