// The marker of a scrolling row: it registers its view once, follows its own size and never takes
// the mouse, so the row above it keeps every click.

#include "grid/paged_grid_view.h"
#include "grid/scroll_region_marker.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrollRegionMarkerTest, RegistersItsViewOnceAndTakesNoClicks) {
  kit::TestBackend backend;
  int registrations = 0;
  auto marker = std::make_shared<ScrollRegionMarker>([&](const std::shared_ptr<kit::View>& view) {
    ++registrations;
    PagedGridView::foldersBarScrollRegionView = view;
  });
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(PagedGridView::foldersBarScrollRegionView.lock(), marker->markerView());

  auto row = std::make_shared<kit::View>();
  row->setFrame(QRectF(0, 0, 300, 40));
  marker->setFrame(row->bounds());
  row->addSubview(marker);
  row->layoutSubtreeIfNeeded();
  EXPECT_EQ(marker->markerView()->frame(), QRectF(0, 0, 300, 40));
  EXPECT_EQ(marker->hitTest(QPointF(10, 10)), nullptr);
  EXPECT_EQ(marker->markerView()->hitTest(QPointF(10, 10)), nullptr);
  EXPECT_EQ(row->hitTest(QPointF(10, 10)), row.get()) << "the click stays with the row";

  // The slot is weak: the marker's end empties it.
  row.reset();
  marker.reset();
  EXPECT_TRUE(PagedGridView::foldersBarScrollRegionView.expired());
}

}  // namespace
