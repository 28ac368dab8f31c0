// The flights view: the drawing order of the stack, the darkening and stack look of each icon,
// the gather's shift by the copy offset, the folder card's mini-grid, and the clock sync and
// frame ticking that follow the model.

#include "dragdrop/group_drag_flights_view.h"

#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

using Flight = GroupDragFlights::Flight;

QImage solid(QColor colour) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

Flight flight(const QString& name, std::optional<int> stack, QPointF from) {
  Flight f;
  f.id = QUuid::createUuid();
  f.key = name;
  f.name = name;
  f.icon = solid(Qt::blue);
  f.stackIndex = stack;
  f.gatherFrom = from;
  return f;
}

class FlightsViewTest : public ::testing::Test {
 protected:
  // The single screen has a scale of 1, so a 64-point icon is 64 pixels wide and pixel (32, 32) is
  // its centre.
  FlightsViewTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600), 1.0, 1,
                                                           60.0, QStringLiteral("Main")}});
    window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::titled);
    window->makeKeyAndOrderFront();
    model.iconSize = 64;
  }
  // The model is declared last and so is destroyed first, before the window. Taking the views out
  // here, while all members still exist, keeps the window from holding views of a model that is
  // gone.
  ~FlightsViewTest() override { window->contentView()->removeAllSubviews(); }

  // Puts the view on screen at the model's icon size. Tests call it before or after startGather,
  // as the view must pick up a gather that is already running as well as one that starts later.
  std::shared_ptr<GroupDragFlightsView> show() {
    auto view = std::make_shared<GroupDragFlightsView>(model);
    view->setFrame(QRectF(300, 200, 64, 64));
    window->contentView()->addSubview(view);
    return view;
  }

  // The blue of the icon as the card draws it, times the darkening over it.
  static double shownBlue(const GroupDragFlightIcon& icon) {
    // Both values start at 0, so an icon without a card layer gives 0 and one whose darkening is
    // missing or hidden gives its full blue. An opacity of 0.524 over a blue of 1 gives 0.476. The
    // opacity of the icon's own layer is left out.
    double blue = 0, darkening = 0;
    for (const auto& layer : icon.layer()->sublayers()) {
      if (layer->name() == QStringLiteral("flightCard")) blue = layer->contents().pixelColor(32, 32).blueF();
      if (layer->name() == QStringLiteral("flightDarkening") && !layer->isHidden()) darkening = layer->opacity();
    }
    return blue * (1 - darkening);
  }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  GroupDragFlights model;
};

TEST_F(FlightsViewTest, SlottedIconsLieOnTopTheFirstOfThemHighest) {
  const Flight a = flight("A", std::nullopt, {100, 0}), b = flight("B", 0, {0, 110}), c = flight("C", std::nullopt, {200, 0}),
               d = flight("D", 1, {-100, 0});
  auto view = show();
  model.startGather({a, b, c, d}, QUuid::createUuid(), GroupDragFlights::LabelStyle{12, 100, 8, 1});
  ASSERT_EQ(view->icons().size(), 4u);
  // Bottom to top: A and C (no slot, in order), then D, then B (the first slotted flight).
  const auto& stack = view->icons();
  const auto& drawn = view->subviews().front()->subviews();
  ASSERT_EQ(drawn.size(), stack.size());
  // The list of icons and the subviews must agree in order, since the subviews decide what covers
  // what and the rest of the test reads the order from the list.
  for (size_t i = 0; i < stack.size(); ++i) EXPECT_EQ(drawn[i].get(), stack[i]);
  // An icon is identified by asking it which flight it draws. The names differ, so one flight at
  // most should match; an empty name in the order means that none did.
  const auto named = [&](GroupDragFlightIcon* icon) {
    for (const Flight& f : {a, b, c, d}) {
      if (icon->draws(f, 64, model.labelStyle())) return f.name;
    }
    return QString();
  };
  QStringList order;
  for (GroupDragFlightIcon* icon : stack) order << named(icon);
  EXPECT_EQ(order, (QStringList{"A", "C", "D", "B"}));
}

