// The launch icon flight: the sampled curve, the back-dating to the mouse-up, the snapshot and
// overlay window found through the marker, and the end timer of each flight.

#include "grid/launch_icon_flight.h"

#include "kit/application.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// 0.3 s at 120 samples a second makes 36 steps and so 37 samples, both ends included. The scale
// reaches 2 at 0.23 s and holds, while the opacity keeps falling to the end.
TEST(LaunchIconFlightCurve, ThirtySevenSamplesGrowToTwiceBy023AndFadeOutBy03) {
  const std::vector<AppLaunchIconFlight::Sample> samples = AppLaunchIconFlight::samples();
  ASSERT_EQ(samples.size(), 37u);
  EXPECT_DOUBLE_EQ(samples.front().scale, 1.0);
  EXPECT_DOUBLE_EQ(samples.front().opacity, 1.0);
  EXPECT_DOUBLE_EQ(samples.back().time, 0.3);
  EXPECT_DOUBLE_EQ(samples.back().keyTime, 1.0);
  EXPECT_DOUBLE_EQ(samples.back().opacity, 0.0);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / 120;
    EXPECT_DOUBLE_EQ(samples[i].time, t);
    EXPECT_DOUBLE_EQ(samples[i].keyTime, t / 0.3);
    EXPECT_NEAR(samples[i].opacity, std::pow(1 - t / 0.3, 1.68), 1e-12);
    // 0.23 * 120 = 27.6, so sample 28 is the first to reach the full size.
    if (t >= 0.23) {
      EXPECT_DOUBLE_EQ(samples[i].scale, 2.0) << i;
    }
    if (i > 0) {
      EXPECT_GE(samples[i].scale, samples[i - 1].scale);
    }
  }
  // Sample 12 (0.1 s): 1 + 1 − (1 − 0.1 / 0.23)^1.5.
  EXPECT_NEAR(samples[12].scale, 2 - std::pow(1 - 0.1 / 0.23, 1.5), 1e-12);
  EXPECT_LT(samples[27].scale, 2.0);  // 0.225 s
  EXPECT_DOUBLE_EQ(samples[28].scale, 2.0);  // 0.2333 s
}

// The start goes back by the age of the mouse up less 8 ms: an age of 30 ms gives 22. An age of
// 200 ms is cut to 50, so that a late launch does not skip most of the flight.
TEST(LaunchIconFlightCurve, StartIsBackDatedToTheMouseUpByAtMost50Ms) {
  kit::Event up;
  up.type = kit::EventType::leftMouseUp;
  up.timestamp = 10.0 - 0.030;
  EXPECT_NEAR(AppLaunchIconFlight::startTime(10.0, &up), 10.0 - 0.022, 1e-12);
  up.timestamp = 10.0 - 0.200;
  EXPECT_NEAR(AppLaunchIconFlight::startTime(10.0, &up), 10.0 - 0.050, 1e-12);
  // An age of zero would put the start 8 ms ahead, so it is held at the current time.
  up.timestamp = 10.0;
  EXPECT_DOUBLE_EQ(AppLaunchIconFlight::startTime(10.0, &up), 10.0) << "never in the future";
  kit::Event down = up;
  down.type = kit::EventType::leftMouseDown;
  down.timestamp = 9.97;
  // Only a mouse up moves the start. A mouse down of the same age, or no event at all, starts the
  // flight now.
  EXPECT_DOUBLE_EQ(AppLaunchIconFlight::startTime(10.0, &down), 10.0);
  EXPECT_DOUBLE_EQ(AppLaunchIconFlight::startTime(10.0, nullptr), 10.0);
}

// Sets up one 2x screen, a launcher window at (100, 50) and a 64 point marker at (200, 100) in it.
// The marker's centre is therefore at (332, 182) on the screen, which the overlay's expected frame
// is built from.
class LaunchIconFlightTest : public ::testing::Test {
 protected:
  LaunchIconFlightTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800), 2.0, 1,
                                                           120.0, QStringLiteral("Main")}});
    launcher = kit::Window::create(QRectF(100, 50, 600, 400), kit::WindowStyle::borderless);
    launcher->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    launcher->makeKeyAndOrderFront();
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("Notes");
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::yellow);
    app.icon = icon;
    // The id is derived from the app, so a flight started without a marker id can still find this
    // view.
    marker = kit::View::make<AppLaunchIconMarkerView>(AppLaunchIconFlight::gridMarkerId(app.id));
    marker->setFrame(QRectF(200, 100, 64, 64));
    launcher->contentView()->addSubview(marker);
  }
  ~LaunchIconFlightTest() override {
    // The flight state is static and would carry over into the next test. It is torn down here,
    // while the launcher and the backend still exist.
    AppLaunchIconFlight::tearDown();
    launcher->orderOut();
  }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> launcher;
  std::shared_ptr<AppLaunchIconMarkerView> marker;
  AppInfo app;
};

