// The small tile decorations: title colour and shadow, the title's width beside an update dot,
// the count badge's text size and its coming and going, the alias artwork's lookup and the tile
// hit shape.

#include "grid/tile_badges.h"
#include "grid/tile_icon_parts.h"
#include "kit/layer.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The cases pin how the three settings combine. Only a white title with shadows on casts a shadow,
// at alpha 0.35; rasterizes then decides whether it is drawn into the bitmap or needs a
// compositing group, so never both. A white title without a shadow needs neither, while black
// titles use the group whatever the other two settings are.
TEST(TileBadgesTest, TitleColourAndShadowFollowTheSettings) {
  struct Case {
    bool shadows, white, rasterizes;
    QColor foreground;
    double shadowAlpha;
    bool rasterized, group;
  };
  const Case cases[] = {
      {true, true, true, Qt::white, 0.35, true, false},
      {true, true, false, Qt::white, 0.35, false, true},
      {false, true, false, Qt::white, 0, false, false},
      {false, false, false, Qt::black, 0, false, true},
      {true, false, true, Qt::black, 0, false, true},  // black titles never cast a shadow
  };
  for (const Case& c : cases) {
    const TilefoldLabelColor color = TilefoldLabelColor::make(c.shadows, c.white, c.rasterizes);
    EXPECT_EQ(color.foreground, c.foreground);
    // QColor stores alpha as an integer, so 0.35 comes back slightly rounded and needs the
    // tolerance.
    EXPECT_NEAR(color.shadow.color.alphaF(), c.shadowAlpha, 0.01);
    EXPECT_EQ(color.rasterizedShadow, c.rasterized);
    EXPECT_EQ(color.compositingGroup, c.group);
  }
  EXPECT_EQ(TilefoldLabelColor::make(true, true, false).shadow.offset, QPointF(0, 0.4));
}

TEST(TileBadgesTest, TitleRoomBesideTheDotAndWhatTheTitleShows) {
  AppNameWithUpdateDot name;
  name.fontSize = 13;
  name.cellWidth = 100;
  EXPECT_EQ(name.maxTextWidth(), 100);
  EXPECT_FALSE(name.dotColor());
  name.kind = UpdateIndicatorKind::recentlyUpdated;
  // At font size 13 the dot and its gap take 13.5 points, which leaves 100 - 13.5 = 86.5 for the
  // text.
  EXPECT_DOUBLE_EQ(name.maxTextWidth(), 86.5);
  EXPECT_EQ(name.dotColor()->toRgb().blue(), 247);
  // 5 - 13.5 would give -8.5, which is clamped to 0.
  name.cellWidth = 5;
  EXPECT_EQ(name.maxTextWidth(), 0) << "never negative";

  EXPECT_EQ(name.content(), AppNameWithUpdateDot::Content::title);
  // The flags are set one after another and none is cleared, so the checks also fix the priority:
  // the application's own progress beats the folder's progress, which beats the title.
  name.hasFolderUpdateProgress = true;
  EXPECT_EQ(name.content(), AppNameWithUpdateDot::Content::folderProgress);
  name.hasUpdateProgress = true;
  EXPECT_EQ(name.content(), AppNameWithUpdateDot::Content::applicationProgress);
}

// The size is diameter * length factor * 0.82 * digitScale. The factor is 0.62 for one character,
// 0.52 for two and 0.46 for "99+" and for empty text. "42" at scale 2 gives 20 * 0.52 * 0.82 * 2 =
// 17.056, but "99+" ignores the scale and stays at 7.544.
TEST(TileBadgesTest, BadgeTextSizeDependsOnItsLength) {
  struct Case {
    QString text;
    double digitScale;
    double points;
  };
  const Case cases[] = {
      {"7", 1, 20 * 0.62 * 0.82},      {"7", 1.5, 20 * 0.62 * 0.82 * 1.5}, {"42", 2, 20 * 0.52 * 0.82 * 2},
      {"99+", 2, 20 * 0.46 * 0.82},    {"", 2, 20 * 0.46 * 0.82 * 2},
  };
  for (const Case& c : cases) {
    const NotificationBadgeView badge{c.text, 20, Qt::red, c.digitScale};
    EXPECT_NEAR(badge.textPointSize(), c.points, 1e-9) << c.text.toStdString();
  }
  EXPECT_NEAR((NotificationBadgeView{"7", 20, Qt::red, 1}.textPointSize()), 10.168, 1e-9);
  // 99 is the last count shown as a number; 100 already turns into "99+".
  EXPECT_EQ(NotificationBadgeView::forCount(100, 60).countText, "99+");
  EXPECT_EQ(NotificationBadgeView::forCount(99, 60).countText, "99");
  EXPECT_EQ(NotificationBadgeView::forCount(3, 20).diameter, 13) << "a small icon still gets a 13-point badge";
  EXPECT_FALSE(NotificationBadgeView::forCount(3, 60).render(2).isNull());
}

