// A view that draws itself is displayed when it enters a window and when its size changes, without
// being asked; a view that draws nothing never gets a contents image from the kit.

#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kit::View;

// Fills its bounds; a control that never asks for display itself.
class Filled : public View {
 public:
  using View::View;
  void draw(QPainter& p) override { p.fillRect(bounds(), Qt::red); }
};

// Draws through the class it derives from.
class FilledLabel : public Filled {
 public:
  using Filled::Filled;
};

// A container: holds views and draws nothing.
class Stack : public View {
 public:
  using View::View;
  void layout() override {}
};

class ViewDisplayTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 400, 300));

  // The contents image's pixel size, and whether its top left pixel holds the fill.
  static QSize contentsSize(const View& view) { return view.layer()->contents().size(); }
  static bool filled(const View& view) {
    const QImage& image = view.layer()->contents();
    return !image.isNull() && image.pixelColor(0, 0) == QColor(Qt::red);
  }
};

TEST_F(ViewDisplayTest, ASelfDrawnViewDrawsWhenItEntersAWindowAndWhenItsSizeChanges) {
  for (const bool derived : {false, true}) {
    SCOPED_TRACE(derived ? "drawing inherited from its base" : "drawing of its own");
    std::shared_ptr<View> view = derived ? std::shared_ptr<View>(std::make_shared<FilledLabel>(QRectF(10, 10, 40, 20)))
                                         : std::make_shared<Filled>(QRectF(10, 10, 40, 20));
    // Inside a container that is already in the window, so only the view itself enters it.
    auto stack = std::make_shared<Stack>(QRectF(0, 0, 200, 100));
    window->contentView()->addSubview(stack);
    window->displayIfNeeded();
    stack->addSubview(view);
    window->displayIfNeeded();
    EXPECT_TRUE(view->drawsItself());
    EXPECT_TRUE(filled(*view)) << "drawn on entering the window, though nobody asked";
    EXPECT_EQ(contentsSize(*view), QSize(80, 40));  // the simulated screen's backing scale is 2

    const qint64 drawn = view->layer()->contents().cacheKey();
    view->setFrame(QRectF(30, 40, 40, 20));
    window->displayIfNeeded();
    EXPECT_EQ(view->layer()->contents().cacheKey(), drawn) << "a move alone keeps the drawing";

    view->setFrame(QRectF(30, 40, 60, 25));
    window->displayIfNeeded();
    EXPECT_EQ(contentsSize(*view), QSize(120, 50)) << "drawn again at the new size";

    // Leaving the window and coming back (at another size meanwhile) draws again.
    view->removeFromSuperview();
    view->setFrame(QRectF(0, 0, 10, 10));
    view->layer()->setContents(QImage());
    window->contentView()->addSubview(view);
    window->displayIfNeeded();
    EXPECT_EQ(contentsSize(*view), QSize(20, 20));
    EXPECT_TRUE(filled(*view));
    view->removeFromSuperview();
    stack->removeFromSuperview();
  }
}

// Containers are most of a window's views: whatever happens to them, the kit gives them no image,
// and contents set by their owner stay.
TEST_F(ViewDisplayTest, AViewThatDrawsNothingGetsNoImage) {
  QImage own(4, 4, QImage::Format_ARGB32_Premultiplied);
  own.fill(Qt::green);
  struct Case {
    const char* name;
    std::function<void(View&)> act;
  };
  const Case cases[] = {
      {"enters a window", [](View&) {}},
      {"is resized", [](View& v) { v.setFrame(QRectF(0, 0, 90, 70)); }},
      {"is asked to display", [](View& v) { v.setNeedsDisplay(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool plain : {true, false}) {
      std::shared_ptr<View> view = plain ? std::make_shared<View>(QRectF(0, 0, 50, 50))
                                         : std::shared_ptr<View>(std::make_shared<Stack>(QRectF(0, 0, 50, 50)));
      auto image = std::make_shared<View>(QRectF(0, 0, 50, 50));
      image->layer()->setContents(own);
      view->addSubview(image);
      window->contentView()->addSubview(view);
      c.act(*view);
      c.act(*image);
      window->displayIfNeeded();
      EXPECT_FALSE(view->drawsItself());
      EXPECT_TRUE(view->layer()->contents().isNull());
      EXPECT_EQ(image->layer()->contents().cacheKey(), own.cacheKey());
      view->removeFromSuperview();
    }
  }
}

}  // namespace
