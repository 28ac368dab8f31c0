// The presented-cadence monitor: its summary and usability rules, and sessions that start,
// extend, finish and cancel on the virtual clock.

#include "paging_fixture.h"

#include "kit/user_defaults.h"

namespace {

using Summary = PresentationCadenceMonitor::Summary;

// Covers the rules that turn presented times into a summary and judge whether it is usable, then
// the sessions that gather such times through a probe view in a visible window. A session runs for
// its duration and hands over its summary shortly afterwards; one that cannot be measured or is
// cancelled calls its completion at once with no summary. The session tests collect completions in
// results, which shows how many came, in what order and with what. The last test checks where the
// probe is placed.
TEST(PresentationCadenceSummaryTest, CountsPresentedAndDroppedFramesAndSlowIntervals) {
  const double e = 1.0 / 120.0;
  // The first four times give intervals of 8.3, 8.4 and 16.6 ms. The median is therefore 8.4 ms,
  // and only the last interval, index 2, is slow against the expected 8.33 ms.
  const Summary s = PresentationCadenceMonitor::summarize({10.0000, 10.0083, 10.0167, 10.0333, 0}, 9.9, 10.1, e);
  EXPECT_EQ(s.presentedFrames, 4);
  EXPECT_EQ(s.droppedFrames, 1);
  EXPECT_EQ(s.intervalCount, 3);
  ASSERT_EQ(s.slowIntervals.size(), 1u);
  EXPECT_EQ(s.slowIntervals[0].index, 2);
  EXPECT_NEAR(s.slowIntervals[0].interval, 0.0166, 1e-9);
  EXPECT_NEAR(s.slowIntervalShare, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(s.medianInterval, 0.0084, 1e-9);
  EXPECT_EQ(s.expectedInterval, e);
  EXPECT_FALSE(s.isUsable()) << "too few intervals";
}

TEST(PresentationCadenceSummaryTest, LeavesOutDuplicatesAndGapsAndSortsTheTimes) {
  // Sorted, the times are 1, 1, 1.5, 1.51 and 2, with gaps of 0, 0.5, 0.01 and 0.49 s. The
  // duplicate still counts as a presented frame, though it yields no interval.
  const Summary s = PresentationCadenceMonitor::summarize({2.0, 1.0, 1.0, 1.5, 1.51}, 0, 3, 0.01);
  EXPECT_EQ(s.presentedFrames, 5);
  EXPECT_EQ(s.intervalCount, 1) << "only 1.5 -> 1.51 lies strictly between 0 and 0.1 s";
  // With no times at all the median is 0, so callers need not expect an undefined value.
  EXPECT_EQ(PresentationCadenceMonitor::summarize({}, 0, 1, 0.01).medianInterval, 0);
}

TEST(PresentationCadenceSummaryTest, AHalfSecondAt120HzNeeds24IntervalsAnd18PresentedFrames) {
  struct Case {
    int intervals, presented;
    bool usable;
  };
  // Half a second at 120 Hz holds 60 frames, of which 24 is 40% and 18 is 30%. The second and
  // third cases each miss one minimum by one while the other is amply met, so both must hold.
  for (const Case c : {Case{24, 18, true}, Case{23, 30, false}, Case{30, 17, false}, Case{6, 6, false}}) {
    Summary s;
    s.start = 100;
    s.end = 100.5;
    s.expectedInterval = 1.0 / 120.0;
    s.intervalCount = c.intervals;
    s.presentedFrames = c.presented;
    EXPECT_EQ(s.isUsable(), c.usable) << c.intervals << " intervals, " << c.presented << " frames";
  }
  Summary shortOne;
  // A span of no length expects no frames, which leaves only the fixed minimum of 6 intervals to
  // meet.
  shortOne.start = shortOne.end = 5;
  shortOne.expectedInterval = 1.0 / 120.0;
  shortOne.intervalCount = 6;
  EXPECT_TRUE(shortOne.isUsable()) << "never fewer than 6 intervals";
}

// Puts a registered probe into a visible window before each test, as a session needs both. The
// paging view is not attached, so the window holds just the probe.
class PresentationCadenceMonitorTest : public PagingFixture {
 protected:
  PresentationCadenceMonitorTest() {
    showLauncherWindow();
    probe = std::make_shared<PresentationProbeView>();
    window->contentView()->addSubview(probe);
    monitor->registerProbeView(probe);
  }
  // The lambda keeps the bare pointer and turns it into a QString only when the completion runs,
  // possibly after beginSession has returned, so the name must live that long. String literals do.
  PresentationCadenceMonitor::Completion record(const char* name) {
    return [this, name](const std::optional<Summary>& s) { results.emplace_back(name, s); };
  }
  std::shared_ptr<PresentationProbeView> probe;
  std::vector<std::pair<QString, std::optional<Summary>>> results;
};

TEST_F(PresentationCadenceMonitorTest, ASessionMeasuresThePresentedFramesAndReportsAfterItEnds) {
  const double start = clock.mediaTime();
  monitor->beginSession(window.get(), 120, 0.5, record("a"));
  EXPECT_TRUE(monitor->isSessionActive());
  // The session stops being active at its end, before its completion has run, so inactive does not
  // mean delivered.
  advance(0.5);
  EXPECT_FALSE(monitor->isSessionActive());
  EXPECT_TRUE(results.empty()) << "delivered 0.08 s later";
  advance(0.08);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].second);
  const Summary& s = *results[0].second;
  EXPECT_NEAR(s.start, start, 1e-9);
  EXPECT_NEAR(s.end, start + 0.5, 1e-9);
  // 0.5 s at 120 Hz is 60 frames; one either way allows for a frame falling on the edge of the
  // session.
  EXPECT_NEAR(s.presentedFrames, 60, 1);
  EXPECT_EQ(s.slowIntervalShare, 0);
  EXPECT_NEAR(s.medianInterval, 1.0 / 120.0, 1e-9);
  EXPECT_TRUE(s.isUsable());
}

