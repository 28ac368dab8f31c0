// The layers that draw a lifted icon: the page layer with its slot arithmetic, page filter,
// departure look and geometry report, and the compact window's floating folder host with its
// frozen geometry.

#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/folder_floating_drag_overlay_host.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/group_drag_flights_view.h"

#include "grid/tile_badges.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

AppInfo tile(const QString& name) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = QStringLiteral("/Applications/%1.app").arg(name);
  return app;
}

class OverlayViewTest : public ::testing::Test {
 protected:
  OverlayViewTest() {
    window = kit::Window::create(QRectF(0, 0, 1000, 800), kit::WindowStyle::titled);
    window->makeKeyAndOrderFront();
  }
  ~OverlayViewTest() override { window->contentView()->removeAllSubviews(); }

  // Icon views 80 x 100, counted as they are made.
  GridDragOverlayView::Content content() {
    return [this](const AppInfo&, int, const DragOverlayModel&, const kit::ViewPtr& previous) -> kit::ViewPtr {
      if (previous) return previous;
      ++made;
      return std::make_shared<kit::View>(QRectF(0, 0, 80, 100));
    };
  }

  std::shared_ptr<GridDragOverlayView> place(GridDragOverlayView::Grid grid, QRectF frame) {
    auto view = std::make_shared<GridDragOverlayView>(model, grid, content(), [this] { return revealActive; });
    view->setFrame(frame);
    window->contentView()->addSubview(view);
    view->layoutSubtreeIfNeeded();
    return view;
  }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  DragOverlayModel model;
  int made = 0;
  bool revealActive = false;
};

// The anchor of a group drag carries the count badge at its icon's top-right corner and, when the
// flights are its own, the flying cards behind it; the badge leaves at the release and everything
// leaves with the lifted icon.
TEST_F(OverlayViewTest, AGroupAnchorCarriesItsCountBadgeAndItsFlights) {
  const AppInfo anchor = tile("A");
  GroupDragFlights flights;
  std::optional<int> count;
  auto view = place({0, 80, 100, 110, 7, false}, QRectF(0, 50, 700, 500));
  view->setGroupDecoration({&flights, [&](const QUuid& id) { return id == anchor.id ? count : std::nullopt; },
                            [](const kit::View&) { return QRectF(8, 0, 64, 64); }});
  model.beginDrag(anchor, 0, 0, QPointF(5, -3));
  ASSERT_TRUE(view->iconView());
  EXPECT_FALSE(view->countBadge()) << "no group, no badge";
  EXPECT_FALSE(view->flightsView());

  // A group whose flights belong to another anchor: only the badge.
  count = 120;
  flights.startGather({GroupDragFlights::Flight{QUuid::createUuid(), QStringLiteral("b"), {}, {}, {}, {}, 0}},
                      QUuid::createUuid(), std::nullopt);
  ASSERT_TRUE(view->countBadge());
  EXPECT_EQ(view->countBadgeText(), QStringLiteral("99+"));
  EXPECT_FALSE(view->flightsView());
  const QRectF icon = QRectF(8, 0, 64, 64).translated(view->iconView()->frame().topLeft());
  const double d = groupDragBadgeDiameter(64), room = NotificationBadgeView::kShadowRoom;
  EXPECT_EQ(view->countBadge()->frame(),
            QRectF(icon.right() - 0.06 * 64 + 6 - d - room, icon.top() + 0.06 * 64 - 7 - room, d + 2 * room, d + 2 * room));

  count = 3;
  flights.startGather({GroupDragFlights::Flight{QUuid::createUuid(), QStringLiteral("b"), {}, {}, {}, {}, 0}}, anchor.id,
                      std::nullopt);
  EXPECT_EQ(view->countBadgeText(), QStringLiteral("3"));
  ASSERT_TRUE(view->flightsView());
  EXPECT_EQ(view->subviews().front(), view->flightsView()) << "the cards lie behind the icon";
  EXPECT_EQ(view->subviews().back(), view->countBadge()) << "the badge lies on top";
  EXPECT_EQ(view->flightsView()->frame(), icon);
  model.setDragOffset(QPointF(60, 20));
  EXPECT_EQ(view->flightsView()->frame().center(), icon.center() + QPointF(55, 23)) << "the cards follow the icon";

  flights.startRelease({}, QPointF(), GroupDragFlights::CopyGlide::grid);
  EXPECT_FALSE(view->countBadge()) << "the badge leaves as the stack is released";
  EXPECT_TRUE(view->flightsView());

  model.endDrag(anchor.id);
  EXPECT_FALSE(view->iconView());
  EXPECT_FALSE(view->flightsView());
  EXPECT_TRUE(view->subviews().empty());
}

