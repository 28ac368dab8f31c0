// The open folder's box over the grid: its place and frames, clicks inside and outside, the
// zoom's animations, the background, the dots, which pages the strip builds, the page strip's
// gestures and notifications, and the frame reports for a drag out.

#include "folders/folder_box_view.h"
#include "folders/folder_title.h"
#include "folders/folder_view_fixture.h"

#include "grid/grid_notifications.h"
#include "grid/main_grid_paging.h"
#include "grid/page_dots.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "window/real_liquid_glass_effect_view.h"

namespace {

using namespace folder_view_test;

// A test opens a folder, hands the view to present() and then reads frames and subviews. After
// changing a setting or a field of the view it calls rerender() before looking again, as the box
// is brought up to date by an update and a display pass.
class FolderBoxViewTest : public FolderViewTest {
 protected:
  // The standard folder size: 1280 wide, narrowed to 1195, pages inset by 45.
  FolderBoxViewTest() { settings->setLaunchpadStyleFolderSize(false); }
  // The presentation goes before the folder and the pager its page dots observe; the backend keeps
  // the window.
  ~FolderBoxViewTest() override { window->setContentView(nullptr); }
  // The folder's box presentation over a 1440 x 900 window, as the body installs it.
  std::shared_ptr<FolderBoxPresentation> present(FolderDetailView& v) {
    // The cast is unchecked, so these tests depend on makeBoxPresentation() returning a
    // FolderBoxPresentation.
    presentation = std::static_pointer_cast<FolderBoxPresentation>(v.makeBoxPresentation());
    presentation->setFrame(QRectF(0, 0, 1440, 900));
    window->contentView()->addSubview(presentation);
    window->makeKeyAndOrderFront();
    // Callers read frames and hit-test as soon as this returns, so the first update and layout
    // happen here.
    rerender();
    return presentation;
  }
  // The update comes first, so that the display pass after it works with the new settings and view
  // state.
  void rerender() {
    presentation->update();
    window->displayIfNeeded();
  }
  kit::View* hitAt(QPointF p) { return window->contentView()->hitTest(p); }

  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 1440, 900));
  // Declared after the window and so destroyed before it. The destructor body has by then dropped
  // the window's content view, which would otherwise keep the presentation alive beyond this
  // member.
  std::shared_ptr<FolderBoxPresentation> presentation;
};

TEST_F(FolderBoxViewTest, TheBoxStandsCentredAndRecordsItsFrameWithThePositionOffset) {
  settings->setNormalModeFolderBoxPositionPercent(90);  // 20 points down
  FolderDetailView& v = open(addFolder(apps(20)));       // one page of three rows
  present(v);
  // Rows hold seven tiles, so 20 apps need three rows; the box's height follows from the row
  // count.
  const double h = v.boxHeight(3);
  const QRectF expected((1440 - 1280) / 2.0, (900 - h) / 2, 1280, h);
  EXPECT_EQ(presentation->boxLayoutFrame(), expected);
  EXPECT_EQ(v.lastFolderBoxLayoutFrame, expected);
  // Two frames are kept apart: the layout frame stays centred, while folderBoxFrame and the view
  // itself carry the 20 points of the position setting.
  EXPECT_EQ(v.folderBoxFrame, expected.translated(0, 20));
  EXPECT_EQ(presentation->box()->frame(), expected.translated(0, 20));
  EXPECT_EQ(v.overlayBounds, QRectF(0, 0, 1440, 900));
  EXPECT_EQ(v.folderViewportSize, QSizeF(1280, h));
  ASSERT_TRUE(v.latestFolderLayout);
  // The pager steps by the full 1280, not by the narrowed 1195; pages would otherwise drift from
  // the strip's page places.
  EXPECT_EQ(v.folderPager().pageWidth(), 1280);
}

