// The backgrounds chosen by the style in each place, the sheet, the behind-window blur's values,
// the screen-anchored wallpaper's easing and its drag link, and the background picture view.

#include "window/window_backgrounds.h"

#include "diagnostics/log_manager.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/colorful_blur_background_view.h"
#include "window/real_liquid_glass_effect_view.h"
#include "window/screen_anchored_wallpaper_view.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Gives each test one 1440 by 900 screen at the origin with number 1, the key under which the
// settings keep wallpapers and backdrops.
class WindowBackgroundsTest : public ::testing::Test {
 protected:
  WindowBackgroundsTest() {
    kit::ScreenInfo screen;
    screen.number = 1;
    screen.frame = QRectF(0, 0, 1440, 900);
    screen.visibleFrame = screen.frame;
    backend.simulatedScreens().setScreens({screen});
    // The image cache is shared by all picture views in the process, so it is emptied to keep one
    // test's picture from serving the next.
    ColorfulBlurBackgroundView::clearImageCache();
  }

  // Turns the chosen view into a short name that the tables can compare. A null view is "none",
  // and a class not listed here is "other", so an unexpected background fails with a readable
  // word.
  const char* kind(const kit::View* view) const {
    if (!view) return "none";
    if (dynamic_cast<const LiquidGlassBackgroundView*>(view)) return "sheet";
    if (dynamic_cast<const RealLiquidGlassEffectView*>(view)) return "glass";
    if (dynamic_cast<const AppleLaunchpadWallpaperBlurBackgroundView*>(view)) return "wallpaper";
    if (dynamic_cast<const BlurredWindowBackgroundView*>(view)) return "window blur";
    if (dynamic_cast<const DarkBlurredBackgroundView*>(view)) return "dark blur";
    if (dynamic_cast<const AppleLaunchpadBlurBackgroundView*>(view)) return "launchpad blur";
    if (dynamic_cast<const ColorfulBlurBackgroundView*>(view)) return "picture";
    return "other";
  }

  kit::TestBackend backend;
  // Declared after the backend because it is built on the backend's defaults; it is also destroyed
  // before them.
  SettingsManager settings{backend.standardUserDefaults()};
};

TEST_F(WindowBackgroundsTest, EachStyleHasItsBackgroundAndStyleLayer) {
  struct Case {
    BackgroundStyle style;
    const char* main;
    const char* layer;
  };
  const Case cases[] = {
      {BackgroundStyle::transparentWhite, "sheet", "none"},
      {BackgroundStyle::transparentBlack, "sheet", "none"},
      {BackgroundStyle::realLiquidGlass, "glass", "none"},
      {BackgroundStyle::blurredBackground, "window blur", "dark blur"},
      {BackgroundStyle::darkBlur, "window blur", "launchpad blur"},
      {BackgroundStyle::appleLaunchpadBlur, "wallpaper", "none"},
      {BackgroundStyle::colorfulBlur, "window blur", "picture"},
  };
  // Both views live through the whole table and are never updated by hand, so each change of style
  // has to reach them through the settings.
  MainWindowBackgroundView main(settings);
  StyleBackgroundLayer layer(settings);
  for (const Case& c : cases) {
    settings.setBackgroundStyle(c.style);
    // Four styles differ from each other only when both places are read: three share "window blur"
    // here and are told apart by the style layer.
    EXPECT_STREQ(kind(main.child().get()), c.main) << rawValue(c.style).toStdString();
    EXPECT_STREQ(kind(layer.child().get()), c.layer) << rawValue(c.style).toStdString();
  }
  // The compact launcher style brings its own background.
  settings.setCompactMode(true);
  // Compact mode is already on, so this call completes the combination for which the main
  // background is left empty.
  settings.setMacOSLauncherStyle(true);
  EXPECT_STREQ(kind(main.child().get()), "none");
}

