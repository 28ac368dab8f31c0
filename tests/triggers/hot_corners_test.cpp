// Hot corners: the settings as kept and read back (bad values keep the defaults), the hit test
// (tolerance, release square, cooldown, modifier, the screen under or nearest the pointer), the
// monitors' life with the health check, and the verified show across workspaces on the virtual
// clock.

#include "triggers/hot_corners_manager.h"

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/spaces.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;

kit::ScreenInfo screen(QRectF frame) {
  kit::ScreenInfo info;
  info.frame = frame;
  info.visibleFrame = frame;
  return info;
}

class HotCornersTest : public ::testing::Test {
 protected:
  HotCornersTest() {
    backend.testWindowServer().setGlobalEventsAvailable(kit::EventMasks::any);
    backend.simulatedScreens().setScreens({screen(QRectF(0, 0, 1920, 1080)), screen(QRectF(1920, 0, 1280, 800))});
  }

  std::unique_ptr<HotCornersManager> make() {
    HotCornersHooks h;
    h.closeMainWindow = [this](bool) {
      steps << "close";
      if (window) window->orderOut();
    };
    h.extendLaunchAnimationHold = [this](double) { steps << "hold"; };
    h.applyAppVisibility = [this] { steps << "visibility"; };
    h.showMainWindow = [this] {
      steps << "show";
      if (window && showWorks) window->orderFront();
      return true;
    };
    h.appVisibility = [] { return QStringLiteral("DockOnly"); };
    h.log = [this](const QString& line) { lines << line; };
    return std::make_unique<HotCornersManager>(kit::standardUserDefaults(), std::move(h));
  }
  // The pointer moves to `p` outside the program with `flags` held.
  void move(QPointF p, kit::ModifierFlags flags = 0) {
    backend.simulatedScreens().setPointerLocation(p);
    kit::Event e = kit::Event::mouse(kit::EventType::mouseMoved, p, flags);
    e.locationOnScreen = p;
    backend.testWindowServer().injectGlobalEvent(e);
    backend.virtualClock().runUntilIdle();
  }
  int fired() const { return static_cast<int>(lines.filter(QStringLiteral("Hot corner activated: ")).size()); }
  const QStringList& logLines() const { return lines; }
  qsizetype logged(const QString& text) const { return lines.count(text); }
  std::shared_ptr<kit::Window> makeLauncherWindow() {
    window = kit::Window::create(QRectF(0, 0, 800, 600));
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    return window;
  }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  bool showWorks = true;
  QStringList steps;
  QStringList lines;
};

TEST_F(HotCornersTest, SettingsAreKeptAndBadValuesKeepTheDefaults) {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  struct Case {
    QVariant corners;
    QVariant modifier;
    QList<HotCorner> expectedCorners;
    ActivationModifier expectedModifier;
  };
  const Case cases[] = {
      {QVariantList{"Top Left", "Middle"}, "Shift", {HotCorner::topLeft}, ActivationModifier::shift},
      {QVariantList{"Top Left", 3}, "Hyper", {HotCorner::bottomLeft}, ActivationModifier::none},
      {QVariant(3), QVariant(2), {HotCorner::bottomLeft}, ActivationModifier::none},
      {QVariantList{"Nowhere"}, "Command", {}, ActivationModifier::command},
  };
  for (const Case& c : cases) {
    defaults.set(QStringLiteral("enabledHotCorners"), c.corners);
    defaults.set(QStringLiteral("hotCornersActivationModifier"), c.modifier);
    const auto corners = make();
    EXPECT_EQ(corners->enabledCorners(), c.expectedCorners);
    EXPECT_EQ(corners->activationModifier(), c.expectedModifier);
    EXPECT_FALSE(corners->isEnabled());
  }
  const auto corners = make();
  int posted = 0;
  kit::notificationCenter().addObserver(QStringLiteral("HotCornersSettingsChanged"),
                                        [&posted](const kit::Notification&) { ++posted; });
  corners->toggleCorner(HotCorner::bottomRight);
  corners->toggleCorner(HotCorner::topRight);
  corners->setEnabled(true);
  corners->assignIsEnabled(true);  // the same value: still kept and posted
  EXPECT_EQ(posted, 4);
  EXPECT_EQ(logged(QStringLiteral("HotCornersManager: No monitoring change needed (same value)")), 1);
  EXPECT_EQ(defaults.stringArray(QStringLiteral("enabledHotCorners")), (QStringList{"Top Right", "Bottom Right"}));
  EXPECT_TRUE(defaults.boolValue(QStringLiteral("hotCornersEnabled")));
  // Enabled at start: monitoring starts at once.
  const auto again = make();
  EXPECT_TRUE(again->isMonitoring());
  EXPECT_TRUE(again->mouseMonitor.has_value());
}