TEST_F(FolderBoxViewTest, ClicksOutsideTheNarrowedPaneCloseTheFolderAndEndARenameFirst) {
  FolderDetailView& v = open(addFolder(apps(20)));
  present(v);
  const QRectF box = presentation->box()->frame();  // 1280 wide; the pane is 1195 wide
  const QPointF inside = box.center();
  // The pane leaves (1280 - 1195) / 2 = 42.5 points free on each side, so 20 points in from the
  // frame's edge is still outside it.
  const QPointF besidePane(box.left() + 20, box.center().y());  // in the frame, beside the pane
  EXPECT_TRUE(hitAt(inside)->isDescendantOf(presentation->box().get()));
  EXPECT_EQ(hitAt(besidePane), presentation->outsideLayer().get());

  // Set with no rerender in between: hit testing has to read the flag at the time of the click.
  v.waitsForTap = true;
  EXPECT_EQ(hitAt(QPointF(10, 10)), window->contentView()) << "the held open lets clicks through";
  EXPECT_EQ(hitAt(inside), window->contentView());
  v.waitsForTap = false;

  // A rename in progress takes the first outside click for itself; the same click repeated, with
  // no rename left, closes the folder.
  catalogue->renamingAppId = v.cachedFolderApps[0].id;
  server.click(QPointF(10, 10), window.get());
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_FALSE(v.isClosing) << "the first click ends the rename only";
  server.click(QPointF(10, 10), window.get());
  EXPECT_TRUE(v.isClosing);
}

TEST_F(FolderBoxViewTest, ZoomAnimationsFollowTheZoomSourceAndTheProcessor) {
  struct Case {
    const char* name;
    bool skip;
    bool source;
    bool appleSilicon;
    std::optional<double> appearance;
    double closing;
    std::optional<double> openOpacity;
    double closeOpacity;
    double closeOpacityDelay;
  };
  // With a tile the closing lasts 0.18 s and the opacity is done before it: 0.04 + 0.12 = 0.16 s
  // on Apple silicon, 0.144 s without delay on Intel. Without a tile the opacity runs as long as
  // the zoom, 0.25 s in and 0.15 s out. Showing at once drops the two opening animations but keeps
  // the closing ones.
  const Case cases[] = {
      {"from the tile, Apple silicon", false, true, true, 0.21, 0.18, 0.1, 0.12, 0.04},
      {"from the tile, Intel", false, true, false, 0.21, 0.18, 0.1, 0.144, 0},
      {"without a tile", false, false, true, 0.25, 0.15, 0.25, 0.15, 0},
      {"shown at once", true, true, true, std::nullopt, 0.18, std::nullopt, 0.12, 0.04},
  };
  for (const Case& c : cases) {
    const FolderBoxAnimations a = folderBoxAnimations(c.skip, c.source, c.appleSilicon);
    // An empty optional means no animation at all, which the comparison keeps distinct from an
    // animation of zero length.
    EXPECT_EQ(a.appearance ? std::optional(a.appearance->duration) : std::nullopt, c.appearance) << c.name;
    EXPECT_EQ(a.closing.duration, c.closing) << c.name;
    EXPECT_EQ(a.openOpacity ? std::optional(a.openOpacity->duration) : std::nullopt, c.openOpacity) << c.name;
    EXPECT_EQ(a.closeOpacity.duration, c.closeOpacity) << c.name;
    EXPECT_EQ(a.closeOpacity.delay, c.closeOpacityDelay) << c.name;
  }

  // With the layered zoom the box's own zoom stands at progress 1 with no tile.
  FolderDetailView& layered = open(addFolder(apps(3)), QRectF(100, 100, 80, 80), true);
  present(layered);
  // The modifier stands disabled at its end state, full size and without a tile, so that the box
  // is not zoomed a second time on top of the layered zoom.
  const FolderBoxZoomModifier m = folderBoxZoomModifier(layered);
  EXPECT_FALSE(m.isEnabled);
  EXPECT_EQ(m.effect.progress, 1);
  EXPECT_FALSE(m.effect.restingTile);
  EXPECT_TRUE(m.showsFullSize);
  EXPECT_TRUE(layered.validZoomSource()) << "the animations still read the tile";
}

