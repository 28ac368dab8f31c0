// The glide between the main folders row and the unified bar: the pending start of an opening,
// the scroll that brings a closing folder's button inside the row, the content glide and its
// token, and the freshness rule of a glide.

#include "bars/folder_bar_glide.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

class FolderBarGlideTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  FolderBarGlide glide;
  QUuid folder = QUuid::createUuid();
};

TEST_F(FolderBarGlideTest, ThePendingOpenIsTakenOnceAndOnlyForItsFolder) {
  glide.pendingOpen = FolderBarGlide::Start{folder, 200};
  EXPECT_FALSE(glide.takePendingOpen(QUuid::createUuid()));
  EXPECT_FALSE(glide.takePendingOpen(std::nullopt));
  EXPECT_TRUE(glide.pendingOpen);
  EXPECT_EQ(glide.takePendingOpen(folder), (FolderBarGlide::Start{folder, 200}));
  EXPECT_FALSE(glide.takePendingOpen(folder));
}

TEST_F(FolderBarGlideTest, ClosingScrollsTheButtonInsideTheRowAndGlidesFromTheTab) {
  // The row's visible part spans 100 ... 500 of the window; it can scroll by 300.
  struct Case {
    const char* what;
    QRectF button;
    double scrollX;
    double newScrollX;
  };
  const Case cases[] = {
      {"left of the visible part", QRectF(60, 0, 120, 36), 100, 20},
      {"right of it", QRectF(420, 0, 120, 36), 100, 180},
      {"inside with its margins", QRectF(140, 0, 120, 36), 100, 100},
      {"a scroll of half a point is not made", QRectF(139.5, 0, 120, 36), 100, 100},
      {"clamped at 0", QRectF(60, 0, 120, 36), 10, 0},
      {"clamped at the end", QRectF(420, 0, 120, 36), 280, 300},
  };
  for (const Case& c : cases) {
    glide.mainFrames = {{folder, c.button}};
    glide.unifiedFrames = {{folder, QRectF(320, 0, 120, 36)}};
    glide.mainBarVisibleX = std::make_pair(100.0, 500.0);
    glide.mainBarMaxScrollX = 300;
    glide.mainBarScrollX = c.scrollX;
    glide.revealFolder(folder);
    EXPECT_DOUBLE_EQ(glide.mainBarScrollX, c.newScrollX) << c.what;
    const double shift = c.newScrollX - c.scrollX;
    EXPECT_DOUBLE_EQ(glide.mainFrames.value(folder).left(), c.button.left() - shift) << c.what;
    ASSERT_TRUE(glide.pendingClose) << c.what;
    EXPECT_DOUBLE_EQ(glide.pendingClose->midX, 380) << c.what;
    ASSERT_TRUE(glide.mainBarGlide) << c.what;
    EXPECT_DOUBLE_EQ(glide.mainBarGlide->distance, 380 - (c.button.center().x() - shift)) << c.what;
    EXPECT_DOUBLE_EQ(glide.mainBarGlide->duration, 0.45) << c.what;
  }
}

TEST_F(FolderBarGlideTest, OnlyTheLatestCloseEndsTheGlideAndAMissingFrameMeansNoGlide) {
  glide.mainFrames = {{folder, QRectF(140, 0, 120, 36)}};
  glide.unifiedFrames = {{folder, QRectF(320, 0, 120, 36)}};
  glide.revealFolder(folder);
  backend.virtualClock().advance(0.3);
  glide.revealFolder(folder);
  EXPECT_EQ(glide.mainGlideToken, 2);
  backend.virtualClock().advance(0.25);  // the first close's end
  EXPECT_TRUE(glide.isMainBarGliding);
  backend.virtualClock().advance(0.26);
  EXPECT_FALSE(glide.isMainBarGliding);

  glide.pendingOpen = FolderBarGlide::Start{folder, 1};
  glide.unifiedFrames.clear();
  glide.revealFolder(folder);
  EXPECT_FALSE(glide.pendingClose);
  EXPECT_FALSE(glide.pendingOpen);
  EXPECT_EQ(glide.mainGlideToken, 2);
}

TEST_F(FolderBarGlideTest, AGlidePlaysOncePerTokenAndOnlyWhileFresh) {
  auto window = kit::Window::create(QRectF(0, 0, 300, 100));
  auto content = std::make_shared<kit::View>(QRectF(0, 0, 300, 100));
  window->setContentView(content);
  auto document = std::make_shared<kit::View>(QRectF(0, 0, 600, 44));
  content->addSubview(document);
  std::optional<int> applied;
  const auto started = [&] { return document->layer()->animation(QStringLiteral("glide")) != nullptr; };

  ScrollContentGlide fresh{1, -80, 0.45, backend.clock().mediaTime()};
  backend.virtualClock().advance(0.2);
  ScrollContentGlide::play(fresh, document.get(), applied);
  EXPECT_TRUE(started());
  EXPECT_EQ(applied, 1);
  document->layer()->removeAnimation(QStringLiteral("glide"));
  ScrollContentGlide::play(fresh, document.get(), applied);  // the same token again
  EXPECT_FALSE(started());

  // Handed over 0.25 s after it was made: consumed without animating.
  ScrollContentGlide stale{2, -80, 0.45, backend.clock().mediaTime()};
  backend.virtualClock().advance(0.25);
  ScrollContentGlide::play(stale, document.get(), applied);
  EXPECT_FALSE(started());
  EXPECT_EQ(applied, 2);

  // Outside a window nothing is played and the token is not consumed.
  document->removeFromSuperview();
  ScrollContentGlide later{3, -80, 0.45, backend.clock().mediaTime()};
  ScrollContentGlide::play(later, document.get(), applied);
  EXPECT_EQ(applied, 2);
}

}  // namespace
