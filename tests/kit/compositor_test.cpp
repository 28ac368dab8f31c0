// The compositor: pixels where drawing faults would show, presentation at a time, caching.

#include "kit/compositor.h"
#include "kit/layer.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using kit::Layer;
using kit::LayerPtr;

LayerPtr solid(const QRectF& frame, const QColor& color) {
  LayerPtr l = Layer::create();
  l->setFrame(frame);
  l->setBackgroundColor(color);
  return l;
}

// How many pixels of two images of one size differ by more than `tolerance` in some channel.
int pixelsApart(const QImage& a, const QImage& b, int tolerance) {
  int apart = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int worst = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (worst > tolerance) ++apart;
    }
  }
  return apart;
}

class CompositorTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::Compositor compositor;
  double now = backend.virtualClock().mediaTime();
};

TEST_F(CompositorTest, DrawsClipsMasksOpacityAndTransformsWhereTheyShow) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 96, 64));

  // A rounded clip: its child covers it and more, but the corners and the outside stay empty.
  LayerPtr box = solid(QRectF(0, 0, 24, 24), Qt::red);
  box->setCornerRadius(8);
  box->setMasksToBounds(true);
  box->addSublayer(solid(QRectF(-4, -4, 32, 32), Qt::blue));
  root->addSublayer(box);

  // Opacity multiplies down the tree: 0.5 inside 0.5.
  LayerPtr fade = Layer::create();
  fade->setFrame(QRectF(32, 0, 32, 32));
  fade->setOpacity(0.5);
  LayerPtr halfWhite = solid(QRectF(0, 0, 32, 32), Qt::white);
  halfWhite->setOpacity(0.5);
  fade->addSublayer(halfWhite);
  root->addSublayer(fade);

  // A mask layer whose contents are opaque on the left half only.
  QImage leftHalf(32, 32, QImage::Format_ARGB32_Premultiplied);
  leftHalf.fill(Qt::transparent);
  QPainter(&leftHalf).fillRect(0, 0, 16, 32, Qt::black);
  LayerPtr masked = solid(QRectF(0, 32, 32, 32), Qt::green);
  LayerPtr mask = Layer::create();
  mask->setFrame(QRectF(0, 0, 32, 32));
  mask->setContents(leftHalf);
  masked->setMask(mask);
  root->addSublayer(masked);

  // A sublayer transform moves a child scaled about its anchor point.
  LayerPtr container = Layer::create();
  container->setFrame(QRectF(64, 0, 32, 64));
  container->setSublayerTransform(QTransform::fromTranslate(0, 32));
  LayerPtr scaled = solid(QRectF(8, 8, 8, 8), Qt::yellow);
  scaled->setTransform(QTransform::fromScale(2, 2));  // covers 4 ... 20 of the container
  container->addSublayer(scaled);
  root->addSublayer(container);

  struct Probe {
    QPoint at;
    QColor color;  // invalid: expect transparent
    const char* what;
  };
  const Probe probes[] = {
      {{0, 0}, {}, "rounded corner"},
      {{1, 12}, Qt::blue, "edge beside the corner"},
      {{12, 12}, Qt::blue, "inside the clip"},
      {{26, 12}, {}, "sublayer outside the clip"},
      {{8, 48}, Qt::green, "opaque half of the mask"},
      {{24, 48}, {}, "clear half of the mask"},
      {{76, 44}, Qt::yellow, "scaled and moved"},
      {{76, 12}, {}, "where it would be without the sublayer transform"},
      {{66, 44}, {}, "outside the scaled child"},
  };
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage image = compositor.renderToImage(*root, QSize(96, 64), now, scale);
    for (const Probe& p : probes) {
      const QRgb pixel = image.pixel(p.at * scale);
      if (!p.color.isValid()) {
        EXPECT_EQ(qAlpha(pixel), 0) << p.what;
      } else {
        EXPECT_EQ(QColor::fromRgba(pixel), p.color) << p.what;
      }
    }
    const QRgb quarter = image.pixel(QPoint(48, 16) * scale);
    EXPECT_NEAR(qAlpha(quarter), 64, 1) << "opacity 0.5 inside 0.5";
    EXPECT_NEAR(qRed(quarter), 64, 1);  // premultiplied white
  }
}

TEST_F(CompositorTest, DrawsThePresentationAtTheGivenTimeAndSaysWhileItStillChanges) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 40, 10));
  LayerPtr mover = solid(QRectF(0, 0, 10, 10), Qt::red);
  root->addSublayer(mover);
  kit::BasicAnimation slide(QStringLiteral("position.x"));
  slide.from = 5.0;
  slide.to = 35.0;
  slide.duration = 1;
  mover->addAnimation(slide, "slide");

  QImage image(40, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  EXPECT_TRUE(compositor.render(painter, *root, now + 0.5));
  EXPECT_EQ(qAlpha(image.pixel(3, 5)), 0);
  EXPECT_EQ(QColor::fromRgba(image.pixel(20, 5)), QColor(Qt::red));

  image.fill(Qt::transparent);
  EXPECT_FALSE(compositor.render(painter, *root, now + 1.5));
  EXPECT_EQ(QColor::fromRgba(image.pixel(3, 5)), QColor(Qt::red));  // back at the model position
}