TEST_F(FolderBoxViewTest, TheBackgroundIsTheTintOrTheGlassWhoseIdentityReplacesIt) {
  FolderDetailView& v = open(addFolder(apps(3)));
  present(v);
  FolderBoxView& box = *presentation->box();
  EXPECT_FALSE(box.tintBackground()->isHidden());
  EXPECT_EQ(box.tintBackground()->layer()->backgroundColor(), v.folderBoxTint());
  EXPECT_EQ(box.tintBackground()->frame().width(), 1195) << "narrowed to the widest box";
  EXPECT_FALSE(box.glassBackground());

  settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  settings->setLiquidGlassFoldersBackgroundMaterial(LiquidGlassMaterial::frosted);
  rerender();
  ASSERT_TRUE(box.glassBackground());
  EXPECT_TRUE(box.tintBackground()->isHidden());
  // The identity decides between keeping and replacing the glass view: it changes with the
  // material, while a change of transparency leaves it as it is.
  EXPECT_EQ(box.glassBackground()->identity(), QStringLiteral("Frosted-34.0"));
  EXPECT_TRUE(box.glassBackground()->configuration().isFolderBox);
  // Held weakly on purpose: a shared pointer here would keep the old glass alive, and expired()
  // below could not turn true.
  const std::weak_ptr<RealLiquidGlassEffectView> first = box.glassBackground();
  settings->setLiquidGlassTransparency(30);
  rerender();
  // This also fails if the glass was replaced and freed, since lock() would then give null.
  EXPECT_EQ(box.glassBackground(), first.lock()) << "same identity: configured in place";
  EXPECT_EQ(box.glassBackground()->configuration().transparency, 30);
  settings->setLiquidGlassFoldersBackgroundMaterial(LiquidGlassMaterial::menu);
  rerender();
  EXPECT_TRUE(first.expired()) << "a new material is a new glass";
  EXPECT_EQ(box.glassBackground()->identity(), QStringLiteral("Menu-34.0"));
}

TEST_F(FolderBoxViewTest, DotsShowForMorePagesThanOneAndFollowTheStyle) {
  FolderDetailView& one = open(addFolder(apps(5)));
  present(one);
  EXPECT_FALSE(presentation->box()->dots());
  // The next present() overwrites the member but does not take the old view out of the window, so
  // the first folder's box is removed by hand.
  presentation->removeFromSuperview();

  FolderDetailView& v = open(addFolder(apps(40)));
  present(v);
  ASSERT_TRUE(presentation->box()->dots());
  EXPECT_TRUE(presentation->box()->dots()->plainDots()) << "other styles: plain dots";
  // Changing the style on an open box must swap the kind of dots in place, with no new
  // presentation.
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  rerender();
  EXPECT_TRUE(presentation->box()->dots()->layerDots()) << "the layer pager drives them";
  settings->setShowPageIndicators(false);
  rerender();
  EXPECT_FALSE(presentation->box()->dots());

  // A dot beyond the pages ends a rename and changes no page; a dot of a page goes there.
  catalogue->renamingAppId = v.cachedFolderApps[0].id;
  settings->setPageSwitchingStyle(PageSwitchingStyle::none);
  // 40 apps fill a page of 35 and leave 5 for a second, so the pages are 0 and 1 and index 2 is
  // the first one beyond them.
  v.selectPageFromDot(2);
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_EQ(v.currentPage, 0);
  v.selectPageFromDot(1);
  backend.virtualClock().advance(0);  // a page not built yet is built first
  EXPECT_EQ(v.currentPage, 1);
}

