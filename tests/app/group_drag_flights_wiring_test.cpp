// The gather the composition root starts when a main-grid group forms: members on the anchor's
// page fly from their cells, members elsewhere start in the stack, the first two take the stack's
// visible slots, and a grid without an icon size or strides flies nothing.

#include "app/subsystem_wiring.h"

#include "catalogue/app_manager.h"
#include "dragdrop/group_drag_flights.h"
#include "grid/grid_layout_info.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

AppInfo tile(const QString& name) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = QStringLiteral("/Applications/%1.app").arg(name);
  return app;
}

TEST(GroupDragFlightsWiringTest, MembersFlyFromTheirCellsOrStartInTheStack) {
  kit::TestBackend backend;
  AppManager catalogue(backend.standardUserDefaults(), {}, false);
  const QList<AppInfo> first{tile("A"), tile("B"), tile("C"), tile("D"), tile("E"), tile("F")};
  const QList<AppInfo> second{tile("G"), tile("H")};
  catalogue.setPages({first, second});

  AppMultiSelection::GroupDrag drag;
  drag.anchorId = first[1].id;
  for (const AppInfo& app : {first[1], first[5], second[1], first[2]}) drag.memberIds.insert(app.id);
  LayoutInfo layout;
  layout.iconSize = 64;
  layout.cellWidth = 100;
  layout.columnSpacing = 10;
  layout.rowHeight = 120;
  layout.spacing = 20;
  layout.fontSize = 12;

  GroupDragFlights flights;
  startGroupDragFlights(drag, layout, 4, flights, catalogue);
  ASSERT_EQ(flights.flights().size(), 3);
  const auto& f = flights.flights();
  // In grid order: C, F, then H on the next page.
  EXPECT_EQ(f[0].id, first[2].id);
  EXPECT_EQ(f[0].gatherFrom, QPointF(110, 0));
  EXPECT_EQ(f[0].stackIndex, 0);
  EXPECT_EQ(f[1].id, first[5].id);
  EXPECT_EQ(f[1].gatherFrom, QPointF(0, 140));  // slot 1 to slot 5 in four columns
  EXPECT_EQ(f[1].stackIndex, 1);
  EXPECT_EQ(f[2].id, second[1].id);
  EXPECT_FALSE(f[2].gatherFrom) << "from another page it starts in the stack";
  EXPECT_FALSE(f[2].stackIndex);
  EXPECT_TRUE(flights.isAnchor(first[1].id));
  EXPECT_EQ(flights.phase(), GroupDragFlights::Phase::gather);
  ASSERT_TRUE(flights.labelStyle());
  EXPECT_EQ(flights.labelStyle()->cellWidth, 100);

  LayoutInfo noIcon = layout;
  noIcon.iconSize = 0;
  LayoutInfo noStride = layout;
  noStride.cellWidth = 0;
  noStride.columnSpacing = 0;
  for (const LayoutInfo& broken : {noIcon, noStride}) {
    startGroupDragFlights(drag, broken, 4, flights, catalogue);
    EXPECT_TRUE(flights.flights().isEmpty());
    EXPECT_FALSE(flights.isRunning());
  }
}

}  // namespace
