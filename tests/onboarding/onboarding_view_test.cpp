// The onboarding's root view and pages on the virtual clock: the page switch and dots, the
// entrances of pages 1, 3, 5 and 6, the early preparation of the two pictures, the grid style
// cards, and the videos.

#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_grid_style_page.h"
#include "onboarding/onboarding_intro_pages.h"
#include "onboarding/onboarding_monitor_artwork.h"
#include "onboarding/onboarding_settings_page.h"
#include "onboarding/onboarding_text.h"
#include "onboarding/onboarding_view.h"
#include "onboarding/onboarding_wallpaper_page.h"
#include "onboarding/settings_window_illustration.h"
#include "onboarding_fixture.h"
#include "kit/event.h"
#include "kit/key_codes.h"
#include "kit/video_player.h"
#include "settingsui/settings_buttons.h"

namespace {

class OnboardingViewTest : public OnboardingFixture {
 protected:
  // The artwork asks for the languages through the lambda, so a test can change the list later and
  // have the next prepare see it. The second function gives a fixed 2.0.
  OnboardingViewTest()
      : settingsArtwork([this] { return languages; }, [] { return 2.0; }) {}

  // Each action appends a word to ends, so a test can check which actions ran and in what order. A
  // second call builds a new view in a new window on the same model and artwork, which is how a
  // reopened window is played.
  OnboardingView& makeView() {
    OnboardingActions actions;
    actions.onFinish = [this] { ends << "finish"; };
    actions.onSetUpWallpaperAccess = [this] { ends << "setUp"; };
    actions.onFinishInCompactMode = [this] { ends << "compact"; };
    actions.onRequestAutomaticImport = [this] { ends << "import"; };
    actions.onRequestManualImport = [this] { ends << "manual"; };
    actions.onOpenGuide = [this] { ends << "guide"; };
    actions.logVideoFailure = [this](const QString& line) { videoFailures << line; };
    view = kit::View::make<OnboardingView>(model, actions, &monitorArtwork, &settingsArtwork);
    show(view);
    return *view;
  }
  // Gives the page now on show, so tests fetch it again after a step instead of holding on to an
  // earlier reference. A page of another type is recorded as a failure before the reference is
  // formed.
  template <typename Page>
  Page& page() {
    auto* p = dynamic_cast<Page*>(view->currentPageView());
    EXPECT_NE(p, nullptr);
    return *p;
  }
  // Walks one step at a time, so the pages in between are visited and their appearance work is set
  // off. The index must lie within the current page count: goForward stays put on the last page,
  // so a larger one would loop forever.
  void goTo(int index) {
    while (model.currentPage() < index) model.goForward();
    while (model.currentPage() > index) model.goBack();
  }