// A blinking caret: the next frame is due when the blink's hold ends, and it changes only the
// caret's rectangle; a moving layer may change anything, at once.
TEST_F(CompositorTest, TellsWhenAndWhereTheAnimationsChangeThePictureNext) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 100, 50));
  root->addSublayer(solid(QRectF(0, 0, 100, 50), Qt::gray));
  LayerPtr field = Layer::create();
  field->setFrame(QRectF(10, 10, 60, 20));
  root->addSublayer(field);
  LayerPtr caret = solid(QRectF(20, 2, 2, 16), Qt::black);
  field->addSublayer(caret);
  kit::KeyframeAnimation blink(QStringLiteral("opacity"));
  blink.values = {1.0, 1.0, 0.0, 0.0, 1.0};
  blink.keyTimes = {0, 0.5, 0.6, 0.9, 1.0};
  blink.duration = 1.0;
  blink.repeatCount = kit::Animation::kRepeatForever;
  blink.beginTime = now;
  caret->addAnimation(blink, QStringLiteral("blink"));

  // Drawn at twice the density: the area is in device pixels, a pixel around the caret.
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    EXPECT_TRUE(compositor.render(painter, *root, now + 0.2));
  }
  EXPECT_NEAR(compositor.changes().next, now + 0.5, 1e-9);
  ASSERT_TRUE(compositor.changes().area);
  EXPECT_EQ(*compositor.changes().area, QRect(59, 23, 6, 34));
  {
    QPainter painter(&image);
    compositor.render(painter, *root, now + 0.7);  // off: still noted, to come back
  }
  EXPECT_NEAR(compositor.changes().next, now + 0.9, 1e-9);
  EXPECT_EQ(*compositor.changes().area, QRect(59, 23, 6, 34));

  // A sliding layer elsewhere: the next frame at once, anywhere.
  LayerPtr mover = solid(QRectF(0, 40, 10, 10), Qt::red);
  root->addSublayer(mover);
  kit::BasicAnimation slide(QStringLiteral("position.x"));
  slide.from = 5.0;
  slide.to = 95.0;
  slide.duration = 1;
  slide.beginTime = now;
  mover->addAnimation(slide, QStringLiteral("slide"));
  {
    QPainter painter(&image);
    compositor.render(painter, *root, now + 0.2);
  }
  EXPECT_NEAR(compositor.changes().next, now + 0.2, 1e-9);
  EXPECT_FALSE(compositor.changes().area);

  // Nothing animating: no next change.
  caret->removeAllAnimations();
  mover->removeAllAnimations();
  {
    QPainter painter(&image);
    EXPECT_FALSE(compositor.render(painter, *root, now + 0.2));
  }
  EXPECT_TRUE(std::isinf(compositor.changes().next));
}

// A frame of part of the target (a caret's blink) draws the same pixels there as a whole frame,
// and leaves the rest as it was.
TEST_F(CompositorTest, AClippedFrameDrawsWhatAWholeOneDrawsInsideTheClip) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 80, 60));
  LayerPtr panel = solid(QRectF(0, 0, 80, 60), Qt::darkGray);
  panel->setCornerRadius(12);
  panel->setMasksToBounds(true);
  root->addSublayer(panel);
  for (int i = 0; i < 4; ++i) panel->addSublayer(solid(QRectF(4 + i * 19, 4, 14, 50), QColor(40 * i, 200, 90)));

  const QImage whole = compositor.renderToImage(*root, QSize(80, 60), now, 2);
  QImage partial(whole.size(), QImage::Format_ARGB32_Premultiplied);
  partial.setDevicePixelRatio(2);
  partial.fill(Qt::magenta);
  const QRect clip(20, 0, 30, 30);
  {
    QPainter painter(&partial);
    painter.setClipRect(clip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(clip, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    compositor.render(painter, *root, now);
  }
  const QRect device(clip.topLeft() * 2, clip.size() * 2);
  EXPECT_EQ(pixelsApart(partial.copy(device), whole.copy(device), 0), 0);
  EXPECT_EQ(QColor::fromRgba(partial.pixel(device.right() + 4, 4)), QColor(Qt::magenta));
  EXPECT_EQ(QColor::fromRgba(partial.pixel(2, device.bottom() + 4)), QColor(Qt::magenta));
}

TEST_F(CompositorTest, RasterisesShadowsAndReductionsOnlyWhenTheirSourceChanges) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 64, 64));
  QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::darkCyan);
  LayerPtr tile = Layer::create();
  tile->setFrame(QRectF(16, 8, 32, 32));
  tile->setContents(icon);
  tile->setShadowOpacity(1);
  tile->setShadowRadius(3);
  tile->setShadowOffset(QSizeF(0, 6));
  root->addSublayer(tile);

  const QImage first = compositor.renderToImage(*root, QSize(64, 64), now);
  EXPECT_EQ(compositor.stats().shadowsRasterised, 1);
  EXPECT_EQ(compositor.stats().contentsReduced, 3);  // 128, 64, 32
  EXPECT_GT(qAlpha(first.pixel(32, 43)), 0);         // shadow below the tile
  EXPECT_EQ(qAlpha(first.pixel(32, 2)), 0);          // and none far above it
  EXPECT_EQ(QColor::fromRgba(first.pixel(32, 24)), QColor(Qt::darkCyan));

  tile->setPosition(QPointF(30, 30));
  tile->setShadowOpacity(0.5);
  compositor.renderToImage(*root, QSize(64, 64), now);
  EXPECT_EQ(compositor.stats().shadowsRasterised, 1);
  EXPECT_EQ(compositor.stats().contentsReduced, 3);

  QImage other = icon.copy();
  other.fill(Qt::darkRed);
  tile->setContents(other);
  compositor.renderToImage(*root, QSize(64, 64), now);
  EXPECT_EQ(compositor.stats().shadowsRasterised, 2);
  EXPECT_EQ(compositor.stats().contentsReduced, 6);
}