TEST_F(WindowBackgroundsTest, SheetRecoloursInPlaceAndGlassFollowsItsMaterial) {
  MainWindowBackgroundView main(settings);
  settings.setBackgroundStyle(BackgroundStyle::transparentBlack);
  const kit::View* sheet = main.child().get();
  EXPECT_EQ(sheet->layer()->backgroundColor(), QColor::fromRgbF(0, 0, 0, 0.8));
  settings.setBackgroundStyle(BackgroundStyle::transparentWhite);
  // The same view must stay: only its colour goes from black to white, with the opacity of 0.8
  // unchanged.
  EXPECT_EQ(main.child().get(), sheet);
  EXPECT_EQ(sheet->layer()->backgroundColor(), QColor::fromRgbF(1, 1, 1, 0.8));

  settings.setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  const kit::View* glass = main.child().get();
  settings.setLiquidGlassTransparency(40);
  EXPECT_EQ(main.child().get(), glass);
  // The cast is sound because this style gives a RealLiquidGlassEffectView, as the style table
  // checks.
  EXPECT_EQ(static_cast<const RealLiquidGlassEffectView*>(glass)->configuration().transparency, 40);
  settings.setLiquidGlassMainWindowMaterial(LiquidGlassMaterial::frosted);
  // A new material needs a new glass view, while the transparency above was changed on the
  // existing one.
  EXPECT_NE(main.child().get(), glass);
}

TEST_F(WindowBackgroundsTest, SheetClearsItsWindowOnALaterTurn) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 300));
  auto content = std::make_shared<kit::View>(QRectF(0, 0, 400, 300));
  window->setContentView(content);
  auto placed = LiquidGlassBackgroundView::make(settings);
  auto loose = LiquidGlassBackgroundView::make(settings);  // never put into a window: nothing to clear
  EXPECT_EQ(loose->window(), nullptr);
  content->addSubview(placed);
  // Adding the view must not touch the window yet; the change waits for the next turn of the run
  // loop, which the clock runs below.
  EXPECT_TRUE(window->isOpaque());
  backend.virtualClock().runUntilIdle();
  // Both the opaque flag and the background colour have to change, or the window would still paint
  // behind the sheet.
  EXPECT_FALSE(window->isOpaque());
  EXPECT_EQ(window->backgroundColor().alpha(), 0);
}

TEST_F(WindowBackgroundsTest, BehindWindowBlurFollowsTheStyle) {
  struct Case {
    BackgroundStyle style;
    bool emphasized;
    double alpha;
    // Without a value the view has no appearance of its own and takes the one it inherits.
    std::optional<kit::AppearanceName> appearance;
  };
  const Case cases[] = {
      {BackgroundStyle::transparentWhite, false, 0.8, std::nullopt},
      {BackgroundStyle::realLiquidGlass, false, 1.0, std::nullopt},
      {BackgroundStyle::blurredBackground, true, 0.92, std::nullopt},
      {BackgroundStyle::colorfulBlur, true, 0.92, std::nullopt},
      {BackgroundStyle::darkBlur, true, 1.0, kit::AppearanceName::vibrantDark},
      {BackgroundStyle::appleLaunchpadBlur, true, 1.0, kit::AppearanceName::vibrantDark},
      {BackgroundStyle::blurredBackground, true, 0.92, std::nullopt},  // from vibrant dark back
  };
  // One view goes through all the styles, so a value left over from the style before would show up
  // in the next case.
  BlurredWindowBackgroundView view(settings);
  for (const Case& c : cases) {
    view.setMaterial(kit::VisualEffectMaterial::menu);  // undone by every update
    settings.setBackgroundStyle(c.style);
    EXPECT_EQ(view.material(), kit::VisualEffectMaterial::hudWindow);
    EXPECT_EQ(view.blendingMode(), kit::VisualEffectBlendingMode::behindWindow);
    EXPECT_EQ(view.state(), kit::VisualEffectState::active);
    EXPECT_EQ(view.isEmphasized(), c.emphasized) << rawValue(c.style).toStdString();
    EXPECT_DOUBLE_EQ(view.alphaValue(), c.alpha) << rawValue(c.style).toStdString();
    EXPECT_EQ(view.appearance(), c.appearance) << rawValue(c.style).toStdString();
  }
  DarkBlurredBackgroundView dark;
  dark.setFrame(QRectF(0, 0, 300, 200));
  // This view is in no window that would lay it out, so the layout is asked for directly; the
  // dimming layer gets its size from it.
  dark.layoutSubtreeIfNeeded();
  EXPECT_EQ(dark.dimmingLayer()->frame(), QRectF(0, 0, 300, 200));
  EXPECT_EQ(dark.dimmingLayer()->backgroundColor(), QColor::fromRgbF(0, 0, 0, 0.8));
}

