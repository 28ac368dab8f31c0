/*
 * Checks how a running update shows on a tile: the capsule bar on the icon, the label under it and
 * the greyed icon. The bar's geometry and the label's lines are plain values worked out from an
 * icon size or a progress snapshot. The decoration joins them to layers: it is attached once,
 * follows an item, and is then applied again after each change, sliding the fill on the virtual
 * clock.
 */
#include "grid/tile_progress_views.h"

#include "grid/app_store_progress_item.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>

namespace {

using app_store_progress::Phase;
using app_store_progress::Snapshot;

TEST(TileProgressViewsTest, TheCapsuleSitsLowOnTheIconBodyWithAnEvenMargin) {
  const AppUpdateProgressBar bar{100};
  // The icon's body is 824/1024 of its size, about 80.47 for 100, and is centred. The track is
  // placed in parts of the body, not of the icon: about 71.94 wide and 13.76 high, with its top at
  // 71.73.
  const double b = 100 * 824.0 / 1024.0;
  const QRectF track = bar.track();
  EXPECT_NEAR(track.width(), 0.894 * b, 1e-9);
  EXPECT_NEAR(track.height(), 0.171 * b, 1e-9);
  EXPECT_NEAR(track.top(), (100 - b) / 2 + 0.77 * b, 1e-9);
  EXPECT_NEAR(track.center().x(), 50, 1e-9);
  struct Case {
    double fraction;
    double width;  // of the fill, in parts of its full width; -1: as wide as high
  } cases[] = {{0, -1}, {0.001, -1}, {0.5, 0.5}, {1, 1}, {1.7, 1}, {-2, -1}};
  // The fill keeps a margin of i, about 2.57, on every side. That leaves a height h of about 8.61
  // and a full width of about 66.79.
  const double i = 0.032 * b, h = track.height() - 2 * i, full = track.width() - 2 * i;
  for (const Case& c : cases) {
    const QRectF fill = bar.fill(c.fraction);
    EXPECT_NEAR(fill.left(), track.left() + i, 1e-9);
    EXPECT_NEAR(fill.top(), track.top() + i, 1e-9);
    // The fill is never narrower than its height, so its round ends keep their shape: 0.001 would
    // be 0.07 wide but gets 8.61. Fractions outside 0 to 1 are clamped.
    EXPECT_NEAR(fill.width(), c.width < 0 ? h : c.width * full, 1e-9) << c.fraction;
    // At 0 or below the fill still has that minimum width, so it has to be hidden separately or an
    // empty bar would show a dot.
    EXPECT_EQ(AppUpdateProgressBar::fillVisible(c.fraction), c.fraction > 0);
  }
  EXPECT_DOUBLE_EQ(AppUpdateProgressBar{10}.rimWidth(), 0.5);
}

TEST(TileProgressViewsTest, TheLabelShowsThePhaseOrTheFolderWithTheBytesUnderIt) {
  struct Case {
    Snapshot snapshot;
    std::optional<QString> title;
    QString first;
    // While waiting there is no second line unless a folder's title takes the first one. Byte
    // counts win over the fraction, as in "1.2 MB of 5 MB" with a fraction of 0.2; without them
    // the line shows percent.
    std::optional<QString> second;
  } cases[] = {
      {{Phase::waiting, 0, 0, 0}, std::nullopt, "Waiting", std::nullopt},
      {{Phase::downloading, 0.42, 0, 0}, std::nullopt, "Downloading", "42% of 100%"},
      {{Phase::paused, 0.2, 1200000, 5000000}, std::nullopt, "Paused", "1.2 MB of 5 MB"},
      {{Phase::waiting, 0, 0, 0}, QString("Games"), "Games", "0% of 100%"},
  };
  for (const Case& c : cases) {
    const AppUpdateProgressLabel label{c.snapshot, c.title};
    EXPECT_EQ(label.firstLine(), c.first);
    EXPECT_EQ(label.secondLine(), c.second);
  }
}

TEST(TileProgressViewsTest, TheDecorationFollowsItsItemAndSlidesTheFill) {
  kit::TestBackend backend;
  SettingsManager settings(backend.standardUserDefaults());
  auto iconBox = kit::Layer::create(), cell = kit::Layer::create(), title = kit::Layer::create(),
       dot = kit::Layer::create();
  TileProgressDecoration decoration;
  decoration.attach(*iconBox, *cell);
  const QRectF titleBox(0, 70, 90, 16);
  // Without an item applyLabel returns false, and the ordinary title has to be drawn instead.
  EXPECT_FALSE(decoration.applyLabel(*title, *dot, std::nullopt, 12, 90, titleBox, settings, 2, 1));
  decoration.applyBar(64, 2);
  EXPECT_TRUE(decoration.barLayer()->isHidden());

  auto item = std::make_shared<AppStoreProgressItem>("/Applications/A.app", Snapshot{Phase::downloading, 0.2, 0, 0});
  int changes = 0;
  // The callback only reports that the item changed. It draws nothing, so the owner has to apply
  // the bar and the label again, as the test does by hand below.
  decoration.follow(item, [&] { ++changes; });
  decoration.applyBar(64, 2);
  EXPECT_FALSE(decoration.barLayer()->isHidden());
  EXPECT_TRUE(decoration.applyLabel(*title, *dot, std::nullopt, 12, 90, titleBox, settings, 2, 1));
  EXPECT_FALSE(decoration.secondLineLayer()->isHidden());
  EXPECT_GT(decoration.secondLineLayer()->frame().top(), title->frame().top());
  EXPECT_TRUE(decoration.applyLabel(*title, *dot, std::nullopt, 12, 90, titleBox, settings, 2, 0));
  EXPECT_TRUE(decoration.secondLineLayer()->isHidden());  // no second line at opacity 0

  item->setSnapshot({Phase::downloading, 0.6, 0, 0});
  EXPECT_EQ(changes, 1);
  // The bar was already shown at 0.2, so this call slides the fill to 0.6 instead of placing it
  // there.
  decoration.applyBar(64, 2);
  const AppUpdateProgressBar bar{64};
  const double target = bar.fill(0.6).width();
  const double start = bar.fill(0.2).width();
  backend.virtualClock().advance(AppUpdateProgressBar::kFillAnimationSeconds / 2);
  // Half the time gives half the way. The presentation is read because it holds the moving value,
  // while the model would not show the movement.
  EXPECT_NEAR(decoration.fillLayer()->presentation().bounds.width(), (start + target) / 2, 0.01);
  backend.virtualClock().advance(AppUpdateProgressBar::kFillAnimationSeconds);
  EXPECT_NEAR(decoration.fillLayer()->presentation().bounds.width(), target, 1e-6);

  // Following nothing must also end the old subscription, so the item's next snapshot leaves the
  // count at 1.
  decoration.follow(nullptr, {});
  item->setSnapshot({Phase::installing, 1, 0, 0});
  EXPECT_EQ(changes, 1);
}

TEST(TileProgressViewsTest, TheGreyIconKeepsItsAlpha) {
  QImage icon(2, 1, QImage::Format_ARGB32_Premultiplied);
  icon.setPixel(0, 0, qRgba(200, 0, 0, 255));
  // The second pixel is fully transparent; it must not turn into a visible grey one.
  icon.setPixel(1, 0, qRgba(0, 0, 0, 0));
  const QImage grey = greyedIcon(icon);
  const QRgb p = grey.pixel(0, 0);
  // Equal channels are what makes the pixel grey; how bright it becomes is left open.
  EXPECT_EQ(qRed(p), qGreen(p));
  EXPECT_EQ(qGreen(p), qBlue(p));
  EXPECT_EQ(qAlpha(p), 255);
  EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 0);
}

}  // namespace
