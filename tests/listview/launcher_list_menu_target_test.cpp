// Which row's context menu is open: the hovered row when the first menu begins tracking, until the
// last open menu ends, counted over the kit menu's begin and end notifications.

#include "kit/menu.h"
#include "kit/test_backend.h"
#include "listview/launcher_list_menu_target.h"

#include <gtest/gtest.h>

namespace {

TEST(LauncherListMenuTargetTest, CountsNestedMenus) {
  kit::TestBackend backend;
  LauncherListMenuTarget target(backend.notificationCenter());
  int changes = 0;
  QObject::connect(&target, &LauncherListMenuTarget::appIdChanged, [&] { ++changes; });
  auto post = [&](const QString& name) { backend.notificationCenter().post(name); };

  // Over no row: nothing is marked.
  post(kit::MenuNotification::didBeginTracking);
  EXPECT_FALSE(target.appId().has_value());
  post(kit::MenuNotification::didEndTracking);
  EXPECT_EQ(changes, 0);

  const QUuid row = QUuid::createUuid();
  target.hoveredAppId = row;
  post(kit::MenuNotification::didBeginTracking);
  EXPECT_EQ(target.appId(), row);
  // A second menu while the first is open does not move the mark.
  target.hoveredAppId = QUuid::createUuid();
  post(kit::MenuNotification::didBeginTracking);
  EXPECT_EQ(target.appId(), row);
  post(kit::MenuNotification::didEndTracking);
  EXPECT_EQ(target.appId(), row);
  EXPECT_EQ(target.openMenus(), 1);
  post(kit::MenuNotification::didEndTracking);
  EXPECT_FALSE(target.appId().has_value());
  EXPECT_EQ(target.openMenus(), 0);
  EXPECT_EQ(changes, 2);
  // An extra end leaves the count at 0.
  post(kit::MenuNotification::didEndTracking);
  EXPECT_EQ(target.openMenus(), 0);
}

TEST(LauncherListMenuTargetTest, KitMenusReportTheirTracking) {
  kit::TestBackend backend;
  LauncherListMenuTarget target(backend.notificationCenter());
  const QUuid row = QUuid::createUuid();
  target.hoveredAppId = row;
  auto menu = kit::Menu::create();
  menu->beginTracking();
  EXPECT_EQ(target.appId(), row);
  menu->endTracking();
  EXPECT_FALSE(target.appId().has_value());
}

}  // namespace
