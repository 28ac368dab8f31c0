/*
 * Checks which backgrounds give a folder icon its shadow, then samples pixels of the drawn
 * background image and checks that repeated requests share it.
 */
#include "app/folder_tile_icon.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderTileIconTest, ShadowOnlyOnLightFullScreenBackgrounds) {
  struct Case {
    bool compact;
    const char* style;
    bool shadow;
  };
  // Classic appears twice, so that only the compact flag can account for the different answer.
  for (const Case c : {Case{false, "Classic", true}, Case{false, "TransparentWhite", true},
                       Case{false, "TransparentBlack", false}, Case{false, "Background picture", false},
                       Case{true, "Classic", false}}) {
    SCOPED_TRACE(c.style);
    const auto style = optionFromRaw<BackgroundStyle>(QString::fromLatin1(c.style));
    ASSERT_TRUE(style);
    EXPECT_EQ(folderIconHasShadow(c.compact, *style), c.shadow);
  }
}

TEST(FolderTileIconTest, ImageIsA64PointSquareWithMarginsAndIsShared) {
  const QImage plain = cachedFolderIconBackground(false);
  EXPECT_EQ(plain.size(), QSize(256, 256));
  EXPECT_EQ(plain.deviceIndependentSize(), QSizeF(64, 64));
  EXPECT_EQ(qAlpha(plain.pixel(10, 10)), 0);     // inside the 6.5-point margin
  EXPECT_GT(qAlpha(plain.pixel(128, 128)), 100);  // the translucent fill
  EXPECT_EQ(qAlpha(plain.pixel(128, 4)), 0);
  const QImage shadowed = cachedFolderIconBackground(true);
  // At 4 pixels a point, row 234 is 58.5 points down, just past the square's lower edge at 64 -
  // 6.5 = 57.5.
  EXPECT_GT(qAlpha(shadowed.pixel(128, 234)), qAlpha(plain.pixel(128, 234)));  // shadow below the square
  // Equal cache keys mean the same image data, not merely equal pixels.
  EXPECT_EQ(cachedFolderIconBackground(false).cacheKey(), plain.cacheKey());
}

}  // namespace
