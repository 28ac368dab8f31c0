// The group drag's count badge and the lag of its icon stack.

#include "dragdrop/group_drag_count_badge.h"

#include "kit/test_backend.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(GroupDragCountBadge, CountTextAndDiameter) {
  // Zero still reads "1", 99 is the last count shown exactly, and 100 and above read "99+".
  const std::pair<int, const char*> counts[] = {{0, "1"}, {1, "1"}, {3, "3"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
  for (const auto& [count, text] : counts) EXPECT_EQ(groupDragCountText(count), QString::fromLatin1(text)) << count;
  EXPECT_DOUBLE_EQ(groupDragBadgeDiameter(30), 13) << "0.387 of 30 is below the least";
  EXPECT_DOUBLE_EQ(groupDragBadgeDiameter(64), 24.768);
}

TEST(GroupDragCountBadge, AFastDragNeverPullsTheStackFurtherThanItsShareOf14Points) {
  kit::TestBackend backend;
  GroupDragStackTrail trail(backend.mainQueue());
  // One move of (40, 10) is already about 41 points long, so the lag sits at its cap of 14 from
  // the start and nine more moves must not add to it.
  for (int i = 0; i < 10; ++i) trail.dragOffsetChanged(QPointF(40 * i, 10 * i), QPointF(40 * (i + 1), 10 * (i + 1)));
  const QPointF lag = trail.trailing();
  EXPECT_NEAR(std::hypot(lag.x(), lag.y()), 14, 1e-9);
  EXPECT_LT(lag.x(), 0) << "against the movement";
  // Subtracting the offset at no lag leaves just the part the lag adds: icon 0 takes 0.6 of it
  // (8.4 points), icon 1 the full 14.
  for (const auto& [index, limit] : {std::pair{0, 8.4}, std::pair{1, 14.0}}) {
    const QPointF moved = groupDragStackIconOffset(index, lag, 64) - groupDragStackIconOffset(index, {}, 64);
    EXPECT_NEAR(std::hypot(moved.x(), moved.y()), limit, 1e-9) << index;
  }
  EXPECT_EQ(groupDragStackIconOffset(0, {}, 100), QPointF(13, 4));
}

TEST(GroupDragCountBadge, TheStackSpringsBackOnlyAfterThePointerStops) {
  kit::TestBackend backend;
  std::vector<bool> settles;
  GroupDragStackTrail trail(backend.mainQueue(), [&](QPointF, bool settling) { settles.push_back(settling); });
  trail.dragOffsetChanged({0, 0}, {10, 0});
  backend.virtualClock().advance(0.04);
  trail.dragOffsetChanged({10, 0}, {20, 0});
  backend.virtualClock().advance(0.04);
  // The lag is that of the newest move, not the sum: two moves of 10 would otherwise reach the cap
  // of 14. The first move's settle would have come by now had the second not made it stale.
  EXPECT_EQ(trail.trailing(), QPointF(-10, 0)) << "a drag that keeps moving keeps trailing";
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(trail.trailing(), QPointF());
  EXPECT_EQ(settles, (std::vector<bool>{false, false, true})) << "only the newest move settles";
}

}  // namespace