// An anchor whose group the flights do not show (they belong to another anchor) gets the plain
// stack of its members' icons behind it; the cards and the badge take the lifted icon's half-size
// look and its departure, about the icon's centre.
TEST_F(OverlayViewTest, AnAnchorWithoutItsFlightsShowsThePlainStackAndTheDecorationFollowsTheIconsScale) {
  const AppInfo anchor = tile("A");
  GroupDragFlights flights;
  QImage red(64, 64, QImage::Format_ARGB32_Premultiplied), blue(red), green(red);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  green.fill(Qt::green);
  QList<QImage> stack{red, blue, green};
  auto view = place({0, 80, 100, 110, 7, false}, QRectF(0, 50, 700, 500));
  GridDragOverlayView::GroupDecoration decoration{
      &flights, [&](const QUuid& id) { return id == anchor.id ? std::optional<int>(4) : std::nullopt; },
      [](const kit::View&) { return QRectF(8, 0, 64, 64); }};
  decoration.stackIcons = [&](const QUuid& id) { return id == anchor.id ? stack : QList<QImage>{}; };
  view->setGroupDecoration(decoration);
  flights.startGather({GroupDragFlights::Flight{QUuid::createUuid(), QStringLiteral("b"), {}, {}, {}, {}, 0}},
                      QUuid::createUuid(), std::nullopt);
  model.beginDrag(anchor, 0, 0, QPointF());
  ASSERT_TRUE(view->iconView());
  const QRectF icon = QRectF(8, 0, 64, 64).translated(view->iconView()->frame().topLeft());
  ASSERT_TRUE(view->stackView());
  EXPECT_FALSE(view->flightsView());
  EXPECT_EQ(view->subviews().front(), view->stackView()) << "behind the icon";
  EXPECT_EQ(view->stackView()->frame(), icon);
  const auto& cards = view->stackView()->layer()->sublayers();
  ASSERT_EQ(cards.size(), 2u) << "two cards at most";
  // The first member lies on top, turned 10 degrees and moved by its offset.
  EXPECT_EQ(cards.back()->contents().cacheKey(), red.cacheKey());
  QTransform top;
  top.translate(0.13 * 64, 0.04 * 64);
  top.rotate(10);
  EXPECT_EQ(cards.back()->transform(), top);

  // Resting on another tile the lifted icon is drawn at half size: so are the cards and the badge,
  // whose centre moves halfway towards the icon's centre.
  const QPointF badgeAtRest = view->countBadge()->frame().center();
  model.setIconShrunk(true);
  EXPECT_DOUBLE_EQ(view->decorationScale(), 0.5);
  EXPECT_EQ(view->stackView()->layer()->transform(), QTransform::fromScale(0.5, 0.5));
  EXPECT_EQ(view->countBadge()->layer()->transform(), QTransform::fromScale(0.5, 0.5));
  EXPECT_EQ(view->countBadge()->frame().center(), icon.center() + (badgeAtRest - icon.center()) * 0.5);
  // A departure scales and fades them with the icon.
  model.depart(0.1, 1.35);
  EXPECT_DOUBLE_EQ(view->decorationScale(), 1.35);
  EXPECT_EQ(view->countBadge()->layer()->transform(), QTransform::fromScale(1.35, 1.35));
  EXPECT_EQ(view->countBadge()->layer()->opacity(), 0);
  EXPECT_EQ(view->stackView()->layer()->opacity(), 0);

  // Its own flights replace the stack.
  model.beginDrag(anchor, 0, 0, QPointF());
  flights.startGather({GroupDragFlights::Flight{QUuid::createUuid(), QStringLiteral("b"), {}, {}, {}, {}, 0}}, anchor.id,
                      std::nullopt);
  EXPECT_FALSE(view->stackView());
  EXPECT_TRUE(view->flightsView());
}