  OnboardingModel model;
  OnboardingMonitorArtwork monitorArtwork;
  QStringList languages{QStringLiteral("en-US")};
  OnboardingSettingsArtwork settingsArtwork;
  std::shared_ptr<OnboardingView> view;
  QStringList ends;
  QStringList videoFailures;
};

TEST_F(OnboardingViewTest, PagesFollowTheModelAndTheDotsCountThem) {
  makeView();
  // The last row sets a page past the end: 9 still shows the last page and leaves the dots at 7.
  const struct {
    int index;
    bool compact;
    const std::type_info& page;
    int dots;
  } cases[] = {{0, false, typeid(OnboardingPage1View), 7},  {1, false, typeid(OnboardingVideoPage), 7},
               {4, false, typeid(OnboardingPage5View), 7},  {5, true, typeid(OnboardingGridStylePageView), 6},
               {6, false, typeid(OnboardingPage6View), 7},  {9, false, typeid(OnboardingPage6View), 7}};
  for (const auto& c : cases) {
    model.setPrefersCompactMode(c.compact);
    model.setCurrentPage(c.index);
    // typeid on the dereferenced pointer compares the exact type, so a subclass of the expected
    // page would not pass.
    EXPECT_EQ(typeid(*view->currentPageView()), c.page) << c.index;
    EXPECT_EQ(view->dots().dotCount(), c.dots) << c.index;
  }
}

TEST_F(OnboardingViewTest, ANewPageSlidesInFromTheSideOfTheStep) {
  makeView();
  model.goForward();
  // Stops in the middle of the slide, where the presentation layer still has an offset. Positive
  // means from the right for a step forward; at 0.34 seconds the page is at rest, and a step back
  // gives a negative offset.
  advance(0.14);
  const double forwardShift = view->currentPageView()->layer()->presentation().transform.dx();
  EXPECT_GT(forwardShift, 0);
  advance(0.2);
  EXPECT_EQ(view->currentPageView()->layer()->presentation().transform.dx(), 0);
  model.goBack();
  advance(0.14);
  EXPECT_LT(view->currentPageView()->layer()->presentation().transform.dx(), 0);
}

TEST_F(OnboardingViewTest, PageOneEntersOncePerWindow) {
  makeView();
  auto* first = &page<OnboardingPage1View>();
  EXPECT_TRUE(first->showTitleBlock());
  EXPECT_FALSE(first->showBulletBlock());
  // Checked on both sides of each moment. The title is there at once, the bullets come at 0.29 +
  // 0.01 = 0.3 seconds, the import block 0.3 later at 0.6.
  advance(0.29);
  EXPECT_FALSE(first->showBulletBlock());
  advance(0.01);
  EXPECT_TRUE(first->showBulletBlock());
  EXPECT_FALSE(first->showImportBlock());
  advance(0.3);
  EXPECT_TRUE(first->showImportBlock());

  model.goForward();
  model.goBack();
  auto& again = page<OnboardingPage1View>();
  // No time passes after the return, so all three blocks have to be visible at once instead of
  // playing their entrance again.
  EXPECT_TRUE(again.showTitleBlock() && again.showBulletBlock() && again.showImportBlock());

  // A new window plays it again.
  makeView();
  EXPECT_FALSE(page<OnboardingPage1View>().showBulletBlock());
}

TEST_F(OnboardingViewTest, PageOneClicksReachTheirActions) {
  makeView();
  auto& first = page<OnboardingPage1View>();
  first.importHint().onClick();
  first.guideBullet().onClick();
  first.button(QStringLiteral("Import from Launchpad"));
  // The order of the list matters: the import hint asks for the manual import first, then the
  // bullet opens the guide.
  EXPECT_EQ(ends, (QStringList{"manual", "guide"}));
  first.button(OnboardingPage::nextTitle())->performClick();
  EXPECT_EQ(model.currentPage(), 1);
}

TEST_F(OnboardingViewTest, TheOptionKeySpringsInHalfASecondAfterEachVisit) {
  makeView();
  goTo(2);
  EXPECT_FALSE(page<OnboardingVideoPage>().showOptionKeyImage());
  advance(0.3);
  goTo(1);
  goTo(2);
  // By now 0.6 seconds have passed since the first visit but only 0.3 since the second. The key
  // must still be hidden, so the wait left over from the first visit may not count. Another 0.2
  // completes the half second.
  advance(0.3);
  EXPECT_FALSE(page<OnboardingVideoPage>().showOptionKeyImage());
  advance(0.2);
  EXPECT_TRUE(page<OnboardingVideoPage>().showOptionKeyImage());
}

TEST_F(OnboardingViewTest, PageFiveShowsTheKeysThenPressesThemThenTheWindow) {
  makeView();
  goTo(4);
  auto& five = page<OnboardingPage5View>();
  // Times run from the arrival on the page. The pairs 0.31 and 0.32, and 1.01 and 1.02, enclose a
  // change by a hundredth of a second; at 1.02 the keys are released in the same moment as the
  // window appears.
  const struct {
    double at;
    bool keys, pressed, window;
  } timeline[] = {{0.31, false, false, false}, {0.32, true, false, false}, {0.87, true, true, false},
                  {1.01, true, true, false},   {1.02, true, false, true}};
  double now = 0;
  for (const auto& t : timeline) {
    // The clock moves by differences, so the second row advances only 0.01, from 0.31 to 0.32.
    advance(t.at - now);
    now = t.at;
    EXPECT_EQ(five.showShortcutKeys(), t.keys) << t.at;
    EXPECT_EQ(five.keysPressed(), t.pressed) << t.at;
    EXPECT_EQ(five.showSettingsWindow(), t.window) << t.at;
  }
}

TEST_F(OnboardingViewTest, TheSettingsPictureIsPreparedOnlyWhenThePageStays) {
  makeView();
  goTo(1);
  advance(0.3);
  goTo(2);
  advance(0.5);
  // Page 1 was left after 0.3 seconds, before the preparation was due, and the half second spent
  // on page 2 must not finish it. Only the unbroken 0.6 seconds on page 1 below brings the
  // picture. Either variant counts, as the test does not fix which one is prepared.
  EXPECT_FALSE(settingsArtwork.image(false) || settingsArtwork.image(true));
  goTo(1);
  advance(0.6);
  EXPECT_TRUE(settingsArtwork.image(false) || settingsArtwork.image(true));
  // The page shows the bitmap once there is one.
  goTo(4);
  EXPECT_TRUE(page<OnboardingPage5View>().showsPreparedPicture());
}

TEST_F(OnboardingViewTest, ALanguageChangeRendersThePictureAgain) {
  settingsArtwork.prepare(false);
  ASSERT_TRUE(settingsArtwork.image(false));
  EXPECT_EQ(settingsArtwork.image(false)->size(), QSize(564, 400));
  languages = {QStringLiteral("de-DE")};
  settingsArtwork.prepare(true);
  // Preparing one variant in a new language also drops the other one, which was drawn in the old
  // language. Otherwise the page could show text in two languages.
  EXPECT_FALSE(settingsArtwork.image(false));
  EXPECT_TRUE(settingsArtwork.image(true));
  // With no languages at all, prepare must still work, and the artwork then reports no language.
  languages.clear();
  settingsArtwork.prepare(true);
  EXPECT_EQ(settingsArtwork.language(), std::nullopt);
}

TEST_F(OnboardingViewTest, TheMonitorIsRenderedOnceAtTheScreensScale) {
  // The wallpaper has to be in place before makeView, because showing the view already starts the
  // preparation.
  writeImage("Mavericks_Wave.jpg", QSize(1280, 800), QColor(30, 90, 160), "JPG");
  makeView();  // coming on screen prepares it
  monitorArtwork.prepare(2);
  // Moves no time but lets the work that is already due run, so the images can be read afterwards.
  advance(0);
  ASSERT_TRUE(monitorArtwork.images());
  EXPECT_EQ(monitorArtwork.images()->monitor.size(), QSize(468, 380));
  EXPECT_EQ(monitorArtwork.images()->launchpadScreen.size(), QSize(384, 216));
  EXPECT_FALSE(monitorArtwork.isPreparing());
  const auto atHalf = OnboardingMonitorArtwork::render(OnboardingMonitorArtwork::sampleWallpaperPath(), 0.5);
  ASSERT_TRUE(atHalf);
  // A scale below 1 is not followed down. At scale 2 the monitor is 468 by 380, so scale 1 gives
  // 234 by 190; plain scaling by 0.5 would give 117 by 95.
  EXPECT_EQ(atHalf->monitor.size(), QSize(234, 190));
}

TEST_F(OnboardingViewTest, WithoutTheWallpaperThereIsNoMonitorAndALaterCallTriesAgain) {
  makeView();
  advance(0);
  EXPECT_FALSE(monitorArtwork.images());
  // A failed attempt must clear the preparing state, or the later prepare call could be turned
  // away as already running.
  EXPECT_FALSE(monitorArtwork.isPreparing());
  writeImage("Mavericks_Wave.jpg", QSize(320, 200), Qt::darkCyan, "JPG");
  monitorArtwork.prepare(1);
  advance(0);
  EXPECT_TRUE(monitorArtwork.images());
}

TEST_F(OnboardingViewTest, TheMonitorEntersAsIfTheArtworkHadBeenThereFromTheStart) {
  // The monitor is due 0.32 seconds after the page appears. Artwork that arrives at 0.1 waits for
  // that moment; artwork that arrives at 2.0 is late, so the monitor enters at once.
  const struct {
    double arrival;
    double monitorAt;
  } cases[] = {{0.1, 0.32}, {2.0, 2.0}};
  for (const auto& c : cases) {
    // Each row has artwork of its own, so pictures from the row before cannot make it look ready
    // from the start.
    OnboardingMonitorArtwork artwork;
    auto six = kit::View::make<OnboardingPage6View>([] {}, [] {}, [] {}, artwork);
    show(six);
    advance(c.arrival);
    writeImage("Mavericks_Wave.jpg", QSize(320, 200), Qt::darkCyan, "JPG");
    artwork.prepare(1);
    advance(0);
    // For the first row this is 0.32 - 0.1 = 0.22: still hidden after 0.21, shown 0.01 later. For
    // the second it is 0 and the wait is skipped; the small bound keeps rounding from causing a
    // tiny wait.
    const double untilMonitor = c.monitorAt - c.arrival;
    if (untilMonitor > 0.001) {
      advance(untilMonitor - 0.01);
      EXPECT_FALSE(six->showMonitor()) << c.arrival;
      advance(0.01);
    }
    EXPECT_TRUE(six->showMonitor()) << c.arrival;
    // The background follows 0.6 seconds after the monitor, whether or not the monitor came late.
    advance(0.59);
    EXPECT_FALSE(six->showLaunchpadBackground()) << c.arrival;
    advance(0.01);
    EXPECT_TRUE(six->showLaunchpadBackground()) << c.arrival;
    // Without this the next row would find the wallpaper already there before its arrival time.
    QFile::remove(bundle + "/Resources/Mavericks_Wave.jpg");
  }
}

TEST_F(OnboardingViewTest, AStepDueWhileThePageIsAwayDoesNotRun) {
  writeImage("Mavericks_Wave.jpg", QSize(320, 200), Qt::darkCyan, "JPG");
  monitorArtwork.prepare(1);
  advance(0);
  auto six = kit::View::make<OnboardingPage6View>([] {}, [] {}, [] {}, monitorArtwork);
  // The page sits inside a host so that it can be taken out while the window and its content view
  // stay.
  auto host = kit::View::make<kit::View>(six->frame());
  host->addSubview(six);
  show(host);
  advance(0.2);
  six->removeFromSuperview();
  // The clock reaches 0.7, well past the 0.32 at which the monitor was due. The page left at 0.2,
  // so the step must not have run.
  advance(0.5);
  EXPECT_FALSE(six->showMonitor());
}

TEST_F(OnboardingViewTest, CardsChooseThePresentationAndTheForwardButton) {
  makeView();
  goTo(5);
  auto& grid = page<OnboardingGridStylePageView>();
  EXPECT_FALSE(grid.fullScreenCard().hasImage());  // missing pictures: grey cards
  EXPECT_EQ(grid.forwardButton().title(), OnboardingPage::nextTitle());
  EXPECT_TRUE(grid.fullScreenCard().isCaptionBold());

  grid.compactCard().onSelect();
  EXPECT_TRUE(model.prefersCompactMode());
  EXPECT_TRUE(grid.compactCard().isCaptionBold());
  EXPECT_TRUE(grid.fullScreenCard().isCaptionBold()) << "the old caption turns regular one turn later";
  advance(0);
  EXPECT_FALSE(grid.fullScreenCard().isCaptionBold());
  // Compact mode makes this the last page, so its button changes from going on to finishing and
  // the dots drop to 6.
  EXPECT_EQ(grid.forwardButton().title(), OnboardingGridStylePageView::finishTitle());
  EXPECT_EQ(view->dots().dotCount(), 6);

  // Return finishes in compact mode; with full screen chosen it does nothing.
  const kit::Event enter = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::returnKey);
  EXPECT_TRUE(grid.performKeyEquivalent(enter));
  EXPECT_EQ(ends, QStringList{"compact"});
  grid.fullScreenCard().onSelect();
  // Returning false leaves the key unhandled for others. The button itself works in this mode and
  // goes on to page 6.
  EXPECT_FALSE(grid.performKeyEquivalent(enter));
  grid.forwardButton().performClick();
  EXPECT_EQ(model.currentPage(), 6);
}