TEST_F(HotCornersTest, ACornerFiresOnceAndAgainOnlyAfterLeavingItsSquareAndTheCooldown) {
  const auto corners = make();
  corners->toggleCorner(HotCorner::topRight);
  corners->setEnabled(true);
  struct Step {
    double wait;
    QPointF at;
    kit::ModifierFlags flags;
    int firedSoFar;
  };
  const Step steps[] = {
      {0, {100, 500}, 0, 0},
      {0, {2, 1078}, 0, 1},        // within 2.5 points of (0, 1080)
      {0.6, {1, 1079}, 0, 1},      // resting in the corner: latched
      {0, {11, 1069}, 0, 1},       // still inside the 24-point release square
      {0, {1, 1079}, 0, 1},
      {0, {13, 1079}, 0, 1},       // left the square: released
      {0, {0, 1080}, 0, 2},        // the bottom edge belongs to the screen
      {0.2, {300, 300}, 0, 2},     // within the cooldown nothing happens, not even a release
      {0.1, {1, 1079}, 0, 2},
      {0.3, {1, 1079}, 0, 2},      // the latch held through the cooldown
      {0, {13, 1077}, 0, 2},       // released ...
      {0, {3, 1077}, 0, 2},        // ... and 3 points off the corner: outside its 5-point square
      {0, {1919, 1}, 0, 3},        // the first screen's top right
      {0.6, {1920, 1}, 0, 3},      // the second screen's left edge: its top left is not enabled
      {0, {3199, 1}, 0, 4},        // the second screen's top right
  };
  for (const Step& s : steps) {
    backend.virtualClock().advance(s.wait);
    move(s.at, s.flags);
    EXPECT_EQ(fired(), s.firedSoFar) << s.at.x() << "," << s.at.y();
  }
}

TEST_F(HotCornersTest, TheModifierGateAndTheNearestScreen) {
  const auto corners = make();
  corners->setActivationModifier(ActivationModifier::command);
  corners->setEnabled(true);
  move({1, 1079});
  EXPECT_EQ(fired(), 0);
  move({1, 1079}, MF::command | MF::shift);  // the next movement with Command held fires
  EXPECT_EQ(fired(), 1);

  // A point off every screen belongs to the nearest; ties go to the earlier screen.
  const QList<kit::ScreenInfo> screens{screen(QRectF(0, 0, 100, 100)), screen(QRectF(200, 0, 100, 100))};
  EXPECT_EQ(HotCornersManager::screenFor(screens, {150, 50}), &screens[0]);
  EXPECT_EQ(HotCornersManager::screenFor(screens, {151, 50}), &screens[1]);
  EXPECT_EQ(HotCornersManager::screenFor(screens, {250, 0}), &screens[1]);  // top edge: outside, yet nearest
  EXPECT_EQ(HotCornersManager::screenFor({}, {0, 0}), nullptr);
}

