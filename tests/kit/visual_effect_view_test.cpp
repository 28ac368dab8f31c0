// The visual-effect view's fill and blur-behind request, the gradient layer and the lookup of the
// desktop's own view classes.

#include "kit/compositor.h"
#include "kit/sound.h"
#include "kit/system_view_class.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/visual_effect_view.h"
#include "kit/window.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kit::AppearanceName;
using kit::VisualEffectBlendingMode;
using kit::VisualEffectMaterial;
using kit::VisualEffectView;

// Checks what a visual-effect view paints and what it asks of its window, along with a rendered
// gradient, the lookup of system view classes by name, and sound loading. The view's fill is
// worked out from its material, appearance and emphasis, while its blur request is read from the
// window's region as the view joins, changes mode and leaves. The fixture's backend has to exist
// before windows are created, and its root directory holds the sound file written by the last
// test.
class VisualEffectViewTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
};

TEST_F(VisualEffectViewTest, FillFollowsMaterialAppearanceAndEmphasis) {
  auto view = std::make_shared<VisualEffectView>();
  view->setMaterial(VisualEffectMaterial::hudWindow);
  view->setAppearance(AppearanceName::aqua);
  const QColor light = view->fillColor();
  view->setAppearance(AppearanceName::vibrantDark);
  // Kept as a value, because the view's fill changes again below and is compared with this one.
  const QColor dark = view->fillColor();
  EXPECT_LT(dark.lightness(), light.lightness());
  EXPECT_TRUE(view->isEffectivelyDark());
  view->setEmphasized(true);
  EXPECT_GT(view->fillColor().alphaF(), dark.alphaF());
  // Every material draws a translucent fill of its own.
  for (auto material : {VisualEffectMaterial::sidebar, VisualEffectMaterial::popover, VisualEffectMaterial::menu,
                        VisualEffectMaterial::fullScreenUI, VisualEffectMaterial::contentBackground}) {
    const QColor fill = kit::visualEffectFill(material, false, false, false);
    EXPECT_GT(fill.alphaF(), 0.0);
    EXPECT_LT(fill.alphaF(), 1.0);
  }
  view->setAlphaValue(0.92);
  // The view's alpha ends up as its layer's opacity.
  EXPECT_DOUBLE_EQ(view->layer()->opacity(), 0.92);
}

TEST_F(VisualEffectViewTest, BehindWindowBlendingAsksTheWindowToBlurUnderTheView) {
  auto window = kit::Window::create(QRectF(100, 100, 400, 300));
  auto content = std::make_shared<kit::View>(QRectF(0, 0, 400, 300));
  window->setContentView(content);
  auto view = std::make_shared<VisualEffectView>();
  view->setFrame(QRectF(10, 20, 200, 100));
  content->addSubview(view);
  // No blending mode was set, so blurring behind the window is what a new view does. The region is
  // in the window's coordinates: the window's own origin at (100, 100) does not shift it.
  EXPECT_EQ(window->blurBehindRegion(), QRegion(10, 20, 200, 100));

  view->setBlendingMode(VisualEffectBlendingMode::withinWindow);
  EXPECT_TRUE(window->blurBehindRegion().isEmpty());
  view->setBlendingMode(VisualEffectBlendingMode::behindWindow);
  EXPECT_FALSE(window->blurBehindRegion().isEmpty());

  // Leaving the window must withdraw the request as well, or the window would go on blurring an
  // area with no view over it.
  view->removeFromSuperview();
  EXPECT_TRUE(window->blurBehindRegion().isEmpty());
}

TEST_F(VisualEffectViewTest, GradientLayerDrawsItsColoursAlongTheLine) {
  kit::LayerGradient gradient;
  gradient.colors = {QColor(0, 0, 255), QColor(255, 0, 0)};
  gradient.locations = {0.0, 1.0};
  // Start and end are fractions of the layer's size, so this line runs across the middle from the
  // left edge to the right.
  gradient.startPoint = QPointF(0, 0.5);
  gradient.endPoint = QPointF(1, 0.5);
  kit::LayerPtr layer = kit::makeGradientLayer(gradient);
  layer->setFrame(QRectF(0, 0, 100, 10));
  EXPECT_TRUE(layer->isGradientLayer());
  kit::Compositor compositor;
  const QImage image = compositor.renderToImage(*layer, QSize(100, 10), 0);
  // Sampled one pixel in from each edge. The centre of pixel 1 is 1.5% along the line, so about 4
  // of 255 has already moved from blue to red, which the limits of 240 and 15 leave room for.
  const QColor left = image.pixelColor(1, 5);
  const QColor right = image.pixelColor(98, 5);
  EXPECT_GT(left.blue(), 240);
  EXPECT_LT(left.red(), 15);
  EXPECT_GT(right.red(), 240);
  EXPECT_LT(right.blue(), 15);
}

TEST_F(VisualEffectViewTest, TheDesktopOffersNoGlassClassUnlessATestDoes) {
  EXPECT_FALSE(kit::glassEffectViewAvailable());
  // An unknown class gives an empty factory, so callers can test the result before calling it.
  EXPECT_FALSE(kit::lookupSystemViewClass(QStringLiteral("NSGlassEffectView")));
  kit::offerSystemViewClass(QStringLiteral("NSGlassEffectView"), [](const QRectF& frame) {
    // The list names the selectors this view answers. Others are dropped without being recorded,
    // which is why the two calls below leave a single entry.
    auto view = std::make_shared<kit::RecordingSystemView>(QStringList{QStringLiteral("set_variant:")});
    view->setFrame(frame);
    return view;
  });
  EXPECT_TRUE(kit::glassEffectViewAvailable());
  auto glass = kit::lookupSystemViewClass(QStringLiteral("NSGlassEffectView"))(QRectF(0, 0, 10, 10));
  glass->perform(QStringLiteral("set_variant:"), qint64(2));
  glass->perform(QStringLiteral("setCornerRadius:"), 4.0);  // not answered: skipped
  // The cast holds because the factory registered above makes exactly this type.
  auto* recording = static_cast<kit::RecordingSystemView*>(glass.get());
  EXPECT_EQ(recording->calls().size(), 1);
  // Offering an empty factory takes the class away again.
  kit::offerSystemViewClass(QStringLiteral("NSGlassEffectView"), {});
  EXPECT_FALSE(kit::glassEffectViewAvailable());
}

TEST_F(VisualEffectViewTest, SoundsComeOnlyFromExistingFiles) {
  EXPECT_EQ(kit::loadSound(backend.root() + QStringLiteral("/missing.wav")), nullptr);
  QFile file(backend.root() + QStringLiteral("/poof.wav"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Four bytes are no playable sound. Loading succeeds because the file exists, and the playing
  // state is expected to follow play and stop regardless.
  file.write("RIFF");
  // Closed before loading, so that the bytes have left the file object's buffer.
  file.close();
  auto sound = kit::loadSound(file.fileName());
  ASSERT_NE(sound, nullptr);
  sound->play();
  EXPECT_TRUE(sound->isPlaying());
  sound->stop();
  EXPECT_FALSE(sound->isPlaying());
}

}  // namespace
