#pragma once
// Looking at the screen as a person does: whether two pictures of a region show the same thing
// (a few pixels may differ: a blinking caret, antialiasing), and waiting for the screen to settle
// after an animation.

#include "e2e/harness/deadline.h"
#include "e2e/harness/virtual_display.h"

#include <QImage>
#include <QRect>

namespace e2e {

// The share of pixels (0 to 1) whose colour differs noticeably between two pictures of one size;
// 1 when the sizes differ.
double pictureDifference(const QImage& a, const QImage& b);

// Whether two pictures show the same thing.
inline bool samePicture(const QImage& a, const QImage& b) { return pictureDifference(a, b) < 0.01; }

// Whether two pictures show the same thing a few pixels apart (one icon in two cells of a grid
// whose cells are not a whole number of pixels apart): their coarse forms, 6 by 6 blocks of
// average colour, match.
bool lookAlike(const QImage& a, const QImage& b);

// Waits until `region` of the screen stays the same over three looks a quarter of a second apart;
// the settled picture, or a null picture at the deadline.
QImage waitForStillScreen(VirtualDisplay& display, QRect region = QRect(), std::chrono::milliseconds deadline = kDeadline);

}  // namespace e2e