// The host eases towards the screen's rectangle during a drag and the link stops about 0.25 s
// after the last move; a move without the button snaps at once.
TEST_F(WindowBackgroundsTest, WallpaperStaysOnTheScreenWhileTheWindowMoves) {
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  // The wallpaper is put in the cache before the view exists, so the first update finds it under
  // the screen's number.
  settings.cachedWallpaperImageByScreenNumber.insert(1, QImage(64, 40, QImage::Format_RGB32));
  auto window = kit::Window::create(QRectF(200, 100, 600, 400), kit::WindowStyle::borderless);
  auto view = std::make_shared<AppleLaunchpadWallpaperBlurBackgroundView>(settings);
  view->setFrame(QRectF(0, 0, 600, 400));
  window->setContentView(view);
  backend.virtualClock().runUntilIdle();
  // The host covers the whole screen in the window's coordinates: with the window at 200,100 its
  // origin is at -200,-100.
  EXPECT_EQ(view->wallpaperHostView()->frame(), QRectF(-200, -100, 1440, 900));
  EXPECT_EQ(view->backdropApplications(), 1);

  kit::TestWindowServer& server = backend.testWindowServer();
  // A pressed button is what makes the following move a drag; the same kind of move without one is
  // tested at the end.
  server.setPressedMouseButtons(1);
  window->setFrame(QRectF(260, 100, 600, 400));
  EXPECT_TRUE(view->isFollowingDrag());
  EXPECT_EQ(view->wallpaperHostView()->frame().x(), -200);  // eased from the next frame on
  backend.virtualClock().advance(1.0 / 60);
  const double first = view->wallpaperHostView()->frame().x();
  // After one frame the host must be strictly between the old place, -200, and the new one, -260:
  // it has moved but not jumped.
  EXPECT_LT(first, -200);
  EXPECT_GT(first, -260);
  backend.virtualClock().advance(0.1);
  // Little more than 0.1 s has passed since the move, which is within the 0.25 s for which the
  // link keeps running.
  EXPECT_TRUE(view->isFollowingDrag());
  EXPECT_LT(view->wallpaperHostView()->frame().x(), first);
  backend.virtualClock().advance(0.5);
  EXPECT_FALSE(view->isFollowingDrag());
  // Easing alone only comes close to its target, so this exact comparison checks that the host is
  // put on -260 when the link stops.
  EXPECT_EQ(view->wallpaperHostView()->frame(), QRectF(-260, -100, 1440, 900));

  server.setPressedMouseButtons(0);
  window->setFrame(QRectF(300, 150, 600, 400));
  EXPECT_FALSE(view->isFollowingDrag());
  // The clock has not moved since the frame changed, so the host must already be in place when
  // setFrame returns.
  EXPECT_EQ(view->wallpaperHostView()->frame(), QRectF(-300, -150, 1440, 900));
  // Other settings leave the image alone.
  settings.setApplyBlur(!settings.applyBlur());
  // Neither the moves nor the blur setting may apply the image again; the count is still that of
  // the first showing.
  EXPECT_EQ(view->backdropApplications(), 1);
}