// An icon rasterised at its frame's device size rounded to whole pixels (here 19 pixels for a
// 9.4 point frame at 2x) is copied pixel for pixel: a one-pixel checker keeps every pixel pure,
// where filtering it down by a fraction of a pixel would blend neighbours to grey.
// A picture in RGBA byte order (the blurred wallpaper's) is drawn from one conversion to the
// painter's own order: the picture it shows is the converted one's, at full opacity and faded.
TEST_F(CompositorTest, APictureInRgbaByteOrderIsConvertedOnceForDrawing) {
  QImage rgbx(32, 24, QImage::Format_RGBX8888);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) rgbx.setPixel(x, y, qRgb(x * 7, y * 9, 200));
  }
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 32, 24));
  LayerPtr picture = Layer::create();
  picture->setFrame(QRectF(0, 0, 32, 24));
  picture->setContents(rgbx);
  root->addSublayer(picture);
  for (const float opacity : {1.0f, 0.5f}) {
    SCOPED_TRACE(opacity);
    picture->setOpacity(opacity);
    QImage drawn(32, 24, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    compositor.render(painter, *root, now);
    painter.end();
    QImage expected(32, 24, QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter reference(&expected);
    reference.setOpacity(opacity);
    reference.drawImage(0, 0, rgbx.convertToFormat(QImage::Format_RGB32));
    reference.end();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
        ASSERT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}), 1)
            << x << "," << y;
      }
    }
  }
  EXPECT_EQ(compositor.stats().contentsConverted, 1);
}

TEST_F(CompositorTest, CopiesContentsWithinHalfAPixelOfTheirDeviceSizeOntoWholePixels) {
  QImage checker(19, 19, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 19; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 32, 32));
  LayerPtr icon = Layer::create();
  icon->setContents(checker);
  icon->setContentsScale(19 / 9.4);
  root->addSublayer(icon);
  for (const double x : {4.0, 4.3, 4.8}) {
    SCOPED_TRACE(x);
    icon->setFrame(QRectF(x, 4, 9.4, 9.4));
    const QImage image = compositor.renderToImage(*root, QSize(32, 32), now, 2);
    const QPoint origin(qRound(x * 2), 8);
    for (int y = 1; y < 18; ++y) {
      for (int i = 1; i < 18; ++i) {
        const QRgb pixel = image.pixel(origin + QPoint(i, y));
        ASSERT_TRUE(qRed(pixel) == 0 || qRed(pixel) == 255) << i << "," << y << " red " << qRed(pixel);
        ASSERT_EQ(qRed(pixel), qRed(checker.pixel(i, y))) << i << "," << y;
      }
    }
  }
}