TEST_F(LaunchIconFlightTest, PrepareRendersTheSnapshotAndPlacesTheOverlayOverTheIcon) {
  const auto prepared = AppLaunchIconFlight::prepare(app, marker->markerId(), 64, 12);
  ASSERT_TRUE(prepared);
  // The image is drawn for the icon at its largest: 64 points * 2 for the growth * 2 pixels per
  // point = 256. The corner radius follows the same way, 12 * 4 = 48.
  EXPECT_EQ(prepared->image.size(), QSize(256, 256));
  EXPECT_DOUBLE_EQ(prepared->side, 168);
  EXPECT_DOUBLE_EQ(prepared->scale, 2.0);
  EXPECT_EQ(prepared->image.pixelColor(0, 0).alpha(), 0) << "corners cut by the 48 px radius";
  EXPECT_EQ(prepared->image.pixelColor(128, 128), QColor(Qt::yellow));
  kit::Window* overlay = AppLaunchIconFlight::overlayWindow();
  ASSERT_NE(overlay, nullptr);
  // The overlay is centred on the icon: half of 168 is 84, so its origin is (332 - 84, 182 - 84) =
  // (248, 98). The doubled icon is 128 points wide and leaves 20 on each side.
  EXPECT_EQ(overlay->frame(), QRectF(100 + 232 - 84, 50 + 132 - 84, 168, 168));
  // The overlay lies above the launcher, so it must let clicks through to it.
  EXPECT_TRUE(overlay->ignoresMouseEvents());
  EXPECT_EQ(overlay->level(), launcher->level() + 1);
  EXPECT_TRUE(overlay->isVisible());

  // The same marker, size and scale reuse the image.
  const int renders = AppLaunchIconFlight::renderCount();
  ASSERT_TRUE(AppLaunchIconFlight::start(app, std::nullopt, false, 64, 12));
  EXPECT_EQ(AppLaunchIconFlight::renderCount(), renders);
}

// One obstacle at a time: an app without an icon, a size of zero, a hidden marker, a launcher that
// is off screen. The marker is shown again before the last check, so that only the window can be
// the cause there.
TEST_F(LaunchIconFlightTest, NothingFliesWithoutAnIconOnScreen) {
  AppInfo empty = app;
  empty.isEmptyIcon = true;
  EXPECT_FALSE(AppLaunchIconFlight::start(empty, std::nullopt, false, 64, 12));
  EXPECT_FALSE(AppLaunchIconFlight::start(app, std::nullopt, false, 0, 12));
  marker->setHidden(true);
  EXPECT_FALSE(AppLaunchIconFlight::start(app, std::nullopt, false, 64, 12));
  marker->setHidden(false);
  launcher->orderOut();
  EXPECT_FALSE(AppLaunchIconFlight::start(app, std::nullopt, false, 64, 12));
  EXPECT_FALSE(AppLaunchIconFlight::isFlying());
}