TEST_F(WindowBackgroundsTest, WallpaperWithoutABackdropAsksForItOnce) {
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  AppleLaunchpadWallpaperBlurBackgroundView view(settings);
  view.update();
  // The view is in no window, yet it settles on screen 1, the only one there is.
  EXPECT_EQ(view.lastAppliedScreenNumber(), 1);
  EXPECT_EQ(view.backdropApplications(), 0);
  // Writing to the cache does not raise the snapshot version, and the view goes by the version, so
  // the new image is not noticed yet.
  settings.cachedWallpaperImageByScreenNumber.insert(1, QImage(64, 40, QImage::Format_RGB32));
  view.update();
  EXPECT_EQ(view.backdropApplications(), 0);  // same version: nothing re-read
  settings.setWallpaperSnapshotVersion(settings.wallpaperSnapshotVersion() + 1);
  // The backdrop is prepared by a worker, so the clock has to run before the result can be
  // applied.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(view.backdropApplications(), 1);
}

// The backdrop is filtered and scaled off the main thread: the window shows black until the
// result comes on the main queue, a result overtaken by a newer wallpaper is never shown, and
// the settings keep the backdrop made for the screen's current wallpaper.
TEST_F(WindowBackgroundsTest, WallpaperBackdropComesFromAWorkerAndOnlyTheLatestShows) {
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  QImage first(64, 40, QImage::Format_RGB32);
  first.fill(Qt::red);
  settings.cachedWallpaperImageByScreenNumber.insert(1, first);
  auto window = kit::Window::create(QRectF(0, 0, 720, 450), kit::WindowStyle::borderless);
  auto view = std::make_shared<AppleLaunchpadWallpaperBlurBackgroundView>(settings);
  view->setFrame(QRectF(0, 0, 720, 450));
  window->setContentView(view);
  // The layer is taken from the host once, and the checks below follow its contents from black to
  // the finished backdrop.
  const kit::LayerPtr& host = view->wallpaperHostView()->layer();
  EXPECT_TRUE(host->contents().isNull());
  EXPECT_EQ(host->backgroundColor(), QColor(Qt::black));

  // A new wallpaper before the first result is shown: only the blue one reaches the layer.
  QImage second(64, 40, QImage::Format_RGB32);
  second.fill(Qt::blue);
  settings.cachedWallpaperImageByScreenNumber.insert(1, second);
  // The clock has not run since the view was set up, so the red wallpaper's result is still
  // pending when the blue one is requested.
  settings.setWallpaperSnapshotVersion(settings.wallpaperSnapshotVersion() + 1);
  EXPECT_TRUE(host->contents().isNull());
  backend.virtualClock().runUntilIdle();
  // One application means the red result was dropped on arrival, not shown briefly and then
  // replaced.
  EXPECT_EQ(view->backdropApplications(), 1);
  const QImage shown = host->contents();
  ASSERT_EQ(shown.size(), QSize(1440, 900));  // the screen at its pixel size
  const QColor middle = shown.pixelColor(720, 450);
  // The filter may shift the colour, so the limits are loose but still tell a blue backdrop from a
  // red one.
  EXPECT_GT(middle.blue(), 200);
  EXPECT_LT(middle.red(), 20);
  // The blue backdrop is kept for the screen; the red one, made from a replaced wallpaper, is not.
  ASSERT_TRUE(settings.launchpadBackdropByScreenNumber.contains(1));
  // The cache key identifies the image data and not how it looks. Copies of a QImage share it, so
  // a match proves the backdrop was made from this very wallpaper.
  EXPECT_EQ(settings.launchpadBackdropByScreenNumber.value(1).wallpaper.cacheKey(), second.cacheKey());
}

