#pragma once
// The dark, soft, saturated backdrop the former Launchpad showed behind its grid, made from a
// wallpaper or picture: shrink to a quarter of the covered area, blur with a separable Gaussian in
// 16-bit fixed point, then one colour matrix that raises saturation and darkens. Pure image
// operations on RGBX pixels (bytes R, G, B, X; X blurred and passed through unchanged), callable
// from any thread; the callers cache the results.

#include "kit/screens.h"

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <array>

// The result for an area of `width` × `height` points: max(1, round(width / 4)) × max(1,
// round(height / 4)) pixels in `colorSpace`, or a null image when a step fails.
QImage launchpadBlurredImage(const QImage& image, const QColorSpace& colorSpace, double width, double height);

// The colour space backdrops for `screen` are rendered in: the screen's own when it is a valid
// RGB space of standard range, else Display P3.
QColorSpace launchpadBlurColorSpace(const kit::ScreenInfo& screen);

// The image cut to the target's aspect ratio around its centre and resampled to exactly
// `width` × `height` pixels (RGBX), in its own RGB colour space or else sRGB; null on failure.
QImage scaledBitmapImage(const QImage& image, int width, int height);

// The Gaussian weights for `sigma`, scaled to 1024: 2r + 1 of them with r = max(1, ceil(3 sigma)).
QList<qint16> launchpadBlurKernel(double sigma);

// The colour matrix, rows = input R, G, B, X, columns = output R, G, B, X, over a divisor of 1024.
std::array<std::array<qint16, 4>, 4> launchpadBlurColorMatrix();