// A panel's rounded background is drawn from corners rasterised once, while the panel moves or
// changes size; a new colour or device scale rasterises them again. Small rounded backgrounds
// are drawn directly.
TEST_F(CompositorTest, DrawsALargeRoundedBackgroundFromCornersRasterisedOnce) {
  LayerPtr root = Layer::create();
  root->setFrame(QRectF(0, 0, 800, 600));
  LayerPtr panel = solid(QRectF(10, 10, 700, 500), QColor(0, 0, 255, 128));
  panel->setCornerRadius(40);
  root->addSublayer(panel);
  LayerPtr dot = solid(QRectF(750, 550, 10, 10), Qt::red);
  dot->setCornerRadius(5);
  root->addSublayer(dot);

  // What the same panel looks like drawn directly with antialiasing.
  const auto reference = [](const QRectF& r, const QColor& color, double scale) {
    QImage image(QSize(800, 600) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.scale(scale, scale);
    p.drawRoundedRect(r, 40, 40);
    return image;
  };
  const auto expectLike = [](const QImage& drawn, const QImage& expected, const char* what) {
    int worst = 0;
    for (int y = 0; y < expected.height(); y += 3) {
      for (int x = 0; x < expected.width(); x += 3) {
        const int scale = expected.width() / 800;
        if (x >= 740 * scale && y >= 540 * scale) continue;  // the dot
        worst = std::max(worst, std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
      }
    }
    // Edges land on whole device pixels: half a pixel's coverage at most differs.
    EXPECT_LE(worst, 65) << what;
  };

  const QImage first = compositor.renderToImage(*root, QSize(800, 600), now);
  EXPECT_EQ(compositor.stats().backgroundsRasterised, 1);
  EXPECT_EQ(qAlpha(first.pixel(12, 12)), 0) << "outside the rounded corner";
  EXPECT_NEAR(qAlpha(first.pixel(300, 200)), 128, 1) << "inside";
  EXPECT_NEAR(qAlpha(first.pixel(11, 200)), 128, 1) << "left edge";
  EXPECT_NEAR(qAlpha(first.pixel(300, 11)), 128, 1) << "top edge";
  EXPECT_NEAR(qAlpha(first.pixel(708, 508)), 0, 1) << "outside the bottom right corner";
  EXPECT_EQ(qAlpha(first.pixel(5, 200)), 0) << "left of the panel";
  EXPECT_EQ(QColor::fromRgba(first.pixel(755, 555)), QColor(Qt::red)) << "the small dot";
  expectLike(first, reference(QRectF(10, 10, 700, 500), QColor(0, 0, 255, 128), 1), "as drawn directly");

  panel->setPosition(panel->position() + QPointF(20.25, 0));
  const QImage moved = compositor.renderToImage(*root, QSize(800, 600), now);
  EXPECT_EQ(qAlpha(moved.pixel(25, 200)), 0) << "left of the moved panel";
  EXPECT_NEAR(qAlpha(moved.pixel(31, 200)), 128, 1) << "its left edge";
  EXPECT_EQ(qAlpha(moved.pixel(32, 32)), 0) << "outside its rounded corner";

  panel->setFrame(QRectF(10, 10, 623.5, 451.25));
  const QImage resized = compositor.renderToImage(*root, QSize(800, 600), now);
  EXPECT_EQ(compositor.stats().backgroundsRasterised, 1) << "a new size keeps the corners";
  expectLike(resized, reference(QRectF(10, 10, 623.5, 451.25), QColor(0, 0, 255, 128), 1), "resized");

  panel->setBackgroundColor(QColor(255, 0, 0, 128));
  const QImage recoloured = compositor.renderToImage(*root, QSize(800, 600), now);
  EXPECT_EQ(compositor.stats().backgroundsRasterised, 2);
  EXPECT_NEAR(qRed(recoloured.pixel(300, 200)), 128, 1);
  const QImage doubled = compositor.renderToImage(*root, QSize(800, 600), now, 2);
  EXPECT_EQ(compositor.stats().backgroundsRasterised, 3) << "another device scale";
  expectLike(doubled, reference(QRectF(10, 10, 623.5, 451.25), QColor(255, 0, 0, 128), 2), "at scale 2");
}

// A rounded clip draws its inside through plain clips and only its corners through scratch
// images: what it shows matches the same shape given as a mask layer (drawn wholly off screen).
TEST_F(CompositorTest, ARoundedClipShowsWhatTheSameMaskLayerShows) {
  const auto tree = [](bool asMask) {
    LayerPtr root = Layer::create();
    root->setFrame(QRectF(0, 0, 200, 140));
    LayerPtr clip = Layer::create();
    clip->setFrame(QRectF(10, 8, 150, 100));
    if (asMask) {
      LayerPtr mask = solid(QRectF(0, 0, 150, 100), Qt::black);
      mask->setCornerRadius(20);
      clip->setMask(mask);
    } else {
      clip->setCornerRadius(20);
      clip->setMasksToBounds(true);
    }
    clip->addSublayer(solid(QRectF(-5, -5, 170, 120), QColor(0, 0, 255, 200)));
    LayerPtr stripe = solid(QRectF(-10, 40, 180, 10), Qt::red);
    stripe->setTransform(QTransform().rotate(20));
    clip->addSublayer(stripe);
    // A child cut by a mask image of its own, reaching into the clip's right edge between the
    // corners (a blurred window background inside the window's rounded content).
    QImage opaque(150, 100, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(Qt::black);
    LayerPtr cut = Layer::create();
    cut->setContents(opaque);
    LayerPtr pane = solid(QRectF(0, 60, 150, 30), Qt::green);
    pane->setMask(cut);
    cut->setFrame(QRectF(0, -60, 150, 100));
    clip->addSublayer(pane);
    root->addSublayer(clip);
    return root;
  };
  const LayerPtr clipped = tree(false), masked = tree(true);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage a = compositor.renderToImage(*clipped, QSize(200, 140), now, scale);
    const QImage b = compositor.renderToImage(*masked, QSize(200, 140), now, scale);
    // Pixels apart by more than rounding; an edge drawn without antialiasing may land a pixel apart.
    const int apart = pixelsApart(a, b, 2);
    EXPECT_LE(apart, 2 * scale);
    EXPECT_EQ(qAlpha(a.pixel(QPoint(11, 9) * scale)), 0) << "the corner is cut";
    EXPECT_GT(qAlpha(a.pixel(QPoint(85, 20) * scale)), 0) << "the inside is drawn";
    for (const int x : {12, 85, 158}) {
      EXPECT_EQ(QColor::fromRgba(a.pixel(QPoint(x, 80) * scale)), QColor(Qt::green)) << "the masked child at " << x;
    }
  }
}

// A mask that is one opaque rounded rectangle inside the layer (the reveal of a compact height
// change) cuts as a rounded clip of that rectangle: what it shows matches a mask one step short of
// opaque, which goes through a scratch image of the whole area, also while the mask moves.
TEST_F(CompositorTest, AnOpaqueRoundedMaskShowsWhatTheScratchImageShows) {
  const auto tree = [](int maskAlpha) {
    LayerPtr root = Layer::create();
    root->setFrame(QRectF(0, 0, 200, 140));
    LayerPtr content = Layer::create();
    content->setFrame(QRectF(0, 0, 200, 140));
    content->addSublayer(solid(QRectF(0, 0, 200, 140), QColor(30, 90, 200)));
    LayerPtr stripe = solid(QRectF(-10, 60, 220, 12), Qt::red);
    stripe->setTransform(QTransform().rotate(15));
    content->addSublayer(stripe);
    LayerPtr mask = solid(QRectF(0, 0, 1, 1), QColor(0, 0, 0, maskAlpha));
    mask->setAnchorPoint(QPointF(0, 0));
    mask->setBounds(QRectF(0, 0, 200, 60));
    mask->setPosition(QPointF(0, 30));
    mask->setCornerRadius(16);
    kit::BasicAnimation grow(QStringLiteral("bounds"));
    grow.from = QRectF(0, 0, 200, 60);
    grow.to = QRectF(0, 0, 200, 100);
    grow.duration = 1;
    grow.beginTime = 1;
    grow.fillMode = kit::FillMode::Both;
    mask->addAnimation(grow, QStringLiteral("reveal"));
    content->setMask(mask);
    root->addSublayer(content);
    return root;
  };
  const LayerPtr fast = tree(255), scratch = tree(254);
  for (const double time : {1.0, 1.5}) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(QStringLiteral("time %1, scale %2").arg(time).arg(scale).toStdString());
      const QImage a = compositor.renderToImage(*fast, QSize(200, 140), time, scale);
      const QImage b = compositor.renderToImage(*scratch, QSize(200, 140), time, scale);
      const int apart = pixelsApart(a, b, 2);
      EXPECT_LE(apart, 4 * scale);
      EXPECT_EQ(qAlpha(a.pixel(QPoint(100, 20) * scale)), 0) << "above the mask";
      EXPECT_EQ(qAlpha(a.pixel(QPoint(1, 31) * scale)), 0) << "the corner is cut";
      EXPECT_EQ(qAlpha(a.pixel(QPoint(100, 50) * scale)), 255) << "inside the mask";
    }
  }
}