TEST_F(WindowBackgroundsTest, PictureSizesGrowInStepsOf256) {
  // The longer side times the scale is rounded up to a multiple of 256: 500 * 2 = 1000 becomes
  // 1024, 500 becomes 512, and 100 becomes 256.
  EXPECT_EQ(ColorfulBlurBackgroundView::maxPixelSize(QSizeF(500, 400), 2), 1024);
  EXPECT_EQ(ColorfulBlurBackgroundView::maxPixelSize(QSizeF(500, 400), 1), 512);
  EXPECT_EQ(ColorfulBlurBackgroundView::maxPixelSize(QSizeF(100, 50), 1), 256);
  // The scale enters the key as a whole percentage, so 1.5 reads 150.
  EXPECT_EQ(ColorfulBlurBackgroundView::baseKey("/p.jpg", 512, 1.5), QStringLiteral("/p.jpg|max=512|scale=150"));
}

// Two updates with the same settings start one request; a result that arrives after the style
// changed is not shown; a picture in Downloads chosen without a bookmark shows the gradient.
TEST_F(WindowBackgroundsTest, PictureViewLoadsOnceAndDropsLateResults) {
  const QString picture = backend.paths().home + "/Pictures/p.jpg";
  // Saving an image does not create directories, so the folder is made first.
  QDir().mkpath(QFileInfo(picture).absolutePath());
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  settings.setBackgroundStyle(BackgroundStyle::colorfulBlur);
  settings.setCustomBackgroundImagePath(picture);
  auto window = kit::Window::create(QRectF(0, 0, 600, 400), kit::WindowStyle::borderless);
  auto view = std::make_shared<ColorfulBlurBackgroundView>(settings);
  view->setFrame(QRectF(0, 0, 600, 400));
  window->setContentView(view);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(view->requestCount(), 1);
  view->update();
  view->update();
  backend.virtualClock().runUntilIdle();
  // The two updates find the settings unchanged and must not ask for the picture again.
  EXPECT_EQ(view->requestCount(), 1);
  EXPECT_FALSE(view->backgroundImageView()->layer()->contents().isNull());
  EXPECT_FALSE(view->showsGradient());

  // The Launchpad blur is switched off first because it rules out the overlay that the next
  // setting should bring.
  settings.setApplyLaunchpadBlurToBackgroundImage(false);
  settings.setApplyBlur(true);
  EXPECT_NE(view->blurOverlay(), nullptr);
  // The blur overlay and the dim overlay are separate; turning the blur on leaves only the first.
  EXPECT_EQ(view->dimOverlay(), nullptr);
  settings.setApplyLaunchpadBlurToBackgroundImage(true);  // the Launchpad blur takes no overlay
  EXPECT_EQ(view->blurOverlay(), nullptr);

  settings.setCustomBackgroundImagePath(backend.paths().home + "/Downloads/p.jpg");
  view->update();
  // The clock has not run since the path changed, so the gradient must show at once, not after a
  // failed load.
  EXPECT_TRUE(view->showsGradient());
}

TEST_F(WindowBackgroundsTest, PictureViewRetriesWithoutSizeOnlyWhileItLives) {
  settings.setBackgroundStyle(BackgroundStyle::colorfulBlur);
  const auto retriesLogged = [] { return LogManager::shared().getAllLogs().count(QStringLiteral("bounds not ready")); };
  // The log is shared by the whole process, so the lines already there are subtracted later.
  const qsizetype before = retriesLogged();
  {
    auto parent = std::make_shared<kit::View>();
    // The view never gets a frame, so its bounds stay empty and each attempt to load ends in
    // another retry.
    auto view = std::make_shared<ColorfulBlurBackgroundView>(settings);
    parent->addSubview(view);
    backend.virtualClock().runUntilIdle();
    backend.virtualClock().advance(0.2);
  }
  // The view and its parent are gone by now. Retries that went on without them would keep adding
  // lines during this second and push the count past the upper limit.
  backend.virtualClock().advance(1.0);
  const qsizetype retries = retriesLogged() - before;
  EXPECT_GE(retries, 1);
  EXPECT_LE(retries, 6);
}

}  // namespace
