// The media module's conversion of decoded frames: done away from the main thread, handed back on
// it, the newest frame winning over those the conversion could not keep up with, and nothing handed
// back once the conversion is gone.

#include "kit/media/video_frame_conversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVideoFrameFormat>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A planar 4:2:0 frame of one luma value (neutral chroma): its image is a grey of that lightness.
QVideoFrame greyFrame(int luma, QSize size = QSize(320, 200)) {
  QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  for (int plane = 0; plane < frame.planeCount(); ++plane) {
    const int rows = plane == 0 ? size.height() : size.height() / 2;
    std::memset(frame.bits(plane), plane == 0 ? luma : 128, static_cast<size_t>(frame.bytesPerLine(plane)) * rows);
  }
  frame.unmap();
  return frame;
}

// Runs the event loop until `done` or `ms` milliseconds have passed.
template <typename Done>
bool pumpUntil(Done done, int ms = 2000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

TEST(VideoFrameConversionTest, ImagesComeBackOnTheOwnersThreadTheNewestFrameWinning) {
  std::vector<QImage> delivered;
  int elsewhere = 0;
  kit::VideoFrameConversion conversion([&](const QImage& image) {
    delivered.push_back(image);
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++elsewhere;
  });
  // A burst far faster than any conversion: most frames are dropped, never the newest.
  for (int i = 0; i < 40; ++i) conversion.convert(greyFrame(40 + 4 * i));
  const QRgb newest = greyFrame(40 + 4 * 39).toImage().pixel(5, 5);
  ASSERT_TRUE(pumpUntil([&] { return !delivered.empty() && delivered.back().pixel(5, 5) == newest; }))
      << "the newest frame never came back";
  EXPECT_LT(delivered.size(), 40u);
  EXPECT_EQ(elsewhere, 0);
  // The images come back in the order of their frames.
  for (size_t i = 1; i < delivered.size(); ++i) {
    EXPECT_LE(qGray(delivered[i - 1].pixel(5, 5)), qGray(delivered[i].pixel(5, 5)) + 3) << i;
  }
  // An invalid frame is no frame.
  const size_t count = delivered.size();
  conversion.convert(QVideoFrame());
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(delivered.size(), count);
}

TEST(VideoFrameConversionTest, NothingComesBackOnceTheConversionIsGone) {
  int delivered = 0;
  {
    kit::VideoFrameConversion conversion([&](const QImage&) { ++delivered; });
    for (int i = 0; i < 5; ++i) conversion.convert(greyFrame(100, QSize(1280, 720)));
  }
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(delivered, 0);

  // Ended from inside its own delivery: that delivery finishes, none follows.
  std::unique_ptr<kit::VideoFrameConversion> conversion;
  conversion = std::make_unique<kit::VideoFrameConversion>([&](const QImage&) {
    ++delivered;
    conversion.reset();
  });
  conversion->convert(greyFrame(100));
  pumpUntil([&] { return delivered > 0; });
  EXPECT_EQ(delivered, 1);
  EXPECT_FALSE(conversion);
}

}  // namespace
