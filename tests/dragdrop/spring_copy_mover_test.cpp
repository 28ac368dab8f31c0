// The copy mover on the test backend's virtual clock: its thread's display link ticks on the
// clock at 60 frames a second, the main glide's at 120.

#include "diagnostics/log_manager.h"
#include "dragdrop/spring_copy_mover.h"
#include "kit/run_loop_thread.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the host of the moving copy. The shown translation is kept apart from the list of
// writes, so a test can shift the copy behind the mover's back without it counting as a write.
class FakeSurface final : public SpringCopySurface {
 public:
  void setTranslation(QPointF t) override {
    shown = t;
    written.push_back(t);
  }
  QPointF shownTranslation() const override { return shown; }
  // An empty value plays a pointer that can't be read.
  std::optional<QPointF> pointer() override { return pointerAt; }
  double refreshRate() const override { return 60.0; }

  QPointF shown;
  std::vector<QPointF> written;
  std::optional<QPointF> pointerAt;
};

class SpringCopyMoverTest : public ::testing::Test {
 protected:
  // Advances by whole ticks of the 60 Hz link, so n frames should give n ticks on a linked mover.
  void frames(int n) { clock().advance(n / 60.0); }
  kit::VirtualClock& clock() { return backend.virtualClock(); }
  // Draining the clock lets the work handed to the copy thread finish, so the test goes on with
  // the link in place.
  void startAt(QPointF origin = QPointF(100, 50)) {
    mover.start(&surface, origin);
    clock().runUntilIdle();
  }

  // Member order matters: the mover comes last, so the backend, trace flag and surface it uses are
  // built before it and outlive it.
  kit::TestBackend backend;
  bool traceOn = false;
  FakeSurface surface;
  SpringCopyMover mover{[this] { return traceOn; }};
};

TEST_F(SpringCopyMoverTest, GlideEasesOutOnTheCopyThreadAndHoldsAtItsTarget) {
  startAt();
  // Gives the glide a known starting point and accounts for the first of the two writes expected
  // after one tick.
  mover.place(0, 0);
  mover.glide(QPointF(100, 200), 0.5);
  frames(1);
  ASSERT_EQ(surface.written.size(), 2u);
  EXPECT_GT(surface.written.back().x(), 0);
  EXPECT_LT(surface.written.back().x(), 100);
  // 40 frames are about 0.67 s, well past the 0.5 s glide.
  frames(40);
  EXPECT_EQ(mover.position(), QPointF(100, 200));
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::Hold);
  const size_t writes = surface.written.size();
  frames(10);
  EXPECT_EQ(surface.written.size(), writes) << "a held copy is not written again";

  // Glide times are media times, which lie far from zero (here 1000 s): a 0.5 ms step is only
  // known to about 1e-13 s there, which the 1 ms floor of a zero glide turns into about 1e-8 pt.
  const double start = 1000.0;
  struct Case {
    double elapsed;
    double duration;
    double expectedK;
    bool arrived;
  };
  // Half the time gives 0.75 of the way, which fits 1 - (1 - t)^2. Times before the start clamp to
  // 0 and times past the end to 1. A zero or negative duration becomes 1 ms, so 0.5 ms is half way
  // and 2 ms has arrived.
  for (const Case& c : {Case{0.25, 0.5, 0.75, false}, Case{0.5, 0.5, 1.0, true}, Case{-1, 0.5, 0.0, false},
                        Case{0.0005, 0.0, 0.75, false}, Case{0.002, 0.0, 1.0, true}, Case{0.1, -3, 1.0, true}}) {
    bool arrived = false;
    const QPointF p = SpringCopyMover::glidePoint({QPointF(0, 0), QPointF(100, 200), start, c.duration},
                                                  start + c.elapsed, &arrived);
    EXPECT_NEAR(p.x(), 100 * c.expectedK, 1e-6) << c.elapsed << " " << c.duration;
    EXPECT_NEAR(p.y(), 200 * c.expectedK, 1e-6);
    EXPECT_EQ(arrived, c.arrived);
  }
}

