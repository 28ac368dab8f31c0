// The shared Dock stand-in keeps its state in the domain of the backend in force: a backend
// installed after its first use gets its own Dock, and the earlier one's value stays with it.

#include "kit/dock_stand_in.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"

#include <gtest/gtest.h>

TEST(DockStandInTest, TheSharedDockFollowsTheBackendInForce) {
  {
    kit::TestBackend first;
    kit::DockStandIn::shared().setAutoHideEnabled(true);
    EXPECT_TRUE(kit::DockStandIn::shared().autoHideEnabled());
    EXPECT_EQ(first.userDefaults(kit::DockStandIn::domainName).typedBool(QStringLiteral("autohide")),
              std::optional<bool>(true));
  }
  kit::TestBackend second;
  EXPECT_FALSE(kit::DockStandIn::shared().autoHideEnabled()) << "a new backend's Dock starts as the desktop's";
  EXPECT_EQ(&kit::DockStandIn::shared().domain(), &second.userDefaults(kit::DockStandIn::domainName));
}
