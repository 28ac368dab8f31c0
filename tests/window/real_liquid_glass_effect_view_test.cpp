// The glass stand-in: its identity, the density sheet from the transparency, the tint overlay's
// colour, the radius on every part, and what it draws.

#include "window/real_liquid_glass_effect_view.h"

#include "kit/compositor.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

TEST(RealLiquidGlassEffectViewTest, IdentityIsMaterialAndRadius) {
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::frosted, 34), QStringLiteral("Frosted-34.0"));
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::hud, 20), QStringLiteral("Hud-20.0"));
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::fullscreenUI, 12.5), QStringLiteral("FullscreenUI-12.5"));
}

TEST(RealLiquidGlassEffectViewTest, DensitySheetAndTintFollowTheSettings) {
  kit::TestBackend backend;
  struct Case {
    const char* name;
    int transparency;
    std::optional<QString> tintHex;
    bool dark;
    std::optional<QColor> sheet;  // none: hidden
    std::optional<QColor> tint;   // none: hidden
  };
  const auto rgba = [](int r, int g, int b, double a) {
    QColor c(r, g, b);
    c.setAlphaF(a);
    return c;
  };
  const Case cases[] = {
      {"fully transparent", 100, std::nullopt, false, std::nullopt, std::nullopt},
      {"light, 40", 40, std::nullopt, false, rgba(255, 255, 255, 0.18 * 0.6), std::nullopt},
      {"dark, 40", 40, std::nullopt, true, rgba(0, 0, 0, 0.18 * 0.6), std::nullopt},
      {"below 0 counts as 0", -5, std::nullopt, false, rgba(255, 255, 255, 0.18), std::nullopt},
      {"above 100 counts as 100", 250, std::nullopt, false, std::nullopt, std::nullopt},
      {"opaque tint at 0.45", 100, "#FF0000", false, std::nullopt, rgba(255, 0, 0, 0.45)},
      {"translucent tint keeps its alpha", 100, "00FF0080", false, std::nullopt, rgba(0, 255, 0, 128 / 255.0)},
      {"faint tint raised to 0.28", 100, "0000FF10", false, std::nullopt, rgba(0, 0, 255, 0.28)},
      {"a tint that is no colour", 100, "blue", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    RealLiquidGlassEffectView view({LiquidGlassMaterial::frosted, 34, c.transparency, c.tintHex, true, std::nullopt});
    view.setDarkAppearance(c.dark);
    EXPECT_EQ(view.configuration().transparency, std::clamp(c.transparency, 0, 100)) << c.name;
    EXPECT_EQ(!view.densityLayer()->isHidden(), c.sheet.has_value()) << c.name;
    if (c.sheet) {
      EXPECT_EQ(view.densityLayer()->backgroundColor().rgb(), c.sheet->rgb()) << c.name;
      EXPECT_NEAR(view.densityLayer()->backgroundColor().alphaF(), c.sheet->alphaF(), 0.005) << c.name;
    }
    EXPECT_EQ(!view.tintLayer()->isHidden(), c.tint.has_value()) << c.name;
    if (c.tint) {
      EXPECT_EQ(view.tintLayer()->backgroundColor().rgb(), c.tint->rgb()) << c.name;
      EXPECT_NEAR(view.tintLayer()->backgroundColor().alphaF(), c.tint->alphaF(), 0.005) << c.name;
    }
    for (const kit::LayerPtr& part : {view.paneLayer(), view.densityLayer(), view.tintLayer()}) {
      EXPECT_EQ(part->cornerRadius(), 34) << c.name;
    }
  }
}

TEST(RealLiquidGlassEffectViewTest, DrawsATranslucentPaneInTheMaterialsTone) {
  kit::TestBackend backend;
  const auto centreOf = [](RealLiquidGlassEffectView& view) {
    view.setFrame(QRectF(0, 0, 100, 60));
    view.layoutSubtreeIfNeeded();
    kit::Compositor compositor;
    return compositor.renderToImage(*view.layer(), QSize(100, 60), 0).pixelColor(50, 30);
  };
  RealLiquidGlassEffectView clear({LiquidGlassMaterial::hud, 0, 100, std::nullopt, false, std::nullopt});
  RealLiquidGlassEffectView dark({LiquidGlassMaterial::widgets, 0, 100, std::nullopt, false, std::nullopt});
  RealLiquidGlassEffectView dense({LiquidGlassMaterial::hud, 0, 0, std::nullopt, false, std::nullopt});
  dense.setDarkAppearance(false);
  const QColor c = centreOf(clear);
  const QColor d = centreOf(dark);
  const QColor e = centreOf(dense);
  EXPECT_GT(c.alpha(), 0);
  EXPECT_LT(c.alpha(), 128) << "the clear glass is a veil";
  EXPECT_GT(c.lightness(), d.lightness()) << "the dark blur is darker than the clear glass";
  EXPECT_GT(e.alpha(), c.alpha()) << "no transparency makes the glass denser";
  EXPECT_EQ(clear.layer()->sublayers().size(), 3u);
}

}  // namespace