TEST_F(PresentationCadenceMonitorTest, SessionsThatCannotBeMeasuredYieldNoSummary) {
  struct Case {
    const char* name;
    int fps;
    double duration;
    double alpha;
  };
  // Each case breaks one condition and keeps the others valid. The completion runs inside
  // beginSession, so the result is there without advancing the clock.
  for (const Case c : {Case{"shorter than 0.15 s", 120, 0.1, 1}, Case{"60 Hz", 60, 0.5, 1},
                       Case{"translucent window", 120, 0.5, 0.9}}) {
    results.clear();
    window->setAlphaValue(c.alpha);
    monitor->beginSession(window.get(), c.fps, c.duration, record(c.name));
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_FALSE(results[0].second) << c.name;
    EXPECT_FALSE(monitor->isSessionActive());
  }
  // Makes the window opaque again, so that the missing probe is the only reason left for a
  // refusal.
  window->setAlphaValue(1);
  probe->removeFromSuperview();
  results.clear();
  monitor->beginSession(window.get(), 120, 0.5, record("no probe"));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].second);
}

TEST_F(PresentationCadenceMonitorTest, OverlappingRequestsExtendOneSessionWithTheFirstCompletion) {
  const double start = clock.mediaTime();
  monitor->beginSession(window.get(), 120, 0.5, record("first"));
  advance(0.3);
  // On its own 0.1 s would be too short to measure, but a session is running. The end moves to 0.3
  // + 0.1 = 0.4 s after the start, and the second completion is not called.
  monitor->beginSession(window.get(), 120, 0.1, record("second"));
  EXPECT_TRUE(results.empty()) << "a short request extends a running session";
  advance(0.1);
  EXPECT_FALSE(monitor->isSessionActive()) << "ends 0.1 s after the later request";
  advance(0.08);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].first, "first");
  ASSERT_TRUE(results[0].second);
  EXPECT_NEAR(results[0].second->start, start, 1e-9);
  EXPECT_NEAR(results[0].second->end, start + 0.4, 1e-9);
}

TEST_F(PresentationCadenceMonitorTest, CancellingCallsTheCompletionAtOnceWithoutASummary) {
  monitor->beginSession(window.get(), 120, 0.5, record("a"));
  advance(0.2);
  monitor->cancelSession();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].second);
  // Runs past both the planned end and the delivery delay, to show that the cancelled session does
  // not report a second time.
  advance(1);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_FALSE(monitor->renderer()->hasSamples(1)) << "samples discarded";
}

TEST_F(PresentationCadenceMonitorTest, TheProbeSitsAtTheTrailingEdgeWhenTheDockIsOnTheLeft) {
  kit::UserDefaults& dock = backend.userDefaults(QStringLiteral("com.apple.dock"));
  const QRectF container(0, 0, 800, 600);
  // Without an orientation set, the probe lies at the left edge, centred vertically: (600 - 2) / 2
  // = 299. With the Dock on the left it moves to x = 800 - 2 = 798.
  EXPECT_EQ(presentationCadenceProbeFrame(container, dock), QRectF(0, 299, 2, 2));
  dock.set(QStringLiteral("orientation"), QStringLiteral("left"));
  EXPECT_EQ(presentationCadenceProbeFrame(container, dock), QRectF(798, 299, 2, 2));
  // The probe declines hits, so it does not take mouse events meant for the views around it.
  EXPECT_EQ(probe->hitTest(QPointF(1, 1)), nullptr);
}

}  // namespace
