/*
 * Compares pictures of the screen and waits until it stops changing. One comparison gives the
 * share of pixels that clearly differ, the other judges only the overall look; the wait uses the
 * first on successive grabs.
 */
#include "e2e/harness/screen_check.h"

#include <cstdlib>
#include <thread>

namespace e2e {

double pictureDifference(const QImage& a, const QImage& b) {
  // A missing picture or another size counts as wholly different, so failed grabs never pass for a
  // still screen.
  if (a.isNull() || a.size() != b.size()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  qint64 differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int d = std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                    std::abs(qBlue(p[col]) - qBlue(q[col]));
      // The three channels are summed: 20+20+8 = 48 still counts as equal, 49 does not.
      if (d > 48) ++differing;
    }
  }
  return double(differing) / (double(x.width()) * x.height());
}

bool lookAlike(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull()) return false;
  // Shrinking to 36 smoothed patches blurs fine detail and lets pictures of different sizes be
  // compared.
  const QImage x = a.scaled(6, 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  const QImage y = b.scaled(6, 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 6; ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 || std::abs(qBlue(p) - qBlue(q)) > 40) {
        return false;
      }
    }
  }
  return true;
}

QImage waitForStillScreen(VirtualDisplay& display, QRect region, std::chrono::milliseconds deadline) {
  QImage previous = display.grab(region);
  QImage settled;
  int stillLooks = 0;
  waitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        QImage now = display.grab(region);
        // Two quiet comparisons in a row are needed, and any change starts the count again. On
        // 1000x1000 pixels, quiet means fewer than 500 differing. At the deadline the result stays
        // null.
        stillLooks = pictureDifference(previous, now) < 0.0005 ? stillLooks + 1 : 0;
        previous = std::move(now);
        if (stillLooks >= 2) settled = previous;
        return stillLooks >= 2;
      },
      deadline);
  return settled;
}

}  // namespace e2e
