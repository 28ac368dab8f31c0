// Hiding from a tile's context menu: toggles queued in one turn build on each other, and only
// the launcher's own bundles are taken for the system launcher.

#include "grid_editing_support.h"

using namespace layout_test;

namespace {

class HiddenToggleTest : public GridEditingFixture {};

TEST_F(HiddenToggleTest, TogglesInOneTurnBuildOnEachOther) {
  start(bundles("A B"));
  const QString a = catalogue->apps()[0].path;
  const QString b = catalogue->apps()[1].path;
  catalogue->toggleHidden(a);
  catalogue->toggleHidden(b);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(a));
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(b));

  // The same application twice before the step runs: back where it started.
  catalogue->toggleHidden(a);
  catalogue->toggleHidden(a);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(a));
}

TEST_F(HiddenToggleTest, OnlyTheLaunchersOwnBundleNamesCount) {
  const auto app = [](const QString& path, const QString& name) {
    AppInfo t = tile(path);
    t.name = name;
    return t;
  };
  catalogue->hideSystemLauncherApps({app("/Applications/SetApps.app", "SetApps"),
                                     app("/Applications/MyApps.app", "MyApps"),
                                     app("/Applications/Launchpad.app.bak/Tool.app", "Tool"),
                                     app("/Volumes/Old/Apps.app", "Old launcher"),
                                     app("/Volumes/Old/Launchpad.app/", "Launchpad (old)"),
                                     app("/Applications/Renamed.app", "Apps")});
  const QSet<QString> hidden = catalogue->loadHiddenApps();
  EXPECT_FALSE(hidden.contains("/Applications/SetApps.app"));
  EXPECT_FALSE(hidden.contains("/Applications/MyApps.app"));
  EXPECT_FALSE(hidden.contains("/Applications/Launchpad.app.bak/Tool.app"));
  EXPECT_TRUE(hidden.contains("/Volumes/Old/Apps.app"));
  EXPECT_TRUE(hidden.contains("/Volumes/Old/Launchpad.app/"));
  EXPECT_TRUE(hidden.contains("/Applications/Renamed.app"));  // the name rule stays
}

}  // namespace
