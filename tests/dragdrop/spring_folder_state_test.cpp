// The spring-loaded folders' visible state on the virtual clock: the blink's timeline, its stop
// and replacement, the enlarged folder tile, and the apps a folder shows while some are in
// transit out of it.

#include "dragdrop/spring_folder_state.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

class FolderSpringBlinkTest : public ::testing::Test {
 protected:
  // Takes seconds since `start` and turns them into the step the clock needs: with start at 10 and
  // the clock at 10.05, advanceTo(0.101) advances by 0.051. Times within a test must therefore
  // rise, or the step turns negative.
  void advanceTo(double seconds) {
    backend.virtualClock().advance(start + seconds - backend.virtualClock().mediaTime());
  }

  kit::TestBackend backend;
  FolderSpringBlink blink;
  const QUuid folder = QUuid::createUuid();
  const QUuid other = QUuid::createUuid();
  // Members initialise in declaration order and this reads the clock, so `backend` has to stay
  // declared above it.
  double start = backend.virtualClock().mediaTime();
};

TEST_F(FolderSpringBlinkTest, DimsAndBrightensTwiceThenOpens) {
  blink.setExpanded(folder);
  int completions = 0;
  blink.blink(folder, [&] {
    ++completions;
    EXPECT_EQ(blink.openingFolderId(), folder) << "still marked as opening while the completion runs";
  });
  struct Sample {
    double at;
    bool dimmed;
    bool expanded;
    double opacity;
  };
  // The samples sit just past each switch, at 0.101 rather than 0.1, so rounding in the clock's
  // sums does not decide the result. The enlargement ends with the second brightening, by 0.301,
  // while the folder is still marked as opening at 0.41.
  const Sample timeline[] = {
      {0.0, true, true, 0.45},   {0.05, true, true, 0.45},  {0.101, false, true, 1},
      {0.201, true, true, 0.45}, {0.301, false, false, 1}, {0.41, false, false, 1},
  };
  for (const Sample& s : timeline) {
    advanceTo(s.at);
    EXPECT_EQ(blink.isDimmed(), s.dimmed) << "at " << s.at;
    EXPECT_EQ(blink.isExpanded(folder), s.expanded) << "at " << s.at;
    EXPECT_EQ(blink.opacity(folder), s.opacity) << "at " << s.at;
    EXPECT_EQ(blink.opacity(other), 1) << "another folder never dims";
  }
  EXPECT_EQ(blink.openingFolderId(), folder);
  // Between the last brightening and the completion the folder counts as opening, and enlarging it
  // is refused.
  blink.setExpanded(folder);
  EXPECT_FALSE(blink.isExpanded(folder)) << "the opening folder is not enlarged again";
  advanceTo(0.421);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(blink.folderId(), std::nullopt);
  EXPECT_EQ(blink.openingFolderId(), std::nullopt);
}

TEST_F(FolderSpringBlinkTest, AStopOrANewBlinkMakesTheEarlierStepsInert) {
  int first = 0;
  int second = 0;
  blink.blink(folder, [&] { ++first; });
  advanceTo(0.05);
  const int token = blink.token();
  blink.stop(other);
  EXPECT_EQ(blink.token(), token) << "stopping a folder that is not blinking changes nothing";
  blink.stop(folder);
  EXPECT_FALSE(blink.isDimmed());
  EXPECT_EQ(blink.folderId(), std::nullopt);
  // One second outlasts the whole timeline of about 0.42 s, so a step left over from the stopped
  // blink would have shown itself by now.
  advanceTo(1);
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(blink.isDimmed()) << "the stopped steps stayed inert";

  // The clock already stands a second past the old start; without a new one, advanceTo(0.2) would
  // step by -0.8.
  start = backend.virtualClock().mediaTime();
  blink.blink(folder, [&] { ++first; });
  advanceTo(0.2);
  blink.blink(other, [&] { ++second; });
  advanceTo(0.35);
  EXPECT_EQ(blink.folderId(), other);
  // The first blink would have completed by 0.421, and the second, begun at 0.2, does so by 0.621,
  // so 0.7 lies past both.
  advanceTo(0.7);
  EXPECT_EQ(first, 0) << "the replaced blink never completes";
  EXPECT_EQ(second, 1);
}

TEST_F(FolderSpringBlinkTest, EnlargingPublishesOnlyRealChanges) {
  int changes = 0;
  blink.observe([&] { ++changes; });
  blink.setExpanded(folder);
  blink.setExpanded(folder);
  EXPECT_EQ(changes, 1);
  blink.setExpanded(std::nullopt);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(blink.expandedFolderId(), std::nullopt);
}

TEST(SpringFolderTransit, AFolderShowsItsAppsLessThoseCarriedOutOfIt) {
  const auto app = [](const char* path) {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.path = QString::fromLatin1(path);
    return a;
  };
  Folder home{QUuid::createUuid(), QStringLiteral("Home"), {app("/A.app"), app("/B.app"), app("/C.app")}, {}, {}};
  // Shares the path /A.app with `home`, so a filter that ignored the folder id would hide it here
  // too.
  Folder elsewhere{QUuid::createUuid(), QStringLiteral("Else"), {app("/A.app"), app("/D.app")}, {}, {}};
  SpringFolderTransit transit;
  EXPECT_EQ(transit.displayedApps(home).size(), 3);
  transit.set(home.id, {QStringLiteral("/A.app"), QStringLiteral("/C.app")});
  const QList<AppInfo> shown = transit.displayedApps(home);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].path, QStringLiteral("/B.app"));
  EXPECT_EQ(transit.displayedApps(elsewhere).size(), 2) << "another folder keeps its apps";
  transit.clear();
  EXPECT_EQ(transit.folderId(), std::nullopt);
  EXPECT_TRUE(transit.paths().isEmpty());
}

}  // namespace