TEST_F(OverlayViewTest, DrawsTheIconAtItsSlotOnItsPageOnly) {
  const GridDragOverlayView::Grid grid{1, 80, 100, 110, 7, false};
  auto page1 = place(grid, QRectF(0, 50, 700, 500));
  auto page0 = place({0, 80, 100, 110, 7, false}, QRectF(0, 50, 700, 500));
  model.beginDrag(tile("A"), 1, 9, QPointF(5, -3));
  const int madeAtStart = made;
  ASSERT_TRUE(page1->iconView());
  EXPECT_FALSE(page0->iconView());
  // Inset 10 of a 680-point block, column 2, row 1, then the drag offset.
  EXPECT_EQ(page1->iconView()->frame(), QRectF(10 + 200 + 5, 110 - 3, 80, 100));
  EXPECT_TRUE(page1->hitTest(QPointF(250, 200)) == nullptr) << "the layer never takes clicks";

  model.setDragOffset(QPointF(40, 40));
  EXPECT_EQ(page1->iconView()->frame().topLeft(), QPointF(250, 150));
  EXPECT_EQ(made, madeAtStart) << "the same tile keeps its view";

  model.setPageIndex(0);
  EXPECT_FALSE(page1->iconView());
  EXPECT_TRUE(page0->iconView());
  page1->setGrid({1, 80, 100, 110, 7, true});
  EXPECT_TRUE(page1->iconView()) << "a layer that ignores the page filter draws any page";

  page0->setGrid({0, 80, 100, 110, 0, false});
  EXPECT_FALSE(page0->iconView()) << "no columns, no icon";
  model.reset();
  EXPECT_FALSE(page1->iconView());
}

TEST_F(OverlayViewTest, DepartureScalesAndFadesTheIcon) {
  auto view = place({0, 80, 100, 110, 7, false}, QRectF(0, 0, 700, 500));
  model.beginDrag(tile("A"), 0, 0, {});
  const kit::Layer& layer = *view->iconView()->layer();
  EXPECT_EQ(layer.opacity(), 1);
  EXPECT_TRUE(layer.transform().isIdentity());
  model.setIconShrunk(true);
  model.departIntoFolder();
  EXPECT_DOUBLE_EQ(layer.transform().m11(), 0.325);
  EXPECT_EQ(layer.opacity(), 0);
}

TEST_F(OverlayViewTest, ReportsItsWindowGeometryExceptDuringTheReveal) {
  auto view = place({0, 80, 100, 110, 7, false}, QRectF(20, 50, 700, 500));
  ASSERT_TRUE(model.hostGeometry());
  EXPECT_EQ(*model.hostGeometry(), (DragOverlayModel::HostGeometry{QRectF(20, 50, 700, 500), 80, 100, 110, 7}));

  revealActive = true;
  view->setFrame(QRectF(20, 10, 700, 500));
  view->layoutSubtreeIfNeeded();
  view->reportGeometry();
  EXPECT_EQ(model.hostGeometry()->frame, QRectF(20, 50, 700, 500)) << "the reveal moves the grid only for a moment";
  revealActive = false;
  view->reportGeometry();
  EXPECT_EQ(model.hostGeometry()->frame, QRectF(20, 10, 700, 500));
}

