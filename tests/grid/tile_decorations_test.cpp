/*
 * Checks the decorations drawn on and around a tile: the delete badge, the plate and backdrop of a
 * selection, the jiggle parameters and the key that triggers the grid's animation. Most checks use
 * plain values, built from a few sizes and flags and asked for their geometry or colour, so no
 * window or clock is needed. Two go further: the badge is rendered and its pixels are read, and
 * the plate is applied to a layer whose background is compared.
 */
#include "grid/tile_decorations.h"

#include "grid/tile_icon_parts.h"
#include "kit/appearance.h"
#include "kit/layer.h"

#include <gtest/gtest.h>

namespace {

// The badge grows more slowly than the icon: 19 at 64, 24 at 100 and 29 at 150. The other sizes
// follow from the diameter: the shift is 0.12 of it (24 * 0.12 = 2.88), the symbol 0.45 of it for
// "xmark" and half for "minus", the one drawn in black.
TEST(TileDecorationTest, DeleteBadgeGeometry) {
  struct Case {
    double iconSize;
    QString symbol;
    double diameter, shift, symbolSize;
    bool black;
  };
  const Case cases[] = {
      {64, "xmark", 19, 2.28, 19 * 0.45, false},
      {100, "minus", 24, 2.88, 12, true},
      {100, "xmark", 24, 2.88, 10.8, false},
      {150, "xmark", 29, 3.48, 29 * 0.45, false},
  };
  for (const Case& c : cases) {
    const DragDropDeleteBadge badge{c.iconSize, c.symbol, {}};
    EXPECT_DOUBLE_EQ(badge.diameter(), c.diameter) << c.iconSize;
    EXPECT_NEAR(badge.offset().x(), -c.shift, 1e-12);
    EXPECT_NEAR(badge.offset().y(), -c.shift, 1e-12);
    EXPECT_NEAR(badge.symbolPointSize(), c.symbolSize, 1e-12);
    EXPECT_EQ(badge.symbolIsBlack(), c.black);
  }
}

TEST(TileDecorationTest, DeleteBadgeTakesClicksInsideItsCircleOnly) {
  int clicks = 0;
  const DragDropDeleteBadge badge{100, "xmark", [&] { ++clicks; }};
  // An icon of 100 has a badge of 24, so the circle has its centre at (12, 12) and radius 12. The
  // corner point (1, 1) is about 15.6 away from that centre.
  EXPECT_TRUE(badge.hitTest({12, 12}));
  EXPECT_FALSE(badge.hitTest({1, 1}));  // the frame's corner lies outside the circle
  // click() takes no point and calls the action at once, so the caller has to do the hit test
  // first.
  badge.click();
  EXPECT_EQ(clicks, 1);

  const QImage image = badge.render(2);
  // The image has a margin of 13 points on each side for the shadow: (24 + 26) * 2 = 100 pixels.
  EXPECT_EQ(image.width(), (24 + 2 * 13) * 2);
  // 12 pixels left of and above the centre is about 17 pixels away, inside the disc's radius of 24
  // pixels but clear of the symbol.
  EXPECT_EQ(image.pixelColor(image.width() / 2 - 12, image.height() / 2 - 12), QColor(Qt::white));  // the disc
  // 28 pixels below the centre is 4 pixels past the disc's edge, so only the shadow can give this
  // pixel any alpha.
  EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2 + 26 * 2 / 2 + 2).alpha(), 0);  // its shadow
}

TEST(TileDecorationTest, SelectionPlateGeometry) {
  // The compact plate is the full one at half scale: the corner radius goes from 14 to 7 and the
  // centre's shift from -1.9 to -0.95. The shift is measured from 35, the middle of the height of
  // 70.
  const AppSelectionHighlight compact{120, 70, 44, true, false, {}};
  // The argument says whether the tile is selected. It changes the opacity, so an unselected tile
  // still has a plate with full geometry at opacity 0.
  const auto small = compact.plate(true);
  EXPECT_DOUBLE_EQ(small.scale, 0.5);
  EXPECT_DOUBLE_EQ(small.cornerRadius, 7);
  EXPECT_NEAR(small.frame.height() - 70, 12.05, 1e-9);
  EXPECT_NEAR(small.frame.center().y() - 35, -0.95, 1e-9);
  EXPECT_EQ(small.opacity, 1);

  const AppSelectionHighlight full{120, 70, 44, false, false, {}};
  const auto plate = full.plate(false);
  EXPECT_DOUBLE_EQ(plate.scale, 1);
  EXPECT_DOUBLE_EQ(plate.cornerRadius, 14);
  EXPECT_NEAR(plate.frame.center().y() - 35, -1.9, 1e-9);
  EXPECT_EQ(plate.opacity, 0);
  EXPECT_TRUE(AppSelectionHighlight::usesLauncherStylePlate(true, true));
  EXPECT_FALSE(AppSelectionHighlight::usesLauncherStylePlate(false, true));
}

