// The spring drag copy's model (what changes are published) and its canvas.

#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_drag_copy_view.h"
#include "grid/folder_app_button.h"
#include "kit/layer.h"
#include "kit/test_backend.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks that the model emits changed() once for a call that alters something and not at all for
// one that does not, and that the view redraws its tile from the model alone. The model tests
// count signals around single setter calls and around configure(), which brings all display values
// to a known start. The view test changes the model and reads the tile's layer straight
// afterwards, with no event loop in between. This helper makes the application they show; the
// caller passes the id, so two values can be the same application under different names.
AppInfo app(const char* name, const QUuid& id, std::optional<QString> customName = std::nullopt) {
  AppInfo a;
  a.id = id;
  a.name = QString::fromLatin1(name);
  a.customName = std::move(customName);
  return a;
}

// The icon size is 80. The last number is the field that the model's constructor argument fills,
// as the 7 in the next test shows.
const FolderLayoutInfo kGrid{30, 20, 24, 120, 80, 13, 110, 6};

TEST(SpringDragCopyModelTest, PublishesRealChangesOnly) {
  const QUuid id = QUuid::createUuid();
  SpringDragCopyModel model(7);
  EXPECT_EQ(model.layout(), (FolderLayoutInfo{0, 0, 0, 1, 1, 1, 1, 7}));
  EXPECT_TRUE(model.isLifted());
  int published = 0;
  QObject::connect(&model, &SpringDragCopyModel::changed, [&] { ++published; });
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool published;
  };
  FolderLayoutInfo wider = kGrid;
  wider.cellWidth += 1;
  // The steps build on each other: what a step publishes depends on the values left by the steps
  // before it, so moving or removing one can change the results of those after it. The same id
  // with another name counts as unchanged, while a custom name counts as a change.
  const Step steps[] = {
      {"an app", [&] { model.setApp(app("Mail", id)); }, true},
      {"the same id, another name", [&] { model.setApp(app("Post", id)); }, false},
      {"a custom name", [&] { model.setApp(app("Post", id, QStringLiteral("Letters"))); }, true},
      {"no app", [&] { model.setApp(std::nullopt); }, true},
      {"no app again", [&] { model.setApp(std::nullopt); }, false},
      {"icon scale 1 again", [&] { model.setIconScale(1); }, false},
      {"icon scale 0.5", [&] { model.setIconScale(0.5); }, true},
      {"icon scale back", [&] { model.resetScale(SpringDragCopyModel::Scale::Icon); }, true},
      {"icon scale back again", [&] { model.resetScale(SpringDragCopyModel::Scale::Icon); }, false},
      {"not a number", [&] { model.setOpacity(std::nan("")); }, true},
      {"not a number again", [&] { model.setOpacity(std::nan("")); }, true},
      {"departure none", [&] { model.setDepartureScale(std::nullopt); }, false},
      {"departure 1", [&] { model.setDepartureScale(1.0); }, true},
      {"a layout with a bridging scale", [&] { model.setLayout(kGrid, 80.0 / 60.0); }, true},
      {"the same layout and scale", [&] { model.setLayout(kGrid, 80.0 / 60.0); }, false},
      {"one length differs", [&] { model.setLayout(wider, 80.0 / 60.0); }, true},
      {"layout scale back", [&] { model.resetScale(SpringDragCopyModel::Scale::Layout); }, true},
  };
  for (const Step& step : steps) {
    const int before = published;
    step.apply();
    // The difference has to be exactly 0 or 1, so a setter that emits twice for one call fails as
    // well.
    EXPECT_EQ(published - before, step.published ? 1 : 0) << step.what;
  }
  EXPECT_EQ(model.layoutScale(), 1.0);
}

