// The poof: its sound restarts for every poof, its five frames play in a click-through panel one
// level above the window, and the panel goes away by itself; without all five frames only the
// sound plays.

#include "window/poof_effect.h"

#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/view.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class PoofEffectTest : public ::testing::Test {
 protected:
  PoofEffectTest() {
    backend.mutableMainBundle().bundlePath = backend.root() + "/bundle";
    QDir().mkpath(backend.root() + "/bundle/Resources");
    QFile sound(backend.root() + "/bundle/Resources/poof-item-off-dock.wav");
    EXPECT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write("RIFF");
  }
  void writeFrames(int count) {
    for (int n = 1; n <= count; ++n) {
      QImage frame(16, 16, QImage::Format_ARGB32_Premultiplied);
      frame.fill(QColor(255, 255, 255, 40 * n));
      ASSERT_TRUE(frame.save(backend.root() + QStringLiteral("/bundle/Resources/poof%1.png").arg(n)));
    }
  }
  kit::TestBackend backend;
};

TEST_F(PoofEffectTest, PlaysFiveFramesAboveTheWindowAndGoesAway) {
  writeFrames(5);
  PoofEffect poof;
  auto window = kit::Window::create(QRectF(0, 0, 400, 300), kit::WindowStyle::borderless);
  window->setLevel(kit::WindowLevel::floating);
  poof.play(window.get(), QPointF(100, 80), 52);
  poof.play(nullptr, QPointF(300, 80), 52);
  ASSERT_EQ(poof.panels().size(), 2u);
  // A copy: the effect lets go of its panel when it goes away, and the test still looks at it.
  const std::shared_ptr<kit::Window> panel = poof.panels().front();
  EXPECT_EQ(panel->frame(), QRectF(74, 54, 52, 52));
  EXPECT_EQ(panel->level(), kit::WindowLevel::floating + 1);
  EXPECT_EQ(poof.panels().back()->level(), kit::WindowLevel::floating + 1);
  EXPECT_TRUE(panel->ignoresMouseEvents());
  EXPECT_TRUE(panel->isVisible());
  const kit::LayerPtr puff = panel->contentView()->layer()->sublayers().front();
  QList<qint64> shown;
  for (int i = 0; i < 6; ++i) {
    backend.virtualClock().advance(i == 0 ? 0.0 : PoofEffect::kFrameDuration + 1e-9);
    shown << puff->contents().cacheKey();
  }
  EXPECT_EQ(QSet<qint64>(shown.begin(), shown.begin() + 5).size(), 5);
  EXPECT_TRUE(puff->contents().isNull());
  backend.virtualClock().advance(0.06);
  EXPECT_TRUE(poof.panels().empty());
  EXPECT_FALSE(panel->isVisible());

  auto* sound = dynamic_cast<kit::RecordingSound*>(poof.sound());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->plays(), 2);
  EXPECT_EQ(sound->stops(), 1);  // the second poof restarted it
}

TEST_F(PoofEffectTest, WithoutAllFramesOnlyTheSoundPlays) {
  writeFrames(4);
  PoofEffect poof;
  poof.play(nullptr, QPointF(10, 10), 40);
  EXPECT_TRUE(poof.panels().empty());
  EXPECT_EQ(poof.frames().size(), 4);
  EXPECT_EQ(dynamic_cast<kit::RecordingSound*>(poof.sound())->plays(), 1);
}

}  // namespace