TEST_F(SpringCopyMoverTest, ZeroGlideLandsOnItsFirstTickAndAGlideBeforeAnyWriteStartsAtItsTarget) {
  startAt();
  mover.glide(QPointF(30, 40), 0);
  // With no position written yet there is nowhere to glide from, so the target serves as both ends
  // and the copy doesn't sweep in from an arbitrary point.
  EXPECT_EQ(mover.mode().glide.from, QPointF(30, 40));
  frames(1);
  EXPECT_EQ(surface.written, std::vector<QPointF>{QPointF(30, 40)});
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::Hold);
}

TEST_F(SpringCopyMoverTest, FollowTracksThePointerAndStaysPutWhenItCannotBeRead) {
  startAt(QPointF(100, 50));
  // The translation is pointer plus offset minus origin: 500 - 210 - 100 = 190 and 400 - 210 - 50
  // = 140.
  mover.follow(QPointF(-210, -210));
  surface.pointerAt = QPointF(500, 400);
  frames(1);
  EXPECT_EQ(mover.position(), QPointF(190, 140));
  EXPECT_EQ(mover.describeState().lastPointer, QPointF(500, 400));
  // An unreadable pointer keeps both the position and the follow mode: three ticks write nothing,
  // and tracking resumes once the pointer is back.
  surface.pointerAt.reset();
  frames(3);
  EXPECT_EQ(mover.position(), QPointF(190, 140));
  EXPECT_EQ(surface.written.size(), 1u);
  surface.pointerAt = QPointF(510, 400);
  frames(1);
  EXPECT_EQ(mover.position(), QPointF(200, 140));
  mover.hold();
  surface.pointerAt = QPointF(900, 900);
  frames(5);
  EXPECT_EQ(mover.position(), QPointF(200, 140));
}

TEST_F(SpringCopyMoverTest, PlaceWritesAtOnceEvenUnchangedAndHolds) {
  startAt();
  mover.follow(QPointF());
  // No time passes between these calls and the check, so both writes come from place itself. Ticks
  // skip an unchanged position, but place doesn't.
  mover.place(5, 6);
  mover.place(5, 6);
  EXPECT_EQ(surface.written.size(), 2u);
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::Hold);
  EXPECT_EQ(mover.describeState().writes, 2);
}

TEST_F(SpringCopyMoverTest, StartTwiceLinksOnceAndStopThenStartReusesTheThread) {
  // Ticks are counted only while tracing is on.
  traceOn = true;
  startAt();
  startAt(QPointF(7, 8));  // the host moved: new origin, one link
  frames(10);
  // A second link would have doubled this to 20.
  EXPECT_EQ(mover.describeState().ticks, 10);
  EXPECT_EQ(mover.describeState().origin, QPointF(7, 8));
  EXPECT_TRUE(mover.isLinked());

  mover.stop();
  // The link is taken down on the copy thread, so that thread must run before the check.
  clock().runUntilIdle();
  EXPECT_FALSE(mover.isLinked());
  mover.resetStats();
  frames(5);
  EXPECT_EQ(mover.describeState().ticks, 0) << "a stopped link does not tick";

  startAt();
  frames(4);
  EXPECT_EQ(mover.describeState().ticks, 4);
  // Two sessions, yet a single entry: the thread outlives stop and serves the next start.
  EXPECT_EQ(backend.startedRunLoopThreads(), QStringList{SpringCopyMover::kThreadName});
}

TEST_F(SpringCopyMoverTest, StartForcesTheNextTickToWrite) {
  startAt();
  mover.follow(QPointF());
  surface.pointerAt = QPointF(300, 300);
  frames(1);
  frames(1);
  // The second tick found the pointer where it was and wrote nothing.
  ASSERT_EQ(surface.written.size(), 1u);
  startAt();  // same origin, but the position is forgotten
  frames(1);
  // The extra write also shows that start leaves the follow mode in force; a held copy would not
  // have been written.
  EXPECT_EQ(surface.written.size(), 2u);
}

