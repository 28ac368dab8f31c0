// A pinch's steps as the multitouch reader's frames: zoom steps add up, a reported scale is taken
// whole (the desktop's pinches outside the program's windows), and the end lifts every touch.

#include "kit/multitouch_reader.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

double radiusOf(const kit::TouchFrame& frame) {
  return std::hypot(frame.front().x - 0.5, frame.front().y - 0.5);
}

TEST(PinchFrameSourceTest, StepsAndReportedScalesBecomeFramesOnACircle) {
  kit::MultitouchReader& reader = kit::MultitouchReader::shared();
  std::vector<kit::TouchFrame> frames;
  reader.setFrameHandler([&](const kit::TouchFrame& frame) { frames.push_back(frame); });
  const bool started = reader.startListening();
  kit::PinchFrameSource source;
  source.scaleTo(0.5, 0);  // before a begin: nothing
  source.begin(4);
  source.zoom(-0.1, 1);
  source.scaleTo(0.75, 2);
  source.zoom(-0.25, 3);
  source.end(4);
  source.end(5);  // once only
  ASSERT_EQ(frames.size(), 4u);
  const double radii[] = {0.18, 0.15, 0.1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].size(), 4u);
    EXPECT_NEAR(radiusOf(frames[i]), radii[i], 1e-6) << i;
  }
  EXPECT_TRUE(frames[3].empty());
  reader.removeFrameHandler();
  if (started) reader.stopListening();
}

}  // namespace
