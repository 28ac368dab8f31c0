// The flights of a group drag: sessions that make delayed steps stale, the watchdog and the clock
// sync of the gather, and the poses over time in the gather and the release.

#include "dragdrop/group_drag_flights.h"

#include "kit/test_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Flight = GroupDragFlights::Flight;
using Pose = GroupDragFlights::Pose;

Flight flight(std::optional<int> stack, std::optional<QPointF> from = std::nullopt) {
  Flight f;
  f.id = QUuid::createUuid();
  f.key = f.id.toString();
  f.name = QStringLiteral("App");
  f.stackIndex = stack;
  f.gatherFrom = from;
  return f;
}

void expectPose(const Pose& actual, const Pose& expected, const char* what) {
  EXPECT_NEAR(actual.offset.x(), expected.offset.x(), 1e-9) << what;
  EXPECT_NEAR(actual.offset.y(), expected.offset.y(), 1e-9) << what;
  EXPECT_NEAR(actual.scale, expected.scale, 1e-9) << what;
  EXPECT_NEAR(actual.angle, expected.angle, 1e-9) << what;
  EXPECT_NEAR(actual.opacity, expected.opacity, 1e-9) << what;
  EXPECT_NEAR(actual.labelOpacity, expected.labelOpacity, 1e-9) << what;
}

class GroupDragFlightsTest : public ::testing::Test {
 protected:
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  double now() { return backend.clock().mediaTime(); }

  kit::TestBackend backend;
  GroupDragFlights model;
};

TEST_F(GroupDragFlightsTest, SessionsAnchorsAndKeptFlights) {
  const Flight a = flight(0, QPointF(100, 0)), b = flight(1, QPointF(0, 110));
  const QUuid anchor = QUuid::createUuid();
  model.startGather({a, b}, anchor, std::nullopt);
  EXPECT_TRUE(model.isAnchor(anchor));
  const int session = model.session;

  model.keepFlights({a.id, b.id});  // nothing removed: nothing written, no new session
  EXPECT_EQ(model.session, session);
  model.keepFlights({b.id});
  EXPECT_EQ(model.flights(), (QList<Flight>{b}));
  EXPECT_EQ(model.session, session);

  model.keepFlights({QUuid::createUuid()});  // none left: a new session
  EXPECT_EQ(model.session, session + 1);
  EXPECT_FALSE(model.isAnchor(anchor));
  EXPECT_EQ(model.phase(), GroupDragFlights::Phase::start);
  EXPECT_FALSE(model.isRunning());
  model.keepFlights({});  // on an empty list nothing happens
  EXPECT_EQ(model.session, session + 1);

  model.columns = 7;
  model.columnStride = 100;
  model.rowStride = 110;
  EXPECT_EQ(model.cellOffset(3, 15), QPointF(-200, 220));
}

TEST_F(GroupDragFlightsTest, WatchdogStopsAGatherNoViewShowed) {
  model.startGather({flight(0, QPointF(100, 0))}, QUuid::createUuid(), std::nullopt);
  EXPECT_EQ(model.elapsedTime(now() + 5), 0) << "the icons wait in their cells until a view syncs the clock";
  advance(0.99);
  EXPECT_TRUE(model.isRunning());
  advance(0.02);
  EXPECT_FALSE(model.isRunning());
  EXPECT_EQ(model.elapsedTime(now()), std::numeric_limits<double>::infinity());
}

TEST_F(GroupDragFlightsTest, TheGatherClockStartsWhenTheViewAppears) {
  model.startGather({flight(0, QPointF(100, 0))}, QUuid::createUuid(), std::nullopt);
  advance(0.4);
  const double shown = now();
  model.syncClock();
  EXPECT_EQ(model.phaseStart(), shown);
  EXPECT_NEAR(model.elapsedTime(shown + 0.1), 0.1, 1e-9);
  advance(0.29);
  EXPECT_FALSE(model.stackFollows());
  advance(0.02);
  EXPECT_TRUE(model.stackFollows());
  advance(0.22);  // 0.53 s after the sync
  EXPECT_TRUE(model.isRunning());
  advance(0.03);
  EXPECT_FALSE(model.isRunning()) << "the gather has reached its end pose";
}

TEST_F(GroupDragFlightsTest, ANewSessionDropsTheStepsOfTheOldOne) {
  model.startGather({flight(0, QPointF(100, 0))}, QUuid::createUuid(), std::nullopt);
  model.syncClock();
  model.beginSession();
  model.startGather({flight(1, QPointF(0, 110))}, QUuid::createUuid(), std::nullopt);
  advance(0.6);
  EXPECT_FALSE(model.stackFollows()) << "the old session's step is stale";
  EXPECT_TRUE(model.isRunning());
}