// Every page has its layer, but the lifted icon's place is read from the one of the drag's page,
// whichever was laid out last.
TEST_F(OverlayViewTest, TheDragsPageAloneReportsTheGeometry) {
  auto page0 = place({0, 80, 100, 110, 7, false}, QRectF(0, 50, 700, 500));
  auto page1 = place({1, 80, 100, 110, 7, false}, QRectF(700, 50, 700, 500));
  model.beginDrag(tile("A"), 0, 0, {});
  ASSERT_TRUE(model.hostGeometry());
  EXPECT_EQ(model.hostGeometry()->frame, QRectF(0, 50, 700, 500));
  page1->reportGeometry();
  EXPECT_EQ(model.hostGeometry()->frame, QRectF(0, 50, 700, 500));

  model.setPageIndex(1);
  EXPECT_EQ(model.hostGeometry()->frame, QRectF(700, 50, 700, 500));
}

class FloatingHostTest : public OverlayViewTest {
 protected:
  FloatingHostTest() : geometry([] { return true; }) {}

  std::shared_ptr<FolderFloatingDragOverlayHost> makeHost(QRectF frame) {
    auto host = std::make_shared<FolderFloatingDragOverlayHost>(4, content(), model, geometry);
    host->setFrame(frame);
    window->contentView()->addSubview(host);
    host->layoutSubtreeIfNeeded();
    return host;
  }
  void measureFolder(QRectF page) {
    geometry.overlayHostGlobal = page;
    geometry.cellWidth = 80;
    geometry.columnStride = 96;
    geometry.rowStride = 110;
  }

  FolderDragOutGeometry geometry;
};

TEST_F(FloatingHostTest, LiesOverTheFrozenFolderPage) {
  measureFolder(QRectF(100, 300, 400, 330));
  auto host = makeHost(QRectF(0, 20, 1000, 700));
  model.beginDrag(tile("A"), 2, 5, {});
  EXPECT_EQ(host->activePageIndex(), 2);
  ASSERT_TRUE(host->overlay());
  EXPECT_EQ(host->overlay()->frame(), QRectF(100, 280, 400, 330));
  ASSERT_TRUE(host->overlay()->iconView());

  // Values that arrive later in the shared geometry alone change nothing...
  geometry.overlayHostGlobal = QRectF(100, 100, 400, 330);
  EXPECT_EQ(host->overlay()->frame(), QRectF(100, 280, 400, 330));
  // ...a page change refreezes.
  model.setPageIndex(3);
  EXPECT_EQ(host->activePageIndex(), 3);
  EXPECT_EQ(host->overlay()->frame(), QRectF(100, 80, 400, 330));

  model.endDrag(model.draggedApp()->id);
  EXPECT_FALSE(host->activePageIndex());
  EXPECT_FALSE(host->overlay());
  EXPECT_EQ(host->frozenHost(), QRectF(100, 100, 400, 330)) << "the frozen values stay";
}

TEST_F(FloatingHostTest, ADragBeforeTheFolderWasMeasuredWaitsForATrigger) {
  auto host = makeHost(QRectF(0, 20, 1000, 700));
  model.beginDrag(tile("A"), 0, 0, {});
  EXPECT_EQ(host->activePageIndex(), 0);
  EXPECT_FALSE(host->overlay()) << "no strides and no page frame yet";
  measureFolder(QRectF(100, 300, 400, 330));
  EXPECT_FALSE(host->overlay());
  geometry.bumpOverlayHostRefreshToken();
  ASSERT_TRUE(host->overlay());
  EXPECT_EQ(host->overlay()->frame(), QRectF(100, 280, 400, 330));
}

TEST_F(FloatingHostTest, TheHostsOwnMoveFreezesWhileTheFrozenFramesAreIncomplete) {
  auto host = std::make_shared<FolderFloatingDragOverlayHost>(4, content(), model, geometry);
  model.beginDrag(tile("A"), 0, 0, {});
  measureFolder(QRectF(100, 300, 400, 330));
  EXPECT_FALSE(host->overlay()) << "not in a window: its own frame is unknown";
  host->setFrame(QRectF(0, 0, 1000, 700));
  window->contentView()->addSubview(host);
  host->layoutSubtreeIfNeeded();
  ASSERT_TRUE(host->overlay());
  EXPECT_EQ(host->overlay()->frame(), QRectF(100, 300, 400, 330));
}

}  // namespace
