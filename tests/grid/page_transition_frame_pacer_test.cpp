// The frame pacer: link start and stop, timed and visible pacing, retries, cadence restarts,
// next-frame blocks, and the presented-cadence log lines with their rate limit.

#include "paging_fixture.h"

namespace {

using Summary = PresentationCadenceMonitor::Summary;

// Tests either let the virtual clock drive the link or feed summaries through report(), which
// needs neither a link nor a window. The pacer's lines collect in logLines, and advancing the
// clock also moves the rate limit on.
class FramePacerTest : public PagingFixture {
 protected:
  // A usable summary of a 0.5 s transition that ends now.
  Summary summary(double slowShare) {
    Summary s;
    s.end = clock.mediaTime();
    s.start = s.end - 0.5;
    s.expectedInterval = 1.0 / 120.0;
    // 0.5 s at 120 Hz holds 60 frames, with 59 intervals between them. The share of slow intervals
    // is the one measure that varies, so it alone decides between healthy and degraded.
    s.presentedFrames = 60;
    s.intervalCount = 59;
    s.medianInterval = 1.0 / 120.0;
    s.slowIntervalShare = slowShare;
    return s;
  }
  void report(double slowShare) { pacer->reportPresentedCadence(summary(slowShare), QStringLiteral("main-grid:Standard")); }
  void useScreenOf(double rate) {
    kit::ScreenInfo screen = *backend.screens().mainScreen();
    screen.refreshRate = rate;
    backend.simulatedScreens().setScreens({screen});
  }
};

TEST_F(FramePacerTest, ALinkRunsAtTheScreensFullRateWhileTheLauncherIsVisible) {
  pacer->startDisplayLink();
  EXPECT_FALSE(pacer->hasDisplayLink()) << "no launcher window";
  showLauncherWindow();
  pacer->startDisplayLink();
  ASSERT_TRUE(pacer->hasDisplayLink());
  EXPECT_DOUBLE_EQ(pacer->displayLink()->frameInterval(), 1.0 / 120.0);
  ASSERT_TRUE(pacer->heartbeatLayer());
  EXPECT_EQ(pacer->heartbeatLayer()->superlayer(), window->contentView()->layer().get());
  advance(1.0 / 120.0);
  const double first = pacer->heartbeatLayer()->opacity();
  advance(1.0 / 120.0);
  EXPECT_NE(pacer->heartbeatLayer()->opacity(), first) << "flips every frame";
}

TEST_F(FramePacerTest, AFixed60HzScreenGetsNoLinkAndRunsNextFrameBlocksAtOnce) {
  useScreenOf(60);
  showLauncherWindow();
  pacer->paceTransition(QStringLiteral("main-grid:Fast"), 0.5, 1.5);
  EXPECT_FALSE(pacer->hasDisplayLink());
  EXPECT_FALSE(monitor->isSessionActive());
  bool ran = false;
  // No tick comes without a link, so the block must run inside the call or it would be left
  // waiting.
  pacer->runOnNextFrame([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// The second call comes at 0.3 s, which moves the stop from 0.5 s to 0.8 s: the link is there at
// 0.79 s and gone at 0.81 s.
TEST_F(FramePacerTest, EachPaceMovesTheStopToItsDurationAfterTheLatestCall) {
  showLauncherWindow();
  pacer->pace(0.5);
  advance(0.3);
  pacer->pace(0.5);
  advance(0.49);
  EXPECT_TRUE(pacer->hasDisplayLink());
  advance(0.02);
  EXPECT_FALSE(pacer->hasDisplayLink());
}

// Once the retries are spent, a window that appears later does not start the link; pacing has to
// be ended and begun again.
TEST_F(FramePacerTest, VisiblePacingKeepsItsFirstStartTimeAndRetriesAMissingWindowFiveTimes) {
  const double start = clock.mediaTime();
  pacer->beginVisiblePacing();
  advance(0.5);
  pacer->beginVisiblePacing();
  EXPECT_EQ(pacer->visibleSince(), start);
  advance(1.0);  // all retries used
  showLauncherWindow();
  advance(1.0);
  EXPECT_FALSE(pacer->hasDisplayLink());

  pacer->endVisiblePacing();
  pacer->beginVisiblePacing();
  EXPECT_TRUE(pacer->hasDisplayLink());
  advance(3);
  EXPECT_TRUE(pacer->hasDisplayLink()) << "no timed stop while visible";
  pacer->endVisiblePacing();
  EXPECT_FALSE(pacer->hasDisplayLink());
}

TEST_F(FramePacerTest, ASlowTickCadenceRestartsTheLinkAtMostOnceInFiveSeconds) {
  showLauncherWindow();
  pacer->beginVisiblePacing();
  pacer->endVisiblePacing();  // stop the real ticks; frames are fed by hand
  pacer->beginVisiblePacing();
  const int before = pacer->restartCount();
  double t = clock.mediaTime();
  // Feeds one frame by hand. The clock stands still while t moves on, so the cadence is judged by
  // the frame times passed in.
  auto tick = [&](double interval) {
    t += interval;
    pacer->displayLinkDidFire({t, t + interval});
  };
  tick(1.0 / 60.0);  // the first tick only sets the start of the window
  // 29 intervals of 1/60 s make 0.483 s, just short of the window.
  for (int i = 0; i < 29; ++i) tick(1.0 / 60.0);
  EXPECT_EQ(pacer->restartCount(), before) << "judged after 0.5 s";
  tick(1.0 / 60.0);
  tick(1.0 / 60.0);  // 0.5 s reached, whatever the rounding of the sum
  EXPECT_EQ(pacer->restartCount(), before + 1);
  for (int i = 0; i < 120; ++i) tick(1.0 / 60.0);
  EXPECT_EQ(pacer->restartCount(), before + 1) << "not again within 5 s";
}

// A waiting block runs once, whichever comes first: the next tick, the fallback or the stop.
TEST_F(FramePacerTest, StoppingRunsWaitingBlocksAndAStaleFlushDoesNothing) {
  showLauncherWindow();
  pacer->pace(1);
  advance(0.05);
  std::vector<int> ran;
  pacer->runOnNextFrame([&] { ran.push_back(1); });
  EXPECT_TRUE(ran.empty());
  advance(1.0 / 120.0);
  EXPECT_EQ(ran, std::vector<int>{1}) << "run by the next tick";
  advance(0.05);
  EXPECT_EQ(ran, std::vector<int>{1}) << "the fallback finds it gone";
  pacer->runOnNextFrame([&] { ran.push_back(2); });
  // Ends the link here even though pace() started it, and runs the waiting block inside the call,
  // since no further tick would run it.
  pacer->endVisiblePacing();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// The first report is written at 0 s, those at 5 s and 10 s are counted, and the one at 35 s is
// written and names the 2 held back.
TEST_F(FramePacerTest, DegradationLinesAreLimitedToOneIn30SecondsAndCountTheRest) {
  report(0.25);
  ASSERT_EQ(logLines.size(), 1);
  EXPECT_EQ(logLines[0],
            "ProMotion presented cadence degraded (main-grid:Standard: 120 fps presented, 25% missed refreshes, "
            "median interval 8.33 ms, main thread late 0%; lowPower=false, thermal=0)");
  advance(5);
  report(0.3);
  advance(5);
  report(0.5);
  EXPECT_EQ(logLines.size(), 1);
  EXPECT_EQ(pacer->suppressedDegradedLogs(), 2);
  advance(25);
  report(0.3);
  ASSERT_EQ(logLines.size(), 2);
  EXPECT_TRUE(logLines[1].endsWith("thermal=0, 2 more since the last report)")) << logLines[1].toStdString();
}

// The second degradation is held back by the limit, so a recovery line for it would refer to
// something the log never showed.
TEST_F(FramePacerTest, ARecoveryLineFollowsOnlyAWrittenDegradationLine) {
  report(0.4);
  advance(1);
  report(0.0);
  ASSERT_EQ(logLines.size(), 2);
  EXPECT_TRUE(logLines[1].startsWith("Page transition cadence recovered (main-grid:Standard: ")) << logLines[1].toStdString();
  advance(1);
  report(0.4);  // within 30 s: counted, not written
  advance(1);
  report(0.0);
  EXPECT_EQ(logLines.size(), 2);
}

// A share of 0.9 would count as degraded, but three intervals are too few to judge and a missing
// summary says nothing, so the run of degraded transitions stays at 0.
TEST_F(FramePacerTest, UnusableSummariesChangeNothing) {
  Summary s = summary(0.9);
  s.intervalCount = 3;
  pacer->reportPresentedCadence(s, QStringLiteral("x"));
  pacer->reportPresentedCadence(std::nullopt, QStringLiteral("x"));
  EXPECT_TRUE(logLines.isEmpty());
  EXPECT_EQ(pacer->consecutivePresentedDegradedTransitions(), 0);
}

TEST_F(FramePacerTest, TwoDegradedTransitionsInARowRestartTheLinkDuringVisiblePacing) {
  showLauncherWindow();
  pacer->beginVisiblePacing();
  advance(6);
  const int before = pacer->restartCount();
  report(0.5);
  EXPECT_EQ(pacer->restartCount(), before);
  advance(1);
  lowPower = true;
  // The second degraded report in a row, which would restart the link outside Low Power Mode.
  report(0.5);
  EXPECT_EQ(pacer->restartCount(), before) << "not in Low Power Mode";
  lowPower = false;
  report(0.5);
  EXPECT_EQ(pacer->restartCount(), before + 1);
  // The restart also clears the count, so the next one needs a new run of degraded transitions.
  EXPECT_EQ(pacer->consecutivePresentedDegradedTransitions(), 0);
}

TEST_F(FramePacerTest, ATransitionMeasuresItsPresentedCadenceAndSamplesTheMainThread) {
  showLauncherWindow();
  auto probe = std::make_shared<PresentationProbeView>();
  window->contentView()->addSubview(probe);
  monitor->registerProbeView(probe);
  pacer->paceTransition(QStringLiteral("main-grid:LaunchpadStyle"), 0.5, 1.5);
  EXPECT_TRUE(monitor->isSessionActive());
  advance(0.45);
  // At 0.45 s the 0.5 s transition is still running and its samples are collecting; 0.2 s later it
  // is over and the report has taken them.
  EXPECT_FALSE(pacer->mainThreadCallbacks().empty());
  advance(0.2);
  EXPECT_TRUE(logLines.isEmpty()) << "a healthy cadence logs nothing";
  EXPECT_TRUE(pacer->mainThreadCallbacks().empty()) << "consumed by the report";
}

}  // namespace