// A drop in the middle of the gather: each icon starts its release from the pose it shows then,
// the members that landed get their landing offsets, the others fade, and a drop of an old
// session does not end the new release.
TEST_F(GroupDragFlightsTest, AReleaseStartsFromTheCurrentPosesAndEndsAfterItsFlight) {
  const Flight landed = flight(0, QPointF(100, 0)), away = flight(std::nullopt, QPointF(0, 110));
  model.iconSize = 64;
  model.startGather({landed, away}, QUuid::createUuid(), std::nullopt);
  model.syncClock();
  advance(0.2);
  const QPointF copy(40, 30);
  const Pose landedNow = model.pose(landed, 0.2, QPointF(), 64);
  const Pose awayNow = model.pose(away, 0.2, QPointF(), 64);
  const int session = model.session;
  model.startRelease(
      [&](const QString& key) { return key == landed.key ? std::optional<QPointF>(QPointF(-97, 0)) : std::nullopt; }, copy,
      GroupDragFlights::CopyGlide::grid);
  EXPECT_EQ(model.phase(), GroupDragFlights::Phase::release);
  EXPECT_TRUE(model.isRunning());
  EXPECT_FALSE(model.stackFollows());
  EXPECT_GT(model.session, session);
  EXPECT_EQ(model.releaseCopyDisplacement, copy);
  ASSERT_EQ(model.flights().size(), 2);
  const Flight& l = model.flights()[0];
  const Flight& a = model.flights()[1];
  EXPECT_EQ(l.releaseTo, QPointF(-97, 0));
  EXPECT_FALSE(a.releaseTo);
  ASSERT_TRUE(l.releaseFrom && a.releaseFrom);
  expectPose(*l.releaseFrom, landedNow, "the landing icon starts where it was");
  expectPose(*a.releaseFrom, awayNow, "the fading icon starts where it was");
  expectPose(model.releasePose(l, 0.34, copy, 64), Pose{QPointF(-97, 0), 1, 0, 1, 1}, "landed");
  EXPECT_EQ(model.releasePose(a, 0.34, copy, 64).opacity, 0);

  advance(0.38);
  EXPECT_TRUE(model.isRunning());
  advance(0.02);
  EXPECT_FALSE(model.isRunning());

  // After a finished gather the icons leave from their end poses.
  model.startGather({landed}, QUuid::createUuid(), std::nullopt);
  advance(1.1);  // no view: the watchdog stops the gather
  model.startRelease({}, QPointF(), GroupDragFlights::CopyGlide::grid);
  expectPose(*model.flights()[0].releaseFrom, model.pose(landed, 10, QPointF(), 64), "end pose of the gather");
  EXPECT_FALSE(model.flights()[0].releaseTo);
}

TEST_F(GroupDragFlightsTest, GatherPoses) {
  const double z = 64;
  const QPointF copy(30, -20);
  struct Case {
    const char* what;
    Flight flight;
    double t;
    Pose pose;
  };
  const Flight slot0 = flight(0, QPointF(200, 110));
  const Flight loose = flight(std::nullopt, QPointF(-100, 0));
  const Flight fromStack = flight(1);
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"in its cell at 0", slot0, 0, {QPointF(200, 110), 1, 0, 1, 1}},
      {"not a number waits in its cell", slot0, std::nan(""), {QPointF(200, 110), 1, 0, 1, 1}},
      {"slotted at the end", slot0, 0.55, {QPointF(0.13 * z, 0.04 * z) + copy, 1, 10, 1, 0}},
      {"slotted when paused", slot0, inf, {QPointF(0.13 * z, 0.04 * z) + copy, 1, 10, 1, 0}},
      {"no slot at the end", loose, 0.7, {copy, 0.9, 0, 0, 0}},
      {"starting in the stack", fromStack, 0.2, {QPointF(-0.11 * z, 0.08 * z) + copy, 1, -9, 1, 0}},
  };
  for (const Case& c : cases) expectPose(model.pose(c.flight, c.t, copy, z), c.pose, c.what);

  // Midway the names have faded (0.14 s) and the loose icon fades out between 0.18 and 0.30 s.
  EXPECT_NEAR(model.pose(loose, 0.07, copy, z).labelOpacity, 0.25, 1e-9);
  EXPECT_NEAR(model.pose(loose, 0.24, copy, z).opacity, 0.75, 1e-9);
  EXPECT_EQ(model.pose(loose, 0.30, copy, z).opacity, 0);
}

TEST_F(GroupDragFlightsTest, ReleasePoses) {
  const double z = 64;
  Flight stays = flight(0);
  Flight lands = flight(1);
  lands.releaseTo = QPointF(300, 0);
  const QPointF d(10, 10);
  // Without a landing place the icon fades where it is.
  const Pose kept = model.releasePose(stays, 0.34, d, z);
  expectPose(kept, {QPointF(0.13 * z, 0.04 * z), 1, 10, 0, 0}, "fades in place");
  // With one it is fully visible from 0.08 s, lands straight, and its name is back at 0.32 s.
  EXPECT_NEAR(model.releasePose(lands, 0.04, d, z).opacity, 1, 1e-9) << "slotted cards are opaque already";
  Flight looseLanding = flight(std::nullopt);
  looseLanding.releaseTo = QPointF(0, 0);
  EXPECT_NEAR(model.releasePose(looseLanding, 0.04, d, z).opacity, 0.5, 1e-9);
  EXPECT_NEAR(model.releasePose(looseLanding, 0.08, d, z).opacity, 1, 1e-9);
  expectPose(model.releasePose(lands, 0.34, d, z), {QPointF(300, 0), 1, 0, 1, 1}, "landed");
  EXPECT_EQ(model.releasePose(lands, 0.17, d, z).labelOpacity, 0);
  // At 0 the icon sits where it was, shifted by the copy's displacement... which is eased out.
  expectPose(model.releasePose(lands, 0, d, z), {QPointF(-0.11 * z, 0.08 * z), 1, -9, 1, 0}, "starts at its stack pose");
}

TEST_F(GroupDragFlightsTest, SpringsSettleAtOne) {
  EXPECT_NEAR(GroupDragFlights::gatherSpring(0, 4), 0, 1e-12);
  EXPECT_NEAR(GroupDragFlights::releaseSpring(0, 0), 0, 1e-12);
  EXPECT_NEAR(GroupDragFlights::gatherSpring(3, 4), 1, 1e-6);
  // The initial velocity is the curve's slope at 0.
  EXPECT_NEAR(GroupDragFlights::gatherSpring(1e-6, 4) / 1e-6, 4, 1e-3);
}

}  // namespace