TEST_F(HotCornersTest, TheHealthCheckRestartsMonitoringWithoutAGlobalMonitor) {
  backend.testWindowServer().setGlobalEventsAvailable(0);  // no desktop to watch
  const auto corners = make();
  corners->setEnabled(true);
  EXPECT_FALSE(corners->mouseMonitor.has_value());
  EXPECT_TRUE(corners->localMouseMonitor.has_value());
  backend.virtualClock().advance(10);
  EXPECT_EQ(logged(QStringLiteral("HotCornersManager: Health check – global monitor missing, restarting monitoring")), 2);
  corners->setEnabled(false);
  EXPECT_FALSE(corners->localMouseMonitor.has_value());
  backend.virtualClock().advance(10);
  EXPECT_EQ(logged(QStringLiteral("HotCornersManager: Health check – global monitor missing, restarting monitoring")), 2);
}

TEST_F(HotCornersTest, AShowThatWorksIsVerifiedOnceAndACloseRightAfterIsSuppressed) {
  makeLauncherWindow();
  const auto corners = make();
  corners->setEnabled(true);
  move({1, 1079});
  EXPECT_EQ(steps, (QStringList{"hold", "visibility", "show"}));
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Verification: Tilefold window is visible")), 1);
  // Reached again within 0.5 s of the show: the toggle does not close it.
  corners->toggleLauncherFromCorner();
  EXPECT_EQ(logged(QStringLiteral("HotCornersManager: Suppressing immediate close (opened recently)")), 1);
  backend.virtualClock().advance(0.4);
  corners->toggleLauncherFromCorner();
  EXPECT_EQ(steps.last(), "close");
}

TEST_F(HotCornersTest, AShowThatNeverWorksRetriesTwoSeriesAndRestoresTheVisibilityAt3_6s) {
  makeLauncherWindow();
  showWorks = false;
  const auto corners = make();
  corners->setEnabled(true);
  kit::application().setActivationPolicy(kit::ActivationPolicy::accessory);
  const double start = backend.virtualClock().mediaTime();
  move({1, 1079});
  QList<double> verifications;
  std::optional<double> restored;
  for (int i = 0; i < 500 && !restored; ++i) {
    backend.virtualClock().advance(0.01);
    const double at = backend.virtualClock().mediaTime() - start;
    const auto lines = logLines();
    const qsizetype failed = lines.filter(QStringLiteral("[HotCorners] Verification failed")).size() +
                             lines.count(QStringLiteral("[HotCorners] Final retry failed – temporarily switching activation policy to .regular and retrying"));
    while (verifications.size() < failed) verifications << at;
    if (lines.contains(QStringLiteral("[HotCorners] Restored configured app visibility after failure: DockOnly"))) restored = at;
  }
  ASSERT_EQ(verifications.size(), 6);
  const double expected[] = {0.2, 0.75, 1.65, 1.85, 2.4, 3.3};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(verifications[i], expected[i], 0.011) << i;
  ASSERT_TRUE(restored);
  EXPECT_NEAR(*restored, 3.6, 0.011);
  EXPECT_EQ(steps.count("show"), 6);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Verification failed (attempt #1) – retrying show")), 2);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Verification failed after retries – giving up")), 1);
  EXPECT_EQ(kit::application().activationPolicy(), kit::ActivationPolicy::regular);  // the shell's visibility restores it
}

TEST_F(HotCornersTest, AWorkspaceChangeWhileHiddenShowsTheWindowAgain) {
  makeLauncherWindow();
  showWorks = false;
  const auto corners = make();
  corners->setEnabled(true);
  move({1, 1079});
  backend.virtualClock().advance(0.1);
  showWorks = true;
  kit::notificationCenter().post(kit::activeSpaceDidChangeNotification);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Active space changed → retrying show (fullscreen/Spaces mitigation)")), 1);
  EXPECT_TRUE(window->isVisible());
  backend.virtualClock().advance(0.25);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Space-change retry succeeded (window visible)")), 1);
  // The watch is gone: a later change does nothing.
  kit::notificationCenter().post(kit::activeSpaceDidChangeNotification);
  EXPECT_EQ(logged(QStringLiteral("[HotCorners] Active space changed → retrying show (fullscreen/Spaces mitigation)")), 1);
}

}  // namespace
