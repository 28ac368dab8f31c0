/*
 * Tables of cases check the colour laid over a folder box's background and the test a tile's frame
 * must pass before the box may zoom from it. The colour follows from the compact flag, the
 * background style and the dark flag; the frame comes back unchanged or not at all.
 */
#include "folders/folder_box_tint.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderBoxTintTest, LightPaneOnlyOverBlurAndPictureBackgroundsInFullScreen) {
  struct Case {
    bool compact;
    BackgroundStyle style;
    bool dark;
    QColor tint;
  };
  // A veil is a 4 % wash against the appearance, white on dark and black on light; the pane is
  // much stronger and whitish in both.
  const QColor veilDark = QColor::fromRgbF(1, 1, 1, 0.04f);
  const QColor veilLight = QColor::fromRgbF(0, 0, 0, 0.04f);
  const QColor paneDark = QColor::fromRgbF(1, 1, 1, 0.24f);
  const QColor paneLight = QColor::fromRgbF(0.973f, 0.973f, 0.973f, 0.5f);
  for (const Case& c : {
           Case{false, BackgroundStyle::darkBlur, true, paneDark},
           Case{false, BackgroundStyle::appleLaunchpadBlur, false, paneLight},
           Case{false, BackgroundStyle::colorfulBlur, false, paneLight},
           Case{true, BackgroundStyle::colorfulBlur, false, veilLight},  // compact: always a veil
           Case{true, BackgroundStyle::darkBlur, true, veilDark},
           Case{false, BackgroundStyle::transparentWhite, true, veilDark},
           Case{false, BackgroundStyle::transparentBlack, false, veilLight},
           Case{false, BackgroundStyle::realLiquidGlass, false, veilLight},
           Case{false, BackgroundStyle::blurredBackground, true, veilDark},
       }) {
    EXPECT_EQ(folderBoxTint(c.compact, c.style, c.dark), c.tint) << int(c.style) << c.compact << c.dark;
  }
}

TEST(FolderBoxTintTest, ZoomSourceNeedsAUsableTileInsideALaidOutOverlay) {
  const QRectF box(200, 100, 1000, 600);
  const QRectF overlay(0, 0, 1440, 900);
  const QRectF tile(100, 100, 80, 80);
  struct Case {
    std::optional<QRectF> source;
    QRectF box;
    QRectF overlay;
    bool valid;
  };
  // The last two cases bracket the right edge at 1440: a tile from 1500 lies wholly beyond it,
  // while one from 1400 to 1480 keeps 40 points inside and passes.
  for (const Case& c : {
           Case{tile, box, overlay, true},
           Case{std::nullopt, box, overlay, false},
           Case{QRectF(100, 100, 1, 40), box, overlay, false},   // 1 point wide
           Case{QRectF(100, 100, 40, 1), box, overlay, false},   // 1 point high
           Case{tile, QRectF(), overlay, false},                 // the box has not reported its frame
           Case{tile, box, QRectF(0, 0, 1, 900), false},         // nor the overlay
           Case{QRectF(1500, 100, 80, 80), box, overlay, false}, // entirely off the overlay
           Case{QRectF(1400, 100, 80, 80), box, overlay, true},  // partly inside is enough
       }) {
    const auto source = validZoomSource(c.source, c.box, c.overlay);
    EXPECT_EQ(source.has_value(), c.valid) << (c.source ? c.source->x() : -1);
    if (c.valid) {
      // An accepted frame is not clipped to the overlay: the tile reaching to 1480 comes back 80
      // points wide.
      EXPECT_EQ(source, c.source);
    }
  }
}

}  // namespace