TEST_F(FolderBoxViewTest, TheStripBuildsOnlyThePagesWithinReach) {
  FolderDetailView& v = open(addFolder(apps(35 * 4)));  // four pages
  ASSERT_EQ(v.cachedPages.size(), 4);
  v.currentPage = 1;
  struct Case {
    const char* name;
    int reach;
    bool dragging;
    std::optional<int> dragSource;
    QSet<int> prebuilt;
    bool closing;
    QList<bool> built;  // pages 0 ... 3
  };
  // Page 1 is current throughout. In the drag case the neighbours 0 and 2 come from the drag
  // itself and page 3 from being its source; with reach 1 alone page 3 stays unbuilt.
  const Case cases[] = {
      {"at rest", 0, false, std::nullopt, {}, false, {false, true, false, false}},
      {"reach 1", 1, false, std::nullopt, {}, false, {true, true, true, false}},
      {"prebuilt ahead", 0, false, std::nullopt, {3}, false, {false, true, false, true}},
      {"closing ignores prebuilt", 0, false, std::nullopt, {3}, true, {false, true, false, false}},
      {"a drag builds the neighbours and its source", 0, true, 3, {}, false, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    // The function reads the drag, the prebuilt pages and the closing flag from the view, so each
    // case sets all three and nothing carries over from the one before.
    v.folderDragManager.setDragging(c.dragging);
    v.prebuiltFolderPages = c.prebuilt;
    v.isClosing = c.closing;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(folderStripBuildsPage(v, i, c.reach, c.dragSource), c.built[i]) << c.name << " page " << i;
    }
  }
  // The last case leaves the drag on, which would bring the neighbours into the strip built below.
  v.isClosing = false;
  v.folderDragManager.setDragging(false);
  v.prebuiltFolderPages.clear();

  present(v);
  EXPECT_TRUE(presentation->box()->pageArea()->pages().isEmpty()) << "no tiles before the content is rendered";
  v.renderFolderGridContent = true;
  rerender();
  FolderPageArea& area = *presentation->box()->pageArea();
  EXPECT_EQ(area.pages().keys(), QList<int>{1});
  // The strip is as wide as its four pages, 4 * 1280 = 5120, and stands one page width to the left
  // because page 1 is current.
  EXPECT_EQ(area.strip()->convertRectTo(area.strip()->bounds(), &area), QRectF(-1280, 0, 4 * 1280, area.bounds().height()));
  v.allowAdjacentPagesDuringPaging = true;
  rerender();
  QList<int> keys = area.pages().keys();
  // Sorted so that the comparison does not depend on the order in which the container gives its
  // keys.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (QList<int>{0, 1, 2}));
  // A page's place in the strip depends on its index alone, not on which pages are built: 2 * 1280
  // plus the 45 inset is 2605.
  EXPECT_EQ(area.pages().value(2)->frame().x(), 2 * 1280 + 45);
}

// Of a Standard slide only the strip moves: a page the slide brings into reach is built in place,
// its tiles never growing on the slide's spring (and drawn scaled on every frame meanwhile).
TEST_F(FolderBoxViewTest, APageBuiltWhileTheStripSlidesAppearsInPlace) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  FolderDetailView& v = open(addFolder(apps(35 * 3)));
  present(v);
  v.renderFolderGridContent = true;
  v.allowAdjacentPagesDuringPaging = true;
  // With the suppression of first animations off, the stillness found below cannot be owed to that
  // flag.
  v.suppressInitialGridAnimations = false;
  v.currentPage = 2;
  rerender();
  FolderPageArea& area = *presentation->box()->pageArea();
  // From page 2 the reach of one covers pages 1 and 2, so page 0 is certain to be built during the
  // slide and not before.
  ASSERT_FALSE(area.pages().contains(0));
  const auto kept = area.pages().value(1);

  // The update runs inside the animation scope, so page 0 is created while changes are being
  // animated; that is the moment at which its tiles could pick up the slide's animation.
  withPageAnimation(v.pageSwitchAnimation(), [&] {
    v.currentPage = 1;
    presentation->update();
  });
  ASSERT_TRUE(area.pages().contains(0));
  // The page already there must be the same view as before the slide: rebuilding it would replace
  // its tiles in mid-movement.
  EXPECT_EQ(area.pages().value(1), kept);
  EXPECT_TRUE(area.strip()->layer()->hasAnimations()) << "the strip slides";
  std::function<int(const kit::Layer&)> animated = [&](const kit::Layer& layer) {
    int count = layer.hasAnimations() ? 1 : 0;
    for (const kit::LayerPtr& sublayer : layer.sublayers()) count += animated(*sublayer);
    return count;
  };
  // The whole layer tree of the page is searched, since an animation could sit on a single tile or
  // deeper while the page's own layer has none.
  const kit::Layer& built = *area.pages().value(0)->layer();
  EXPECT_EQ(animated(built), 0);
  // The frame is already the final one, at the 45 inset and 1280 - 90 = 1190 wide; it moves on
  // screen only because its strip does.
  EXPECT_EQ(built.frame(), QRectF(45, built.frame().y(), 1280 - 90, built.frame().height()));
  EXPECT_EQ(area.pages().value(0)->grid()->identities().size(), 35);
}