// A mask that is one vertical gradient (a scroll view's faded edges) draws its opaque band plainly
// and only the fading bands through scratch images: what it shows matches the same gradient
// given with an (empty) sublayer, which goes through a scratch image of the whole area.
TEST_F(CompositorTest, AVerticalGradientMaskShowsWhatTheScratchImageShows) {
  const QColor clear(0, 0, 0, 0), black(0, 0, 0, 255), half(0, 0, 0, 128);
  struct Case {
    const char* name;
    QList<QColor> colors;
    QList<double> locations;
    QPointF start, end;
  };
  const Case cases[] = {
      {"both edges fade", {clear, black, black, clear}, {0, 0.15, 0.9, 1}, {0.5, 0}, {0.5, 1}},
      {"opaque from the top", {black, black, clear}, {0, 0.8, 1}, {0.5, 0}, {0.5, 1}},
      {"drawn upwards", {clear, black, black}, {0, 0.3, 1}, {0.5, 1}, {0.5, 0}},
      {"nowhere opaque", {half, clear}, {0, 1}, {0.5, 0}, {0.5, 1}},
  };
  const auto tree = [](const Case& c, bool general) {
    LayerPtr root = Layer::create();
    root->setFrame(QRectF(0, 0, 200, 140));
    LayerPtr content = Layer::create();
    content->setFrame(QRectF(0, 10, 200, 120));
    content->addSublayer(solid(QRectF(0, -10, 200, 140), QColor(30, 90, 200)));
    content->addSublayer(solid(QRectF(20, 0, 100, 120), QColor(255, 255, 255, 100)));
    LayerPtr stripe = solid(QRectF(-10, 60, 220, 12), Qt::red);
    stripe->setTransform(QTransform().rotate(15));
    content->addSublayer(stripe);
    kit::LayerGradient gradient{c.colors, c.locations, c.start, c.end};
    LayerPtr mask = kit::makeGradientLayer(gradient, QStringLiteral("fade"));
    mask->setBounds(QRectF(0, 0, 200, 120));
    mask->setPosition(QPointF(100, 60));
    if (general) mask->addSublayer(Layer::create());
    content->setMask(mask);
    root->addSublayer(content);
    return root;
  };
  for (const Case& c : cases) {
    const LayerPtr banded = tree(c, false), whole = tree(c, true);
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(QStringLiteral("%1, scale %2").arg(QLatin1String(c.name)).arg(scale).toStdString());
      const int before = compositor.stats().scratchPasses;
      const QImage a = compositor.renderToImage(*banded, QSize(200, 140), now, scale);
      const int bandedPasses = compositor.stats().scratchPasses - before;
      const QImage b = compositor.renderToImage(*whole, QSize(200, 140), now, scale);
      const int apart = pixelsApart(a, b, 4);  // the gradient's steps may fall a pixel apart
      EXPECT_LE(apart, 2 * scale);  // the rotated stripe's unsmoothed edge may step a pixel aside
      EXPECT_EQ(qAlpha(a.pixel(QPoint(100, 5) * scale)), 0) << "above the masked layer";
      EXPECT_LE(bandedPasses, 2);
    }
  }
}

