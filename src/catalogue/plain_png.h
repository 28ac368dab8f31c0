#pragma once
// Decoding the PNG images icons are nearly always made of (8-bit RGB or RGBA, not interlaced, no
// transparency key, no colour profile other than sRGB) in one pass: the compressed data inflated
// whole and unfiltered, and the pixels written premultiplied straight into the image the caller
// keeps. The pixels are those Qt's reader gives after conversion to premultiplied ARGB32. Any
// other PNG, and a damaged one, is left to Qt's reader. Safe on any thread.

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <functional>
#include <optional>

// The image of `bytes` in premultiplied ARGB32, its pixels in the image `allocate` gives for the
// size (of that format and size; null stops the decode); nothing when the data is
// not a PNG of that kind or is damaged (checksums included).
std::optional<QImage> decodePlainPng(QByteArrayView bytes, const std::function<QImage(QSize)>& allocate);