TEST_F(SpringCopyMoverTest, TraceSwitchGatesTickAndForeignCountsOnly) {
  struct Case {
    bool trace;
    int ticks;
    int foreign;
  };
  // With tracing on, the six ticks are 1 + 1 + 4. Five of them find the copy moved by someone
  // else: the first, which sees (11, 10) instead of (10, 10), and the last four, which see (3, 3)
  // instead of (0, 0). The shift of 0.4 is within tolerance.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 6, 5}}) {
    SCOPED_TRACE(c.trace);
    traceOn = c.trace;
    mover.resetStats();
    startAt();
    mover.place(10, 10);
    surface.shown = QPointF(11, 10);  // someone else moved the copy by a whole point
    mover.follow(QPointF());
    surface.pointerAt = QPointF(100, 50);  // pointer at the origin: translation (0, 0)
    frames(1);
    surface.shown = QPointF(0.4, 0);  // within half a point: ours
    frames(1);
    surface.shown = QPointF(3, 3);
    // The target stays at (0, 0), so no tick writes over the foreign position and each of the four
    // counts it again.
    frames(4);
    const SpringCopyMover::Stats stats = mover.describeState();
    EXPECT_EQ(stats.ticks, c.ticks);
    EXPECT_EQ(stats.foreignTransforms, c.foreign);
    EXPECT_EQ(stats.writes, 2);  // the place and the first follow; the rest unchanged
    EXPECT_EQ(stats.lastTopLeft, QPointF(0, 0));
    EXPECT_EQ(stats.lastPointer, QPointF(100, 50));
    mover.stop();
  }
}

TEST_F(SpringCopyMoverTest, DescribesItsModeAndLink) {
  EXPECT_EQ(mover.describeState().mode, QStringLiteral("hold"));
  EXPECT_FALSE(mover.describeState().isLinked);
  // No position is known before the first write, which differs from a known position of (0, 0).
  EXPECT_EQ(mover.describeState().lastTopLeft, std::nullopt);
  startAt();
  mover.follow(QPointF(-210, 12.5));
  EXPECT_EQ(mover.describeState().mode, QStringLiteral("follow((-210.0, 12.5))"));
  mover.glide(QPointF(1, 2), 1);
  EXPECT_EQ(mover.describeState().mode, QStringLiteral("glide(to (1.0, 2.0))"));
  mover.startMainGlide(QPointF(1, 2), 1);
  EXPECT_EQ(mover.describeState().mode, QStringLiteral("mainGlide"));
  // The main glide takes over the mode but leaves the copy thread's link in place.
  EXPECT_TRUE(mover.describeState().isLinked);
}

TEST_F(SpringCopyMoverTest, MainGlideStepsOnTheMainThreadAndAnyModeChangeEndsIt) {
  startAt();
  mover.place(0, 0);
  mover.startMainGlide(QPointF(120, 0), 0.2);
  // Half of the 0.2 s duration; the further 0.2 s below carries the glide past its end.
  clock().advance(0.1);
  ASSERT_TRUE(mover.position());
  EXPECT_GT(mover.position()->x(), 60);  // ease-out: past half way at half time
  EXPECT_LT(mover.position()->x(), 120);
  // Asked on the copy thread, stopping the main glide does nothing.
  mover.ensureThread()->async([this] { mover.stopMainGlide(); });
  clock().runUntilIdle();
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::MainGlide);
  clock().advance(0.2);
  EXPECT_EQ(mover.position(), QPointF(120, 0));
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::Hold);

  mover.startMainGlide(QPointF(0, 0), 1.0);
  // Follow has no pointer to read here, so any write in the next half second could only come from
  // a main glide still stepping, which at 120 Hz would have had some 60 chances.
  mover.follow(QPointF());
  const size_t writes = surface.written.size();
  clock().advance(0.5);
  EXPECT_EQ(mover.mode().kind, SpringCopyMover::ModeKind::Follow);
  EXPECT_EQ(surface.written.size(), writes) << "the stopped main glide writes no more (no pointer to follow)";
}