// The pager style clips its row to the pane; the other styles clip the strip to the pane, rounded as
// the box is where the box is narrowed, so a tile sliding past a corner is cut along the box's edge.
TEST_F(FolderBoxViewTest, TheStripIsClippedToThePaneInEveryStyle) {
  FolderDetailView& v = open(addFolder(apps(35 * 2)));
  present(v);
  v.renderFolderGridContent = true;
  FolderPageArea& area = *presentation->box()->pageArea();
  struct Case {
    const char* name;
    PageSwitchingStyle style;
    int columnsPercent;
    bool layerRow;
    std::optional<LaunchpadLayerPagingView::Clip> clip;
    double paneRadius = 0;
  };
  // At 100 % the box is narrowed, so the clip is 1195 wide with corners of radius 34. At 150 % the
  // width limit is gone, and the rounding goes with it: no clip width and radius 0.
  const Case cases[] = {
      {"pager style", PageSwitchingStyle::launchpad, 100, true, LaunchpadLayerPagingView::Clip{1195, 34}},
      {"pager style, no width limit", PageSwitchingStyle::launchpad, 150, true, LaunchpadLayerPagingView::Clip{std::nullopt, 0}},
      {"another style", PageSwitchingStyle::fast, 100, false, std::nullopt, 34},
      {"another style, no width limit", PageSwitchingStyle::fast, 150, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // One presentation goes through all the cases, so the layer row has to come and go on a live
    // box, with the strip moved between the two parents.
    settings->setPageSwitchingStyle(c.style);
    settings->setNormalModeFolderColumnsDistancePercent(c.columnsPercent);
    rerender();
    EXPECT_EQ(area.layerRow() != nullptr, c.layerRow) << c.name;
    if (c.layerRow) {
      EXPECT_EQ(area.layerRow()->clip(), c.clip) << c.name;
      EXPECT_TRUE(area.strip()->isDescendantOf(area.layerRow().get())) << c.name;
      // The strip must stay at 0 under the row; an offset of its own would add to the row's and
      // show the pages displaced.
      EXPECT_EQ(area.strip()->frame().x(), 0) << c.name << ": the row moves the pages itself";
    } else {
      EXPECT_TRUE(area.strip()->isDescendantOf(&area)) << c.name;
      EXPECT_FALSE(area.layerRow()) << c.name;
      // Without the row, the clipping is done by the strip's direct parent, so mask and radius are
      // read there.
      const kit::Layer& pane = *area.strip()->superview()->layer();
      EXPECT_TRUE(pane.masksToBounds()) << c.name;
      EXPECT_EQ(pane.cornerRadius(), c.paneRadius) << c.name;
    }
  }
}

TEST_F(FolderBoxViewTest, EmptySpaceOfThePagesReachesTheStripLayerAndTilesTakeTheirClicks) {
  FolderDetailView& v = open(addFolder(apps(3)));
  present(v);
  v.renderFolderGridContent = true;
  rerender();
  FolderPageArea& area = *presentation->box()->pageArea();
  const auto& page = area.pages().value(0);
  ASSERT_TRUE(page);
  kit::View* tile = page->grid()->cellView(page->grid()->identities()[0]);
  ASSERT_TRUE(tile);
  const QPointF onTile = tile->convertPointTo(tile->bounds().center(), nullptr);
  // The hit may be a view inside the tile, hence the test for a descendant and not for the tile
  // itself.
  EXPECT_TRUE(hitAt(onTile)->isDescendantOf(tile));
  // Five tile widths from the first tile's left edge, past the page's three tiles but on the same
  // row.
  const QPointF besideTiles = tile->convertPointTo(QPointF(tile->bounds().width() * 5, 10), nullptr);
  EXPECT_EQ(hitAt(besideTiles), area.stripBackground().get()) << "the band and the page drag start there";
}

TEST_F(FolderBoxViewTest, PageStripDragsSwitchPagesPastAThirtiethOfTheWidthAndWrap) {
  struct Case {
    double translation;
    int base;
    int target;
  };
  const double w = 1200;  // threshold 40
  // Exactly 40 does not switch; 41 does. A drag to the left goes to the next page and one to the
  // right to the previous, with both ends joined: 41 from page 0 of 3 gives page 2, -41 from page
  // 2 gives page 0.
  const Case cases[] = {{-40, 0, 0}, {-41, 0, 1}, {41, 0, 2}, {-41, 2, 0}, {40, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(folderDragTargetPage(c.translation, w, c.base, 3, c.base), c.target) << c.translation << " from " << c.base;
  }

  settings->setPageSwitchingStyle(PageSwitchingStyle::none);
  FolderDetailView& v = open(addFolder(apps(35 * 3)));
  present(v);
  v.renderFolderGridContent = true;
  rerender();
  FolderStripBackground& strip = *presentation->box()->pageArea()->stripBackground();
  // A page not built yet is built first and shown on the next turn.
  const auto dragEnded = [&](const kit::DragValue& value) {
    // The end of the drag is handed over directly, without mouse events, so the target depends on
    // the translation given and nothing else.
    strip.pageDragEnded(value);
    backend.virtualClock().advance(0);
  };
  kit::DragValue drag;
  // For the 1280 wide page the threshold is about 42.7 points, so 100 either way is clearly a
  // switch.
  drag.translation = QPointF(-100, 0);
  settings->setMouseDragAction(MouseDragAction::doNothing);
  dragEnded(drag);
  EXPECT_EQ(v.currentPage, 0) << "the setting turns the drag off";
  settings->setMouseDragAction(MouseDragAction::switchPages);
  dragEnded(drag);
  EXPECT_EQ(v.currentPage, 1);
  drag.translation = QPointF(100, 0);
  // The first drag goes from page 1 to 0, the second from 0 round to 2.
  dragEnded(drag);
  dragEnded(drag);
  EXPECT_EQ(v.currentPage, 2) << "right of the first page wraps to the last";

  // "FolderPageSwitch" goes to an existing page only, with an Int page.
  for (const QVariant& page : {QVariant(5), QVariant(QStringLiteral("1")), QVariant()}) {
    // The pages are 0 to 2, so 5 does not exist. The string "1" names a real page and would
    // convert to a number, so the type has to be checked before the value is used; the empty
    // variant would convert to 0, which is a page too.
    kit::notificationCenter().post(GridNotification::folderPageSwitch, {}, {{QStringLiteral("page"), page}});
    backend.virtualClock().advance(0);
    EXPECT_EQ(v.currentPage, 2) << page.toString().toStdString();
  }
  kit::notificationCenter().post(GridNotification::folderPageSwitch, {}, {{QStringLiteral("page"), 0}});
  backend.virtualClock().advance(0);
  EXPECT_EQ(v.currentPage, 0);
}

TEST_F(FolderBoxViewTest, TheRubberBandSelectsInTheFolderUnlessItCloses) {
  std::optional<FolderBandScope> scope;
  FolderTileFrameList frames;
  // Stands in for the selection code: it keeps the scope and tile frames of the latest call for
  // the checks below.
  pageServices.updateBandSelection = [&](const QString& owner, const FolderBandScope& s, const FolderTileFrameList& f,
                                         const kit::DragValue&) {
    EXPECT_EQ(owner, QStringLiteral("folder"));
    scope = s;
    frames = f;
  };
  FolderDetailView& v = open(addFolder(apps(9)));
  present(v);
  FolderStripBackground& strip = *presentation->box()->pageArea()->stripBackground();
  // The folder's grid content has not been rendered at this point, so the nine frames must come
  // from the layout and not from tile views.
  strip.bandChanged({});
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->folderId, v.folder.id);
  ASSERT_EQ(frames.size(), 9);
  // The frames follow the page's order, so index 7 is the first tile of the second row after seven
  // in the first.
  EXPECT_EQ(frames[7].first, v.cachedPages[0][7].id);
  EXPECT_EQ(frames[7].second.x(), frames[0].second.x()) << "the eighth starts the second row";
  EXPECT_GT(frames[7].second.y(), frames[0].second.y());
  v.isClosing = true;
  strip.bandChanged({});
  // An empty folder id stands for the main grid, so closing changes the scope and not the owner
  // passed along.
  EXPECT_FALSE(scope->folderId) << "a band started while closing selects in the main grid";
}

TEST_F(FolderBoxViewTest, APageChangeClearsTheKeyboardSelectionUnlessAKeyMovedItWithinASecond) {
  std::optional<double> lastKey;
  pageServices.lastKeyboardNavigationUptime = [&] { return lastKey; };
  FolderDetailView& v = open(addFolder(apps(35 * 2)));
  present(v);
  v.selectedAppIndex = 3;
  v.isKeyboardNavigationActive = true;
  settings->setPageSwitchingStyle(PageSwitchingStyle::none);
  // Taken from the clock the view itself uses, so the key's age is 0 at the page change below;
  // advancing by 0 only runs waiting work and adds no time.
  lastKey = v.clock().mediaTime();
  v.goToPage(1);
  backend.virtualClock().advance(0);  // built first
  rerender();
  EXPECT_EQ(v.currentPage, 1);
  EXPECT_EQ(v.selectedAppIndex, 3) << "within a second of the key";
  // The key is now 1.0 s old, which already counts as too long ago: both the selected index and
  // the keyboard mode are cleared.
  backend.virtualClock().advance(1.0);
  v.goToPage(0);
  backend.virtualClock().advance(0);
  rerender();
  EXPECT_FALSE(v.selectedAppIndex);
  EXPECT_FALSE(v.isKeyboardNavigationActive);
}

TEST_F(FolderBoxViewTest, LaunchSlideRisesTheCurrentPageOnlyInTheBuildUpStyle) {
  FolderDetailView& v = open(addFolder(apps(5)));
  present(v);
  v.renderFolderGridContent = true;
  rerender();
  // The rise acts on a built page, so without this check the test could fail for want of tiles.
  ASSERT_TRUE(presentation->box()->pageArea()->pages().contains(0));
  QList<double> seen;
  // Records each value the offset passes through, because the jump up and the drop back happen
  // within one notification and the end value alone would show neither.
  v.contentEffects.observe([&] { seen << v.contentEffects.launchSlideYOffset(); });
  for (LaunchAnimationStyle style :
       {LaunchAnimationStyle::growing, LaunchAnimationStyle::launchpadEntrance, LaunchAnimationStyle::disabled}) {
    settings->setLaunchAnimationStyle(style);
    kit::notificationCenter().post(GridNotification::triggerLaunchAnimation);
  }
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::buildUp);
  // The fourth post uses the right style but falls within an interactive gesture, which blocks the
  // rise as well.
  settings->isInteractiveGestureSessionActive = true;
  kit::notificationCenter().post(GridNotification::triggerLaunchAnimation);
  EXPECT_TRUE(seen.isEmpty());
  settings->isInteractiveGestureSessionActive = false;
  kit::notificationCenter().post(GridNotification::triggerLaunchAnimation);
  // One notification sets the offset to 36 and straight back to 0; the rise is seen because the
  // second change is the animated one.
  EXPECT_EQ(seen, (QList<double>{36, 0}));
  // The drop to 0 animates on the grid's layer over 0.18 s.
  const auto& grid = presentation->box()->pageArea()->pages().value(0)->grid();
  EXPECT_FALSE(grid->layer()->animationKeys().isEmpty());
}