TEST_F(CompositorTest, PlusLighterContentsAddOntoWhatLiesUnderThemAndNormalOnesCoverIt) {
  // Grey ink in a clear image over a dark blue backdrop: added, it lightens the backdrop; painted
  // normally, it covers it. Where the image is clear, the backdrop shows either way; the filter
  // does not reach the layer's background or its sublayers.
  QImage ink(16, 8, QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ink.setPixel(x, y, qRgba(69, 69, 69, 255));
  }
  const struct {
    const char* name;
    kit::CompositingFilter filter;
    QRgb inked;
  } cases[] = {
      {"plus lighter", kit::CompositingFilter::PlusLighter, qRgba(69 + 20, 69 + 30, 69 + 60, 255)},
      {"normal", kit::CompositingFilter::Normal, qRgba(69, 69, 69, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayerPtr root = solid(QRectF(0, 0, 32, 16), QColor(20, 30, 60));
    LayerPtr label = Layer::create();
    label->setFrame(QRectF(0, 0, 16, 8));
    label->setContents(ink);
    label->setCompositingFilter(c.filter);
    EXPECT_EQ(label->compositingFilter(), c.filter);
    root->addSublayer(label);
    LayerPtr tinted = solid(QRectF(0, 8, 16, 8), QColor(200, 0, 0));
    tinted->setCompositingFilter(c.filter);
    root->addSublayer(tinted);
    LayerPtr child = solid(QRectF(0, 0, 8, 8), QColor(0, 200, 0));
    tinted->addSublayer(child);

    const QImage image = compositor.renderToImage(*root, QSize(32, 16), now);
    EXPECT_EQ(image.pixel(4, 4), c.inked);
    EXPECT_EQ(image.pixel(12, 4), qRgba(20, 30, 60, 255)) << "clear contents leave the backdrop";
    EXPECT_EQ(image.pixel(12, 12), qRgba(200, 0, 0, 255)) << "the background covers what lies under it";
    EXPECT_EQ(image.pixel(4, 12), qRgba(0, 200, 0, 255)) << "sublayers draw normally";
    EXPECT_EQ(image.pixel(24, 4), qRgba(20, 30, 60, 255));
  }
}

}  // namespace

// One-pixel stripes shrunk across a halving: the nearer halving alone turns from aliased stripes
// into flat grey in one step; the trilinear filter mixes both halvings and stays close to grey on
// both sides.
TEST_F(CompositorTest, TrilinearFilterShrinksWithoutAStepAtAHalving) {
  QImage stripes(64, 64, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  auto spread = [&](kit::MinificationFilter filter, int side) {
    kit::LayerPtr root = kit::Layer::create();
    root->setFrame(QRectF(0, 0, 64, 64));
    kit::LayerPtr icon = kit::Layer::create();
    icon->setFrame(QRectF(0, 0, side, side));
    icon->setContents(stripes);
    icon->setMinificationFilter(filter);
    root->addSublayer(icon);
    const QImage drawn = compositor.renderToImage(*root, QSize(64, 64), now);
    int lowest = 255, highest = 0;
    for (int x = 2; x < side - 2; ++x) {
      const int grey = qGreen(drawn.pixel(x, side / 2));
      lowest = std::min(lowest, grey);
      highest = std::max(highest, grey);
    }
    return highest - lowest;
  };
  const int linearAbove = spread(kit::MinificationFilter::Linear, 33);
  const int linearBelow = spread(kit::MinificationFilter::Linear, 31);
  const int trilinearAbove = spread(kit::MinificationFilter::Trilinear, 33);
  const int trilinearBelow = spread(kit::MinificationFilter::Trilinear, 31);
  EXPECT_GT(linearAbove - linearBelow, 60) << linearAbove << " " << linearBelow;
  EXPECT_LT(std::abs(trilinearAbove - trilinearBelow), 20) << trilinearAbove << " " << trilinearBelow;
  EXPECT_LT(trilinearAbove, linearAbove / 2);
  // Drawn at its own size it stays sharp whatever the filter.
  EXPECT_EQ(spread(kit::MinificationFilter::Trilinear, 64), 255);
}

// A window's wallpaper covers everything drawn before it: nothing beneath it is drawn, the target
// is not cleared, and the wallpaper's pixels are copied. What comes after it (sublayers, and the
// border of a layer on the way to it) still shows; anything that lets what is beneath show
// (a single see-through pixel, opacity, letterboxing, a rounded clip, a gap) keeps it drawn.
class CompositorFloorTest : public CompositorTest {
 public:
  static QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    }
    return image;
  }

  void build(const QImage& contents) {
    root = Layer::create();
    root->setFrame(QRectF(0, 0, 64, 48));
    root->addSublayer(solid(QRectF(0, 0, 64, 48), Qt::red));
    frame = solid(QRectF(0, 0, 64, 48), Qt::green);
    frame->setMasksToBounds(true);
    frame->setBorderWidth(2);
    frame->setBorderColor(Qt::blue);
    root->addSublayer(frame);
    frame->addSublayer(solid(QRectF(10, 10, 10, 10), Qt::yellow));
    wallpaper = Layer::create();
    wallpaper->setFrame(QRectF(0, 0, 64, 48));
    wallpaper->setContents(contents);
    wallpaper->setContentsGravity(kit::ContentsGravity::ResizeAspectFill);
    frame->addSublayer(wallpaper);
    frame->addSublayer(solid(QRectF(20, 20, 8, 8), QColor(255, 255, 255, 128)));
  }

  // Drawn over magenta, with transparent as the clear colour.
  QImage draw(std::optional<QRect> clip = std::nullopt) {
    QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    QPainter painter(&target);
    if (clip) painter.setClipRect(*clip);
    compositor.render(painter, *root, now, Qt::transparent);
    return target;
  }

  LayerPtr root, frame, wallpaper;
};