TEST_F(SpringCopyMoverTest, ACopyThreadThatNeverAnswersLeavesTheCopyWhereItWasPlaced) {
  // Makes the thread start but never report ready, so ensureThread gives up and returns null.
  backend.setRunLoopThreadsAnswer(false);
  EXPECT_EQ(mover.ensureThread(), nullptr);
  startAt();
  EXPECT_FALSE(mover.isLinked());
  mover.place(3, 4);  // no host taken: nothing is written
  mover.follow(QPointF());
  surface.pointerAt = QPointF(50, 50);
  frames(5);
  // Neither place nor the follow ticks reach the surface, because start took no host without a
  // thread.
  EXPECT_TRUE(surface.written.empty());
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(QStringLiteral("copy thread did not start within 1 s")));
  EXPECT_EQ(backend.startedRunLoopThreads().size(), 1) << "the thread is started once, then waited for again";
}

TEST_F(SpringCopyMoverTest, AfterOneTimeOutNoLaterSessionWaitsOrTakesUpTheLateThread) {
  const QString timeOut = QStringLiteral("copy thread did not start within 1 s");
  // The log is shared by the whole process and other tests may have reported the same time-out, so
  // only the increase is checked.
  const qsizetype reportedBefore = LogManager::shared().getAllLogs().count(timeOut);
  // The thread answers 1.5 s after its start: later than the one wait allows.
  backend.setRunLoopThreadsAnswerDelay(1.5);
  startAt();
  EXPECT_FALSE(mover.isLinked());
  // The backend adds up the time spent waiting, so this equals exactly one full time-out.
  EXPECT_DOUBLE_EQ(backend.runLoopThreadWaits(), SpringCopyMover::kThreadStartTimeout);

  // Later drags, before and after the thread's late answer: no wait, no thread, the copy stays
  // where the main thread places it.
  for (const double pause : {0.2, 2.0, 30.0}) {
    // The first pause ends before the thread's answer at 1.5 s and the second runs past it, so the
    // rounds cover both a silent thread and one that has answered too late.
    SCOPED_TRACE(pause);
    clock().advance(pause);
    mover.stop();
    startAt();
    mover.place(5, 6);
    mover.follow(QPointF());
    surface.pointerAt = QPointF(80, 90);
    frames(5);
    // Still null after the late answer: one time-out rules the thread out for this mover's later
    // sessions.
    EXPECT_EQ(mover.ensureThread(), nullptr);
    EXPECT_FALSE(mover.isLinked());
    EXPECT_TRUE(surface.written.empty()) << "no host was taken";
  }
  EXPECT_DOUBLE_EQ(backend.runLoopThreadWaits(), SpringCopyMover::kThreadStartTimeout);
  EXPECT_EQ(backend.startedRunLoopThreads().size(), 1);
  EXPECT_EQ(LogManager::shared().getAllLogs().count(timeOut), reportedBefore + 1);
}

TEST_F(SpringCopyMoverTest, AThreadThatAnswersWithinTheWaitIsTaken) {
  backend.setRunLoopThreadsAnswerDelay(0.4);
  startAt();
  EXPECT_TRUE(mover.isLinked());
  // The wait ends as soon as the thread answers, not after the full second.
  EXPECT_NEAR(backend.runLoopThreadWaits(), 0.4, 1e-9);
  mover.follow(QPointF());
  surface.pointerAt = QPointF(150, 70);
  frames(2);
  ASSERT_FALSE(surface.written.empty());
  // With a zero offset the translation is pointer minus origin: (150, 70) - (100, 50).
  EXPECT_EQ(surface.written.back(), QPointF(50, 20));
}

}  // namespace