TEST_F(FolderBoxViewTest, ReportersReportOncePerMoveAndAgainOnARefresh) {
  int token = 0;
  pageServices.overlayHostRefreshToken = [&] { return token; };
  FolderDetailView& v = open(addFolder(apps(35 * 2)));
  present(v);
  v.renderFolderGridContent = true;
  // Page 1 is built ahead as a neighbour, so its reporter exists and has a count before the page
  // is shown.
  v.allowAdjacentPagesDuringPaging = true;
  QList<FolderDragOutHost> hosts;
  services.publishDragOutHost = [&](const FolderDragOutHost& host) { hosts << host; };
  rerender();
  ASSERT_TRUE(presentation->box()->pageArea()->pages().contains(1));
  auto reporter = presentation->box()->pageArea()->pages().value(1)->reporter();
  const int before = reporter->reportCount();
  rerender();
  EXPECT_EQ(reporter->reportCount(), before) << "nothing moved";
  v.goToPage(1);
  rerender();
  // The page keeps its frame within the strip; the strip's move alone has to count as a change of
  // place.
  EXPECT_GT(reporter->reportCount(), before) << "the strip slid";
  ASSERT_FALSE(hosts.isEmpty());
  const QRectF host = hosts.last().overlayHostGlobal;
  const auto& shown = presentation->box()->pageArea()->pages().value(1)->grid();
  kit::View* firstTile = shown->cellView(shown->identities()[0]);
  // Both points are in window coordinates. The last host published must belong to page 1, not to
  // the neighbour that is still built beside it.
  EXPECT_EQ(host.topLeft(), firstTile->convertPointTo(QPointF(), nullptr)) << "the shown page's first cell";
  const int afterMove = reporter->reportCount();
  rerender();
  EXPECT_EQ(reporter->reportCount(), afterMove);
  // Nothing has moved here: the new token by itself must cause a report, and exactly one, even
  // though the frame equals the last one sent.
  ++token;
  reporter->reportIfChanged();
  EXPECT_EQ(reporter->reportCount(), afterMove + 1);
}

TEST_F(FolderBoxViewTest, TheTitleStandsAboveTheBoxOnlyWhereTitlesShow) {
  settings->setShowFolderNamesInNormalMode(true);
  settings->setFolderNamePositionPercent(100);
  FolderDetailView& v = open(addFolder(apps(3)));
  present(v);
  ASSERT_TRUE(presentation->box()->title());
  const QRectF title = presentation->box()->title()->frame();
  // The title's frame is in the box's coordinates with y growing downwards, so a negative bottom
  // edge lies above the box.
  EXPECT_DOUBLE_EQ(title.bottom(), -18) << "standing on the box's top edge, 18 higher";
  settings->setFolderNamePositionPercent(85);
  rerender();
  // Going from 100 to 85 percent lowers the title by 16 points, from -18 to -2, so it still ends
  // above the box's edge.
  EXPECT_DOUBLE_EQ(presentation->box()->title()->frame().bottom(), 16 - 18);
  settings->setShowFolderNamesInNormalMode(false);
  rerender();
  EXPECT_FALSE(presentation->box()->title());
}

}  // namespace
