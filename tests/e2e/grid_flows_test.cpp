// The main grid as a person uses it: moving a tile, finding an application by typing its name,
// quitting with the keyboard.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QJsonObject>

namespace e2e {
namespace {

using GridFlows = LauncherFlow;

TEST_F(GridFlows, ATileDraggedToTheEndKeepsItsPlaceAfterARestart) {
  startLauncher();
  // The first page holds 21 tiles, three full rows; Safari is the third. Dropped on the empty
  // space below them, it becomes the last tile, in the last cell of the third row.
  const QImage safari = session->display().grab(places::mainGridIcon(2, 0));
  // The last cell shows another icon for now (which also shows that the comparison tells them apart).
  ASSERT_FALSE(lookAlike(session->display().grab(places::mainGridIcon(6, 2)), safari));
  ASSERT_EQ(tileNames(session->jsonSetting(QStringLiteral("savedApps"))).value(2), QStringLiteral("Safari"));
  const auto safariLast = [&] {
    const QStringList names = tileNames(session->jsonSetting(QStringLiteral("savedApps")));
    return names.size() > 3 && names.last() == QStringLiteral("Safari");
  };

  session->display().drag(places::mainGridTile(2, 0), places::mainGridTile(0, 4));
  ASSERT_TRUE(waitUntil(safariLast))
      << tileNames(session->jsonSetting(QStringLiteral("savedApps"))).join(u',').toStdString() << '\n' << why();
  EXPECT_TRUE(waitUntil([&] { return lookAlike(session->display().grab(places::mainGridIcon(6, 2)), safari); }))
      << "Safari is not shown in the last cell\n" << why();

  waitForStillScreen(session->display());
  session->display().key(QStringLiteral("ctrl+q"));
  const std::optional<ExitStatus> end = session->waitForExit();
  ASSERT_TRUE(end.has_value()) << why();
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();

  EXPECT_TRUE(waitUntil([&] { return lookAlike(session->display().grab(places::mainGridIcon(6, 2)), safari); }))
      << "after the restart Safari is not in the last cell\n" << why();
  EXPECT_TRUE(safariLast()) << tileNames(session->jsonSetting(QStringLiteral("savedApps"))).join(u',').toStdString();
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(GridFlows, TypingANameAndReturnLaunchesTheApplication) {
  startLauncher();
  const QImage grid = session->display().grab();
  session->display().type(QStringLiteral("Safari"));
  // The grid gives way to the search results.
  ASSERT_TRUE(waitUntil([&] { return !samePicture(session->display().grab(), grid); })) << why();
  waitForStillScreen(session->display());
  session->display().key(QStringLiteral("Return"));

  ASSERT_TRUE(waitUntil([&] { return session->launches().contains(QStringLiteral("Safari")); }))
      << "launched: " << session->launches().join(u',').toStdString() << '\n' << why();
  EXPECT_EQ(session->launches(), QStringList{QStringLiteral("Safari")});
  EXPECT_TRUE(session->running()) << why();
}

// A click on a tile of the main grid launches its application, once, and the launcher, which
// closes after a launch, goes away.
TEST_F(GridFlows, AClickOnATileLaunchesItsApplicationAndTheLauncherGoes) {
  startLauncher();
  ASSERT_EQ(tileNames(session->jsonSetting(QStringLiteral("savedApps"))).value(2), QStringLiteral("Safari"));
  waitForStillScreen(session->display());
  session->display().click(places::mainGridTile(2, 0));
  ASSERT_TRUE(waitUntil([&] { return session->launches().contains(QStringLiteral("Safari")); }))
      << "launched: " << session->launches().join(u',').toStdString() << '\n' << why();
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launcher stayed\n" << why();
  EXPECT_EQ(session->launches(), QStringList{QStringLiteral("Safari")});
  EXPECT_TRUE(session->running()) << why();
}

TEST_F(GridFlows, CtrlQEndsTheProgramWithStatusZero) {
  startLauncher();
  session->display().key(QStringLiteral("ctrl+q"));
  const std::optional<ExitStatus> end = session->waitForExit();
  ASSERT_TRUE(end.has_value()) << "still running after Ctrl+Q\n" << why();
  EXPECT_FALSE(end->signalled) << end->describe().toStdString() << '\n' << why();
  EXPECT_EQ(end->code, 0) << end->describe().toStdString() << '\n' << why();
}

}  // namespace
}  // namespace e2e
