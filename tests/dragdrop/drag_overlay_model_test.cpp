// The lifted icon's model: the drag it shows, the global icon-drag flag over the main-grid and
// folder overlays, the centre of the lifted icon and the two departures.

#include "dragdrop/drag_overlay_model.h"

#include "kit/test_backend.h"
#include "kit/transaction.h"

#include <gtest/gtest.h>

namespace {

// The tests drive the lifted icon's model without a view: a drag sets the tile, its slot and its
// offset, setters change its look, and a departure or the end of the drag finishes it. The
// main-grid and folder models are shared objects that together decide one icon-drag flag, so the
// flag's test uses those two, while the others make a model of their own. Results are read from
// the getters and from the model's signals.
AppInfo tile(const QString& name) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = QStringLiteral("/Applications/%1.app").arg(name);
  return app;
}

class DragOverlayModelTest : public ::testing::Test {
 protected:
  // The shared models outlive each test, so a drag left over from an earlier one is cleared here.
  // This comes before the connections, so that the resets themselves are not recorded as a flag
  // change.
  DragOverlayModelTest() {
    DragOverlayModel::mainGrid().reset();
    DragOverlayModel::folder().reset();
    for (DragOverlayModel* model : {&DragOverlayModel::mainGrid(), &DragOverlayModel::folder()}) {
      QObject::connect(model, &DragOverlayModel::iconDragSessionChanged, &receiver,
                       [this](bool on) { sessionActive = on; });
    }
  }
  ~DragOverlayModelTest() override {
    DragOverlayModel::mainGrid().reset();
    DragOverlayModel::folder().reset();
  }

  kit::TestBackend backend;
  // Empty means that no signal has come since the last reset(), which is different from a signal
  // carrying false.
  std::optional<bool> sessionActive;
  // Declared after sessionActive and so destroyed before it: the connected lambda cannot write to
  // a member that is already gone.
  QObject receiver;  // the connections end with the test
};

TEST_F(DragOverlayModelTest, TheIconDragFlagLastsUntilBothGridOverlaysHaveEnded) {
  DragOverlayModel& grid = DragOverlayModel::mainGrid();
  DragOverlayModel& folder = DragOverlayModel::folder();
  const AppInfo a = tile("A"), b = tile("B");
  grid.beginDrag(a, 1, 3, QPointF(4, 5));
  EXPECT_EQ(sessionActive, true);
  folder.beginDrag(b, 0, 0, {});

  // Forgets the signal of the first beginDrag, so that the next checks can tell silence from a
  // repeated value.
  sessionActive.reset();
  grid.endDrag(b.id);  // another tile's id changes nothing at all
  EXPECT_EQ(grid.draggedAppId(), a.id);
  EXPECT_FALSE(sessionActive.has_value());

  folder.endDrag(b.id);
  EXPECT_FALSE(folder.draggedApp());
  EXPECT_FALSE(sessionActive.has_value()) << "the main grid's overlay still shows a tile";
  grid.endDrag(a.id);
  EXPECT_EQ(sessionActive, false);
  // The slot the drag came from and the measured surface outlive the drag.
  EXPECT_EQ(grid.pageIndex(), 1);
  EXPECT_EQ(grid.baseIndexInPage(), 3);
  EXPECT_EQ(grid.dragOffset(), QPointF());
}

TEST_F(DragOverlayModelTest, BeginDragClearsTheLookOfTheLastDrag) {
  DragOverlayModel model;
  model.beginDrag(tile("A"), 0, 0, {});
  model.setIconShrunk(true);
  model.setDeleteBadgeHidden(true);
  model.setLifted(true);
  model.departIntoFolder();
  // B is lifted without ending A's drag, so beginDrag alone has to clear the departure. With none
  // running, the scale is empty and the opacity 1.
  model.beginDrag(tile("B"), 2, 5, QPointF(1, 1));
  EXPECT_FALSE(model.isLifted());
  EXPECT_FALSE(model.isIconShrunk());
  EXPECT_FALSE(model.isDeleteBadgeHidden());
  EXPECT_FALSE(model.isFolderMoveInAnimating());
  EXPECT_FALSE(model.departureScale());
  EXPECT_EQ(model.departureOpacity(), 1);
}