TEST_F(FlightsViewTest, StackLookAndDarkening) {
  const Flight loose = flight("A", std::nullopt, {100, 0});
  const Flight slotted = flight("B", 0, {0, 110});
  model.startGather({loose, slotted}, QUuid::createUuid(), std::nullopt);
  // No view is on screen yet to sync the clock, so the flag is set by hand.
  model.isClockSynced = true;
  struct Case {
    GroupDragFlights::Phase phase;
    bool slot;
    double t, look;
  };
  // The look is above 0 just for a slotted flight in the gather: it grows from 0 to 1 by 0.55 s. A
  // release has brought it back to 0 at 0.34 s, and the start phase keeps it at 0 whatever the
  // time.
  const Case cases[] = {
      {GroupDragFlights::Phase::gather, false, 0.3, 0},  {GroupDragFlights::Phase::gather, true, 0, 0},
      {GroupDragFlights::Phase::gather, true, 0.55, 1},  {GroupDragFlights::Phase::release, true, 0.34, 0},
      {GroupDragFlights::Phase::release, false, 0.1, 0}, {GroupDragFlights::Phase::start, true, 0.3, 0},
  };
  for (const Case& c : cases) {
    model.setPhase(c.phase);
    EXPECT_NEAR(GroupDragFlightsView::stackLook(model, c.slot ? slotted : loose, c.t), c.look, 1e-9)
        << int(c.phase) << " " << c.t;
  }
  // The level is the share of the icon's colour that stays visible. It rises from 0.476 to 1 with
  // the stack look, and the flag lifts it to 1 even where the look is 0.
  EXPECT_DOUBLE_EQ(GroupDragFlightIcon::tintLevel(0, false), 0.476);
  EXPECT_DOUBLE_EQ(GroupDragFlightIcon::tintLevel(1, false), 1);
  EXPECT_DOUBLE_EQ(GroupDragFlightIcon::tintLevel(0, true), 1);

  // Drawn: the loose icon keeps its full darkening in the gather and loses it once released.
  model.setPhase(GroupDragFlights::Phase::gather);
  EXPECT_GT(GroupDragFlightsView::stackLook(model, slotted, 0.1), 0);
  auto view = show();
  // The frame is drawn for a time 0.4 s ahead without moving the clock. The front icon is the
  // loose one, as icons without a slot lie lowest, and the back one is the slotted card.
  view->drawFrame(backend.clock().mediaTime() + 0.4);
  EXPECT_NEAR(shownBlue(*view->icons().front()), 0.476, 0.01);
  EXPECT_NEAR(shownBlue(*view->icons().back()), 1, 0.01) << "the slotted card has its full stack look";
  model.setPhase(GroupDragFlights::Phase::release);
  view->drawFrame(backend.clock().mediaTime());
  EXPECT_NEAR(shownBlue(*view->icons().front()), 1, 0.01);
}

TEST_F(FlightsViewTest, TheGatherIsShiftedBackByTheCopyOffset) {
  auto view = show();
  view->setCopyOffset(QPointF(40, -25));
  // Maps the origin through the transform that the icons' container applies to its sublayers,
  // which gives the shift common to all icons.
  const auto shift = [&] { return view->subviews().front()->layer()->sublayerTransform().map(QPointF()); };
  model.startGather({flight("A", 0, {100, 0})}, QUuid::createUuid(), std::nullopt);
  // The shift is the copy offset negated, (40, -25) giving (-40, 25). It belongs to the gather
  // phase alone, so each later phase change must set it back to zero at once.
  EXPECT_EQ(shift(), QPointF(-40, 25));
  model.setPhase(GroupDragFlights::Phase::release);
  EXPECT_EQ(shift(), QPointF());
  model.setPhase(GroupDragFlights::Phase::start);
  EXPECT_EQ(shift(), QPointF());
}

TEST_F(FlightsViewTest, AppearingSyncsTheClockThroughTheMainQueueAndTicksWhileRunning) {
  model.startGather({flight("A", 0, {100, 0})}, QUuid::createUuid(), std::nullopt);
  auto view = show();
  EXPECT_FALSE(model.isClockSynced) << "never inline";
  // Showing the view only queues the sync; running the queue carries it out.
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(model.isClockSynced);
  EXPECT_TRUE(view->isTicking());
  // Midway the card has left its cell; at the end it sits in its slot, and the ticking stops.
  backend.virtualClock().advance(0.2);
  const QPointF midway = view->icons().front()->layer()->transform().map(QPointF());
  EXPECT_LT(midway.x(), 100);
  // Slot 0 lies 0.13 of the icon size to the right, 8.32 points here, so the card must be strictly
  // between that and its cell at 100.
  EXPECT_GT(midway.x(), 0.13 * 64);
  // This makes 0.6 s since the sync, past the end of the gather at about 0.55 s.
  backend.virtualClock().advance(0.4);
  EXPECT_FALSE(model.isRunning());
  EXPECT_FALSE(view->isTicking());
  const GroupDragFlights::Pose end = model.pose(model.flights().front(), 1, {}, 64);
  EXPECT_NEAR(view->icons().front()->layer()->transform().dx(), end.offset.x(), 1e-6);
}

TEST_F(FlightsViewTest, AFolderCardShowsItsPreviewInTheClassicMiniGrid) {
  Flight folder = flight("Folder", 0, {});
  folder.icon = solid(QColor(200, 200, 200));
  AppInfo app;
  app.id = QUuid::createUuid();
  app.icon = solid(Qt::red);
  folder.folderPreview = QList<AppInfo>{app};
  const QImage card = GroupDragFlightIcon::cardImage(folder, 64, 1);
  // The first preview sits in the top-left cell of the centred 51-point container.
  const double side = 64 * 0.796875, cell = side / 3;
  const QPoint first(int((64 - side) / 2 + cell / 2), int((64 - side) / 2 + cell / 2));
  EXPECT_EQ(card.pixelColor(first), QColor(Qt::red));
  EXPECT_EQ(card.pixelColor(32, 32), QColor(200, 200, 200)) << "only one preview app";
  EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0) << "the corners are rounded";
}

}  // namespace