TEST(SpringDragCopyModelTest, ConfigureShowsTheAppWholeAndResetEmptiesIt) {
  SpringDragCopyModel model;
  // These values differ from what configure() should leave, so a field it forgot would show in the
  // checks below.
  model.setLifted(false);
  model.setDepartureScale(0.6);
  model.setOpacity(0.01);
  model.setLayout(kGrid, 2);
  const AppInfo mail = app("Mail", QUuid::createUuid());
  model.configure(mail, kGrid, 0.5);
  EXPECT_EQ(model.app(), mail);
  EXPECT_TRUE(model.isLifted());
  EXPECT_EQ(model.iconScale(), 0.5);
  EXPECT_EQ(model.departureScale(), std::nullopt);
  EXPECT_EQ(model.opacity(), 1.0);
  EXPECT_EQ(model.layoutScale(), 1.0);
  int published = 0;
  QObject::connect(&model, &SpringDragCopyModel::changed, [&] { ++published; });
  model.configure(mail, kGrid, 0.5);
  EXPECT_EQ(published, 0) << "configuring the same copy again publishes nothing";
  model.setOpacity(0.3);
  model.reset();
  // Only the application and the opacity go back; the layout and the icon scale of 0.5 are left as
  // configure() set them.
  EXPECT_EQ(model.app(), std::nullopt);
  EXPECT_EQ(model.opacity(), 1.0);
  EXPECT_EQ(model.layout(), kGrid) << "the layout stays for the next drag";
  EXPECT_EQ(model.iconScale(), 0.5);
}

TEST(SpringDragCopyViewTest, DrawsTheTileWithItsIconOnTheCentreScaledAboutIt) {
  kit::TestBackend backend;
  SpringDragCopyModel model;
  auto view = std::make_shared<SpringDragCopyView>(model);
  EXPECT_EQ(view->frame(), QRectF(0, 0, 420, 420));
  EXPECT_EQ(view->tile(), nullptr);
  // The canvas is larger than the tile and lies over the grid, so a hit even at its centre must
  // find nothing.
  EXPECT_EQ(view->hitTest(QPointF(210, 210)), nullptr);

  model.configure(app("Mail", QUuid::createUuid()), kGrid, 1);
  ASSERT_NE(view->tile(), nullptr);
  auto* tile = dynamic_cast<FolderAppButton*>(view->tile().get());
  ASSERT_NE(tile, nullptr);
  // The tile is placed by its icon's centre and not by its own, so the icon's frame is converted
  // to the canvas before it is compared with half of 420.
  const QPointF iconCenter = tile->convertRectTo(tile->iconFrame(), view.get()).center();
  EXPECT_NEAR(iconCenter.x(), 210, 1e-9);
  EXPECT_NEAR(iconCenter.y(), 210, 1e-9);

  struct Case {
    double icon, departure, layout, opacity;
  };
  // The three factors multiply: the second case gives 1 * 0.65 * 1.5 = 0.975 and the third 0.5 *
  // 0.5 * 2 = 0.5. The tile pointer from above is used throughout, so the view has to keep its
  // tile while the application stays the same.
  for (const Case& c : {Case{0.5, 1, 1, 1}, Case{1, 0.65, 1.5, 0.4}, Case{0.5, 0.5, 2, 0}}) {
    model.setIconScale(c.icon);
    model.setDepartureScale(c.departure);
    model.setLayout(kGrid, c.layout);
    model.setOpacity(c.opacity);
    const double scale = c.icon * c.departure * c.layout;
    EXPECT_DOUBLE_EQ(view->shownScale(), scale);
    EXPECT_DOUBLE_EQ(tile->layer()->opacity(), c.opacity);
    // The icon's centre stays on the canvas's centre whatever the scale.
    const QRectF shown = tile->layer()->frame();
    // The scaled frame's corner plus the scaled way from the tile's corner to its icon gives the
    // point that must not move.
    const QPointF pivot = tile->layer()->frame().topLeft() +
                          (tile->iconFrame().center() - QPointF(0, 0)) * scale;
    EXPECT_NEAR(pivot.x(), 210, 1e-6) << scale;
    EXPECT_NEAR(pivot.y(), 210, 1e-6) << scale;
    EXPECT_NEAR(shown.width(), tile->bounds().width() * scale, 1e-6);
  }
  model.reset();
  EXPECT_EQ(view->tile(), nullptr);
  EXPECT_TRUE(view->subviews().empty());
}

}  // namespace