TEST_F(CompositorFloorTest, NothingBeneathAnOpaqueCoveringLayerIsDrawnAndWhatComesAfterItShows) {
  const QImage contents = picture(64, 48);
  build(contents);
  const QImage image = draw();
  EXPECT_EQ(compositor.stats().layersBeneathFloor, 2);  // the red layer and the yellow one
  EXPECT_EQ(image.pixel(5, 5), contents.pixel(5, 5));
  EXPECT_EQ(image.pixel(15, 15), contents.pixel(15, 15)) << "the yellow layer lies beneath";
  EXPECT_EQ(QColor::fromRgba(image.pixel(0, 0)), QColor(Qt::blue)) << "the border is drawn after the sublayers";
  const QRgb tile = image.pixel(24, 24), under = contents.pixel(24, 24);
  EXPECT_NEAR(qRed(tile), (qRed(under) + 255) / 2, 2) << "the half-white tile above is blended";
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_NE(QColor::fromRgba(image.pixel(x, y)), QColor(Qt::magenta)) << x << "," << y;
  }

  // A zoom that scales the content and scales the wallpaper back leaves it a hair off its size:
  // still the floor, still copied pixel for pixel.
  root->setSublayerTransform(QTransform::fromScale(1.07, 1.07));
  frame->setTransform(QTransform::fromScale(1 / 1.07, 1 / 1.07));
  const QImage zoomed = draw();
  EXPECT_EQ(compositor.stats().layersBeneathFloor, 4);
  EXPECT_EQ(zoomed.pixel(5, 5), contents.pixel(5, 5));
  EXPECT_EQ(zoomed.pixel(40, 30), contents.pixel(40, 30));

  // A frame of part of the window needs the floor over that part only.
  root->setSublayerTransform(QTransform());
  frame->setTransform(QTransform());
  wallpaper->setFrame(QRectF(0, 0, 64, 24));
  const QImage part = draw(QRect(0, 0, 64, 20));
  EXPECT_EQ(compositor.stats().layersBeneathFloor, 6);
  EXPECT_EQ(QColor::fromRgba(part.pixel(5, 30)), QColor(Qt::magenta)) << "outside the clip";
}