TEST(TileDecorationTest, TheLauncherPlateOfThePassiveSearchResultIsNeutral) {
  // The search's automatic first result shows a neutral plate in the launcher style; a selection
  // moved with the keys (or any other) shows the accent colour.
  struct Case {
    bool passive, dark;
    QColor colour;
  };
  const Case cases[] = {
      {false, false, kit::controlAccentColor()},
      {true, false, QColor(0, 0, 0, qRound(0.40 * 255))},
      {true, true, QColor(255, 255, 255, qRound(0.35 * 255))},
  };
  for (const Case& c : cases) {
    AppSelectionHighlight highlight{120, 70, 44, true, false, {}};
    highlight.isPassive = c.passive;
    const kit::LayerPtr plate = kit::Layer::create();
    applySelectionPlate(*plate, highlight, QSizeF(140, 100), true, true, c.dark);
    // Comparing rgba() compares 8-bit channels, so it does not matter how each colour was
    // constructed.
    EXPECT_EQ(plate->backgroundColor().rgba(), c.colour.rgba()) << c.passive << c.dark;
  }
}

TEST(TileDecorationTest, SelectionBackdropColors) {
  const QColor black14 = QColor::fromRgbF(0, 0, 0, 0.14f), white15 = QColor::fromRgbF(1, 1, 1, 0.15f);
  struct Case {
    BackgroundStyle style;
    bool blends, compact, dark;
    // No value means that no backdrop colour applies, which is different from a fully transparent
    // colour.
    std::optional<QColor> colour;
  };
  // The style alone does not decide. With blending, colorfulBlur has no colour here, and without
  // it black at 0.14; transparentBlack gives white in its blending case and black in the other,
  // even with dark set.
  const Case cases[] = {
      {BackgroundStyle::appleLaunchpadBlur, true, false, false, std::nullopt},  // "AppleLaunchpadBlurWallpaper"
      {BackgroundStyle::colorfulBlur, true, true, true, std::nullopt},          // "Background picture"
      {BackgroundStyle::colorfulBlur, false, false, true, black14},
      {BackgroundStyle::transparentWhite, true, false, true, black14},
      {BackgroundStyle::transparentBlack, true, false, false, white15},
      {BackgroundStyle::darkBlur, false, true, false, white15},  // "AppleLaunchpadBlur"
      {BackgroundStyle::realLiquidGlass, true, false, true, white15},
      {BackgroundStyle::blurredBackground, true, false, false, black14},  // "Classic"
      {BackgroundStyle::transparentBlack, false, false, true, black14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectionBackdropColor(c.blends, c.style, c.compact, c.dark), c.colour)
        << int(c.style) << c.blends << c.compact << c.dark;
  }
}

TEST(TileDecorationTest, JiggleParametersStayInRangeAndRepeatPerIdentifier) {
  const QUuid id = QUuid::createUuid();
  // The parameters depend on the identifier alone, so a tile that is built again jiggles as
  // before.
  EXPECT_EQ(jiggleParameters(id), jiggleParameters(id));
  // Includes both ends of the 64-bit range, where a mistake in scaling to the ranges would show
  // first.
  for (quint64 seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEFull}) {
    const JiggleParameters p = jiggleParametersFromSeed(seed);
    EXPECT_TRUE(p.rotationDegrees == -1.5 || p.rotationDegrees == 1.5);
    EXPECT_GE(p.rotationHalfPeriod, 0.09);
    // Upper bounds are exclusive and lower ones inclusive, as for a random fraction in [0, 1)
    // scaled to the range.
    EXPECT_LT(p.rotationHalfPeriod, 0.14);
    EXPECT_GE(p.startDelay, 0);
    EXPECT_LT(p.startDelay, 0.2);
    EXPECT_GE(p.offsetX, -0.85);
    EXPECT_LT(p.offsetY, 0.85);
    EXPECT_GE(p.offsetHalfPeriod, 0.11);
    EXPECT_LT(p.offsetHalfPeriod, 0.16);
  }
  // Seeds that differ only in the lowest bit are the same seed.
  EXPECT_EQ(jiggleParametersFromSeed(42), jiggleParametersFromSeed(43));
  // Seed 1 drawn by an independent SplitMix64.
  const JiggleParameters known = jiggleParametersFromSeed(1);
  // Exact values catch what the ranges above cannot: drawing the fields in another order would
  // stay in range but fail here.
  EXPECT_EQ(known.rotationDegrees, 1.5);
  EXPECT_DOUBLE_EQ(known.rotationHalfPeriod, 0.13855013767933982);
  EXPECT_DOUBLE_EQ(known.startDelay, 0.08887184341115442);
  EXPECT_DOUBLE_EQ(known.offsetX, -0.09475000859519131);
  EXPECT_DOUBLE_EQ(known.offsetY, 0.4469204662499937);
  EXPECT_DOUBLE_EQ(known.offsetHalfPeriod, 0.15386743433820865);
}

// Either a new order of the same tiles or a new distance makes a different key; equal content
// gives an equal key.
TEST(TileDecorationTest, AnimationKeyComparesOrderAndDistance) {
  const MainGridAnimationKey a{{"A", "B"}, 100};
  EXPECT_EQ(a, (MainGridAnimationKey{{"A", "B"}, 100}));
  EXPECT_NE(a, (MainGridAnimationKey{{"B", "A"}, 100}));
  EXPECT_NE(a, (MainGridAnimationKey{{"A", "B"}, 90}));
}

}  // namespace