TEST_F(OnboardingViewTest, TheWallpaperPageEndsTheOnboardingEitherWay) {
  makeView();
  goTo(6);
  auto& six = page<OnboardingPage6View>();
  six.button(OnboardingPage6View::deferTitle())->performClick();
  six.button(OnboardingPage6View::setUpTitle())->performClick();
  EXPECT_EQ(ends, (QStringList{"finish", "setUp"}));
}

TEST_F(OnboardingViewTest, AVideoLoopsAndAMissingOneLeavesTheFrameEmpty) {
  makeView();
  goTo(1);  // no video among the resources
  advance(0);
  // Without a file no player is set up, so there is no coordinator.
  EXPECT_EQ(page<OnboardingVideoPage>().video().coordinator(), nullptr);
  goTo(3);
  advance(0);
  // The walk has passed pages 1, 2 and 3, each without its video, yet only one line is reported.
  EXPECT_EQ(videoFailures.size(), 1) << "told once per onboarding";

  // One byte is enough, because the recording player only notes what it is asked to do and frames
  // are delivered by hand below.
  writeFile("Drag-and-drop.mp4");
  goTo(2);
  advance(0);
  auto player = std::dynamic_pointer_cast<kit::RecordingVideoPlayer>(kit::lastLoadedVideo().lock());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->plays(), 1);
  // The frame is cut to the view's size, so the view must have been laid out before one arrives.
  // The 924 by 588 below is 462 by 294 at the screen's 2x.
  view->layoutSubtreeIfNeeded();
  player->deliverFrame(QImage(640, 408, QImage::Format_RGB32));
  EXPECT_EQ(page<OnboardingVideoPage>().video().shownFrame().size(), QSize(924, 588));
  // Reaching the end has to cause one seek and a second play, which is the loop.
  player->reachEnd();
  EXPECT_EQ(player->seeks(), 1);
  EXPECT_EQ(player->plays(), 2);
}

TEST(AspectFillTest, TheFrameFillsTheViewAndIsCut) {
  QImage wide(800, 200, QImage::Format_RGB32);
  wide.fill(Qt::red);
  // The target is 462 by 294 at 2, so 924 by 588. Filling the height scales the 800 by 200 frame
  // by 2.94 to 2352 wide, and the excess width is cut. Red in the corner shows that no empty bars
  // remain.
  const QImage out = aspectFillFrame(wide, QSizeF(462, 294), 2);
  EXPECT_EQ(out.size(), QSize(924, 588));
  EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(aspectFillFrame(QImage(), QSizeF(10, 10), 2).isNull());
}

}  // namespace