TEST_F(CompositorFloorTest, WhatLetsTheLayersBeneathShowKeepsThemDrawn) {
  struct Case {
    const char* label;
    std::function<void(CompositorFloorTest&)> change;
    QPoint where;  // a pixel where the frame's green shows through
  };
  const Case cases[] = {
      {"one see-through pixel",
       [](CompositorFloorTest& t) {
         QImage c = picture(64, 48);
         c.setPixel(30, 30, qRgba(0, 0, 0, 0));
         t.wallpaper->setContents(c);
       },
       QPoint(30, 30)},
      {"drawn at less than full opacity", [](CompositorFloorTest& t) { t.wallpaper->setOpacity(0.2f); }, QPoint(40, 40)},
      {"letterboxed", [](CompositorFloorTest& t) {
         t.wallpaper->setContents(picture(64, 24));
         t.wallpaper->setContentsGravity(kit::ContentsGravity::ResizeAspect);
       },
       QPoint(30, 4)},
      {"a gap at the bottom", [](CompositorFloorTest& t) { t.wallpaper->setFrame(QRectF(0, 0, 64, 40)); },
       QPoint(30, 43)},
      {"turned", [](CompositorFloorTest& t) {
         QTransform turn;
         turn.rotate(3);
         t.wallpaper->setTransform(turn);
       },
       QPoint(3, 44)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    compositor = kit::Compositor();
    build(picture(64, 48));
    c.change(*this);
    const QImage image = draw();
    EXPECT_EQ(compositor.stats().layersBeneathFloor, 0);
    const QColor seen = QColor::fromRgba(image.pixel(c.where));
    EXPECT_GT(seen.green(), seen.red()) << qPrintable(seen.name(QColor::HexArgb));
  }

  // A rounded clip on the way shows the red layer at its corners.
  build(picture(64, 48));
  frame->setCornerRadius(10);
  const QImage rounded = draw();
  EXPECT_EQ(QColor::fromRgba(rounded.pixel(0, 0)), QColor(Qt::red));
}

// A wallpaper fading in with its backing over the clear colour: beneath it is one colour, so the
// target is filled with that once and the fills beneath are not drawn one over the other. The
// picture is the one drawing every layer gives, within rounding.
TEST_F(CompositorFloorTest, AFadingFloorOverSquareFillsIsDrawnOverTheirColourAlone) {
  struct Case {
    const char* label;
    std::function<void(CompositorFloorTest&)> change;
    bool fadedFloor;
  };
  const Case cases[] = {
      {"the frame and the wallpaper fading", [](CompositorFloorTest& t) {
         t.frame->setOpacity(0.6f);
         t.wallpaper->setOpacity(0.5f);
       },
       true},
      {"the wallpaper's own backing beneath it", [](CompositorFloorTest& t) {
         t.wallpaper->setBackgroundColor(QColor(0, 0, 80));
         t.wallpaper->setOpacity(0.3f);
       },
       true},
      {"a translucent fill over the clear colour", [](CompositorFloorTest& t) {
         t.frame->setBackgroundColor(QColor(0, 255, 0, 100));
         t.wallpaper->setOpacity(0.7f);
       },
       true},
      {"a rounded backing", [](CompositorFloorTest& t) {
         t.frame->setCornerRadius(6);
         t.frame->setMasksToBounds(false);
         t.wallpaper->setOpacity(0.5f);
       },
       false},
      {"a backing whose opacity is animated", [](CompositorFloorTest& t) {
         kit::BasicAnimation fade(QStringLiteral("opacity"));
         fade.from = kit::AnimationValue(0.2);
         fade.to = kit::AnimationValue(1.0);
         fade.duration = 10;
         t.root->sublayers().front()->addAnimation(fade, QStringLiteral("fade"));
         t.wallpaper->setOpacity(0.5f);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    build(picture(64, 48));
    // The yellow square over the frame's fill would leave two colours beneath the wallpaper.
    frame->sublayers().front()->setHidden(true);
    c.change(*this);
    compositor = kit::Compositor();
    QImage floored(64, 48, QImage::Format_ARGB32_Premultiplied);
    floored.fill(Qt::magenta);
    {
      QPainter painter(&floored);
      compositor.render(painter, *root, now, QColor(20, 20, 20));
    }
    EXPECT_EQ(compositor.stats().layersBeneathFloor > 0, c.fadedFloor);
    // Every layer drawn over the clear colour, which no floor search starts from.
    QImage drawn(64, 48, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(QColor(20, 20, 20));
    {
      QPainter painter(&drawn);
      kit::Compositor().render(painter, *root, now);
    }
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const QRgb a = floored.pixel(x, y), b = drawn.pixel(x, y);
        ASSERT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                            std::abs(qAlpha(a) - qAlpha(b))}),
                  2)
            << x << "," << y << ": " << qPrintable(QColor::fromRgba(a).name(QColor::HexArgb)) << " against "
            << qPrintable(QColor::fromRgba(b).name(QColor::HexArgb));
      }
    }
  }
}
