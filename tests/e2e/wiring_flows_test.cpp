// What the program's parts ask of each other, seen from outside: hiding the launcher in the middle
// of an inline rename ends the rename.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QJsonObject>

namespace e2e {
namespace {

class WiringFlows : public LauncherFlow {
 protected:
  // The open shortcut of these cases: Ctrl+F5, a key grab on the root window.
  void pressOpenShortcut() { session->display().key(QStringLiteral("ctrl+F5")); }
};

// The shortcut hides the launcher while a tile's name is being edited: the rename ends as the
// close begins (in the full-screen launcher an unfinished name is dropped), so the tile shows its
// name again while the window is still on the screen, and the launcher shown again shows no
// field and nothing renamed. The launch animation is off, so that nothing but the rename changes
// what the closing window shows on a display without a compositing manager.
TEST_F(WiringFlows, HidingTheLauncherEndsAnInlineRenameAsTheCloseBegins) {
  setUpSession();
  ASSERT_TRUE(session->presetSettings(
      {{QStringLiteral("openShortcut"), QStringLiteral("Custom")},
       {QStringLiteral("customOpenShortcut"), QStringLiteral("keyCode:96;mods:command")},
       {QStringLiteral("launchAnimationStyle"), QStringLiteral("Disabled")},
       {QStringLiteral("launchAnimationStyleLaunchpadEntranceDefaultV1"), true}}))
      << session->lastError().toStdString();
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();

  // Safari, the third tile of the first row; its name below the icon.
  const QPoint tile = places::mainGridTile(2, 0);
  const QRect title(tile.x() - 100, tile.y() + 40, 200, 40);
  ASSERT_EQ(tileNames(session->jsonSetting(QStringLiteral("savedApps"))).value(2), QStringLiteral("Safari"));
  const QImage named = waitForStillScreen(session->display(), title);
  ASSERT_FALSE(named.isNull()) << why();

  // "Rename App" from the tile's menu: its last item that can be chosen (Safari cannot be deleted).
  session->display().click(tile, 3);
  ASSERT_TRUE(waitUntil([&] { return session->display().windowsOf(session->pid()).size() > 1; })) << "no menu\n" << why();
  waitForStillScreen(session->display());
  session->display().key(QStringLiteral("Up"));
  session->display().key(QStringLiteral("Return"));
  // The name turns into a field; a new name is typed but not committed (the field's caret blinks,
  // so the title never holds still while it is there).
  ASSERT_TRUE(waitUntil([&] { return !samePicture(session->display().grab(title), named); })) << "no rename field\n" << why();
  const QImage field = session->display().grab(title);
  session->display().type(QStringLiteral("Unfinished"));
  ASSERT_TRUE(waitUntil([&] { return !samePicture(session->display().grab(title), field); })) << "nothing typed\n" << why();

  pressOpenShortcut();
  bool nameBackWhileShown = false;
  ASSERT_TRUE(waitUntil([&] {
    const bool shown = launcherShown();
    if (shown && samePicture(session->display().grab(title), named)) nameBackWhileShown = true;
    return !shown;
  })) << "the shortcut did not hide the launcher\n" << why();
  EXPECT_TRUE(nameBackWhileShown) << "the rename field stayed until the window went";

  pressOpenShortcut();
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the shortcut did not show the launcher\n" << why();
  EXPECT_TRUE(samePicture(waitForStillScreen(session->display(), title), named))
      << "the tile still shows its rename field\n" << why();
  EXPECT_EQ(tileNames(session->jsonSetting(QStringLiteral("savedApps"))).value(2), QStringLiteral("Safari"));
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