TEST_F(DragOverlayModelTest, LiftedIconCentre) {
  struct Case {
    const char* what;
    QRectF frame;
    int columns;
    bool lifted;
    std::optional<QPointF> centre;
  };
  // Seven columns 100 apart with cells 80 wide make a block of 6 * 100 + 80 = 680. In 700 points
  // it is inset by 10, and slot 9 gives x = 10 + 200 + 40 + 5 = 255 and y = 110 + 50 - 3 = 157. In
  // 600 points the inset stops at 0 and does not become -40. A frame one point wide counts as not
  // measured.
  const Case cases[] = {
      // A 680-point block in 700 points: inset 10, slot 9 in column 2 of row 1.
      {"centred block", QRectF(0, 0, 700, 500), 7, true, QPointF(10 + 200 + 40 + 5, 110 + 50 - 3)},
      {"block wider than the frame", QRectF(20, 30, 600, 500), 7, true, QPointF(20 + 200 + 40 + 5, 30 + 110 + 50 - 3)},
      {"surface not measured", QRectF(0, 0, 1, 500), 7, true, std::nullopt},
      {"no columns", QRectF(0, 0, 700, 500), 0, true, std::nullopt},
      {"nothing lifted", QRectF(0, 0, 700, 500), 7, false, std::nullopt},
  };
  for (const Case& c : cases) {
    DragOverlayModel model;
    if (c.lifted) model.beginDrag(tile("A"), 0, 9, QPointF(5, -3));
    model.setHostGeometry({c.frame, 80, 100, 110, c.columns});
    // The argument is the cell's height, half of which leads from the top of the row to the
    // centre.
    const auto centre = model.liftedIconCenter(100);
    // Has to stop the test on a mismatch, because the expected centre is dereferenced below
    // whenever a centre was returned.
    ASSERT_EQ(centre.has_value(), c.centre.has_value()) << c.what;
    if (centre) {
      EXPECT_DOUBLE_EQ(centre->x(), c.centre->x()) << c.what;
      EXPECT_DOUBLE_EQ(centre->y(), c.centre->y()) << c.what;
    }
  }
}

TEST_F(DragOverlayModelTest, DeparturesStartAtTheShownScaleAndEndFaded) {
  struct Case {
    const char* what;
    bool shrunk;
    std::optional<std::pair<double, double>> depart;  // duration, scale; none: into a folder
    double from, to;
  };
  // A departure starts at 0.5 for a shrunk icon and at 1 otherwise. Into a folder it ends at 0.65
  // of that, so 0.5 gives 0.325; depart() ends at the scale it is given, whatever the start.
  const Case cases[] = {
      {"into a folder, shrunk", true, std::nullopt, 0.5, 0.325},
      {"into a folder", false, std::nullopt, 1, 0.65},
      {"out of a folder, shrunk", true, std::pair(0.28 / 3, 1.35), 0.5, 1.35},
  };
  for (const Case& c : cases) {
    DragOverlayModel model;
    const AppInfo a = tile("A");
    model.beginDrag(a, 0, 0, {});
    model.setIconShrunk(c.shrunk);
    model.setDeleteBadgeHidden(true);
    model.setLifted(true);
    QList<std::optional<double>> scales;
    QObject::connect(&model, &DragOverlayModel::changed, [&] {
      // The signal also fires for other properties, so a scale is noted only when it differs from
      // the last one.
      if (model.departureScale() && (scales.isEmpty() || scales.last() != model.departureScale()))
        scales << model.departureScale();
    });
    if (c.depart) {
      model.depart(c.depart->first, c.depart->second);
    } else {
      model.departIntoFolder();
    }
    // Both scales are published during the call, first the start and then the end, with no clock
    // to advance. The model holds the end values at once.
    EXPECT_EQ(scales, (QList<std::optional<double>>{c.from, c.to})) << c.what;
    EXPECT_EQ(model.departureOpacity(), 0) << c.what;
    EXPECT_TRUE(model.isFolderMoveInAnimating()) << c.what;
    EXPECT_FALSE(model.isIconShrunk() || model.isDeleteBadgeHidden() || model.isLifted()) << c.what;
    EXPECT_EQ(model.draggedAppId(), a.id) << c.what << ": the icon stays until its drag ends";
  }
}

TEST_F(DragOverlayModelTest, PublishesOnlyRealChanges) {
  DragOverlayModel model;
  int changes = 0;
  QObject::connect(&model, &DragOverlayModel::changed, [&] { ++changes; });
  model.setDragOffset(QPointF(2, 2));
  model.setDragOffset(QPointF(2, 2));
  // A new model is not lifted, so this publishes nothing, just like the repeated offset above.
  model.setLifted(false);
  model.reset();
  EXPECT_EQ(changes, 2);  // the offset, then its reset
}

}  // namespace