TEST(TileBadgesTest, AliasArtworkComesFromTheFileThenTheResourceElseNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath("MacAliasBadge.png");
  // The file's image is 8 by 8 and the resource is 512 by 512, so the loaded size alone tells
  // which source was used.
  QImage own(8, 8, QImage::Format_ARGB32);
  own.fill(Qt::green);
  ASSERT_TRUE(own.save(file));
  const QString resource = QStringLiteral(":/tilefold/MacAliasBadge.png");
  EXPECT_EQ(AliasBadgeOverlay::load(file, resource).size(), QSize(8, 8));
  EXPECT_EQ(AliasBadgeOverlay::load(dir.filePath("missing.icns"), resource).size(), QSize(512, 512));
  // With neither source present the result is a null image, which a caller has to expect.
  EXPECT_TRUE(AliasBadgeOverlay::load(dir.filePath("missing.icns"), ":/tilefold/none.png").isNull());
  // Each of the three false cases flips a single flag of this true one, so each flag is shown to
  // matter by itself.
  EXPECT_TRUE(AliasBadgeOverlay::shows(true, false, true));
  EXPECT_FALSE(AliasBadgeOverlay::shows(true, true, true)) << "an empty tile never shows it";
  EXPECT_FALSE(AliasBadgeOverlay::shows(true, false, false));
  EXPECT_FALSE(AliasBadgeOverlay::shows(false, false, true));
}

TEST(TileBadgesTest, HitShapeIsCentredAndNeverWiderThanTheTile) {
  const QRectF tile(0, 0, 100, 120);
  // The width of 80 is centred in 100, which leaves (100 - 80) / 2 = 10 on each side; the height
  // is the tile's own.
  EXPECT_EQ((CenteredRoundedRectHitShape{80, 10}.rect(tile)), QRectF(10, 0, 80, 120));
  EXPECT_EQ((CenteredRoundedRectHitShape{120, 10}.rect(tile)), tile);
  // Without a width the shape covers the whole tile, just as a width of 120 does after clamping.
  EXPECT_EQ((CenteredRoundedRectHitShape{std::nullopt, 10}.rect(tile)), tile);
  const CenteredRoundedRectHitShape shape{80, 10};
  EXPECT_TRUE(shape.contains(tile, QPointF(50, 60)));
  EXPECT_FALSE(shape.contains(tile, QPointF(5, 60)));
  // The point is inside the 80-wide rectangle, but the corner's circle has its centre at (20, 10)
  // and radius 10, and the point is about 12.7 away from it.
  EXPECT_FALSE(shape.contains(tile, QPointF(11, 1))) << "the rounded corner";
}

}  // namespace

namespace {

// A badge that goes and comes back before its fade ends stays; one that goes is hidden after.
TEST(TileBadgePresenceTest, AHideEndsHiddenUnlessTheBadgeCameBackMeanwhile) {
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  const kit::LayerPtr root = kit::Layer::create("root");
  const kit::LayerPtr badge = kit::Layer::create("badge");
  root->addSublayer(badge);
  badge->setHidden(true);
  // The counter is shared by all calls for one badge. That is how a later call can outdate a hide
  // that is still fading, so calls for the same badge must pass the same pointer.
  const auto generation = std::make_shared<int>(0);

  animateBadgePresence(badge, true, generation);
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->model().opacity, 1);
  clock.advance(0.25);

  animateBadgePresence(badge, false, generation);
  clock.advance(0.1);
  animateBadgePresence(badge, true, generation);
  // 0.1 + 0.3 takes the clock beyond the end of the first hide's fade, so a hide that was not
  // outdated would have hidden the badge by now.
  clock.advance(0.3);
  EXPECT_FALSE(badge->isHidden()) << "the earlier hide is outdated";

  animateBadgePresence(badge, false, generation);
  EXPECT_FALSE(badge->isHidden()) << "it fades first";
  // The layer is hidden only when the fade has run out, and its model opacity is left at 0. The
  // next show therefore has to restore both, as the first call in this test did.
  clock.advance(0.25);
  EXPECT_TRUE(badge->isHidden());
  EXPECT_EQ(badge->model().opacity, 0);
}

}  // namespace
