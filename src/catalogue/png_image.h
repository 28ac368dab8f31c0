#pragma once
// Decoding the PNG images of application icons, files anyone can write, with libspng: its limits
// set for untrusted data, its rows premultiplied one at a time straight into the image the caller
// keeps. Every colour type and bit depth, interlaced or not; the pixels are those Qt's reader
// gives after conversion to premultiplied ARGB32. A file whose colours Qt's reader places in a
// colour space of its own (a gamma, primaries or an ICC profile), and a damaged one, are left
// to Qt's reader. Safe on any thread.

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <functional>
#include <optional>

// The image of `bytes` in premultiplied ARGB32, its pixels in the image `allocate` gives for the
// size (of that format and size; null stops the decode); nothing when the data is not a PNG
// this decodes or is damaged (checksums included).
std::optional<QImage> decodePng(QByteArrayView bytes, const std::function<QImage(QSize)>& allocate);