TEST_F(LaunchIconFlightTest, TheFlyingLayerFollowsTheCurveAndEndsAtItsOwnTime) {
  ASSERT_TRUE(AppLaunchIconFlight::start(app, std::nullopt, true, 64, 12));
  EXPECT_TRUE(AppLaunchIconFlight::isFlying());
  kit::Window* overlay = AppLaunchIconFlight::overlayWindow();
  ASSERT_EQ(overlay->contentView()->layer()->sublayers().size(), 1u);
  const kit::LayerPtr layer = overlay->contentView()->layer()->sublayers().front();
  EXPECT_EQ(layer->bounds(), QRectF(0, 0, 64, 64));
  // The middle of the 168 point overlay, so the icon grows evenly in all directions.
  EXPECT_EQ(layer->position(), QPointF(84, 84));
  EXPECT_DOUBLE_EQ(layer->shadowOpacity(), 0.3);
  // The clock has not moved since the start and no mouse up was involved, so this is also the time
  // the animation begins.
  const double t0 = backend.clock().mediaTime();
  const auto at = [&](double t) { return layer->presentation(t0 + t); };
  EXPECT_NEAR(at(0).transform.m11(), 1.0, 1e-9);
  EXPECT_NEAR(at(28 / 120.0).transform.m11(), 2.0, 1e-9);  // the first sample past 0.23 s
  EXPECT_NEAR(at(0.26).transform.m11(), 2.0, 1e-9);
  // Half of the 0.3 s has passed, which leaves an opacity of 0.5^1.68, about 0.31.
  EXPECT_NEAR(at(0.15).opacity, std::pow(0.5, 1.68), 1e-9);
  EXPECT_NEAR(at(0.3).opacity, 0.0, 1e-9);

  // A second flight before the first ends: the first one's timer leaves it alone.
  backend.virtualClock().advance(0.2);
  // The first flight would end at 0.3 and the second, started at 0.2, ends at 0.5. At 0.31 the
  // first timer has already fired and the icon must still fly; at 0.51 everything is gone.
  ASSERT_TRUE(AppLaunchIconFlight::start(app, std::nullopt, false, 64, 12));
  backend.virtualClock().advance(0.11);
  EXPECT_TRUE(AppLaunchIconFlight::isFlying());
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(AppLaunchIconFlight::isFlying());
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(overlay->contentView()->layer()->sublayers().empty());
  // The end of a flight also drops the prepared image, so the next launch prepares its own.
  EXPECT_FALSE(AppLaunchIconFlight::prepared());
}

TEST_F(LaunchIconFlightTest, AFlightStartedByAMouseUpBeginsAtTheMouseUp) {
  backend.virtualClock().advance(1);
  // Prepared ahead, as on a press, so the start inside the monitor finds the image ready.
  AppLaunchIconFlight::prepare(app, marker->markerId(), 64, 12);
  backend.virtualClock().advance(0.03);
  kit::Event up = kit::Event::mouse(kit::EventType::leftMouseUp, QPointF(1, 1));
  up.timestamp = backend.clock().mediaTime() - 0.03;
  bool started = false;
  // Starting from within a monitor makes the mouse up the event being handled, which is where the
  // flight takes its timestamp from.
  const kit::MonitorToken monitor =
      backend.application().addLocalMonitor(kit::EventMasks::leftMouseUp, [&](const kit::Event& event) {
        started = AppLaunchIconFlight::start(app, std::nullopt, false, 64, 12);
        return std::optional<kit::Event>(event);
      });
  backend.application().sendEvent(up);
  // The handler refers to local variables of this test, so it must not stay installed.
  backend.application().removeMonitor(monitor);
  ASSERT_TRUE(started);
  const kit::LayerPtr layer = AppLaunchIconFlight::overlayWindow()->contentView()->layer()->sublayers().front();
  const kit::Animation* scale = layer->animation(QStringLiteral("launchScale"));
  ASSERT_NE(scale, nullptr);
  // The event is 30 ms old, and 8 ms less than that gives 22.
  EXPECT_NEAR(scale->beginTime, backend.clock().mediaTime() - 0.022, 1e-9);
  // The end timer runs at the real end of the back-dated animation.
  backend.virtualClock().advance(0.3 - 0.022 - 0.001);
  EXPECT_TRUE(AppLaunchIconFlight::isFlying());
  backend.virtualClock().advance(0.002);
  EXPECT_FALSE(AppLaunchIconFlight::isFlying());
}

// The prepared image is dropped and the window hidden, but the window object itself stays
// available.
TEST_F(LaunchIconFlightTest, TearDownAfterAPressWithoutLaunchRemovesTheOverlay) {
  ASSERT_TRUE(AppLaunchIconFlight::prepare(app, marker->markerId(), 64, 12));
  AppLaunchIconFlight::tearDown();
  EXPECT_FALSE(AppLaunchIconFlight::prepared());
  EXPECT_FALSE(AppLaunchIconFlight::overlayWindow()->isVisible());
}

}  // namespace
