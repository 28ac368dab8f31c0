// Page dots: colour rules, the layer dots' configuration and highlight animations, the wrapper's
// geometry and slide target, and the fade host.

#include "paging_fixture.h"

#include "grid/page_dots.h"

namespace {

QColor alpha(Qt::GlobalColor c, double a) {
  QColor color(c);
  color.setAlphaF(static_cast<float>(a));
  return color;
}

TEST(PageDotFillsTest, FollowTheModeStyleAppearanceAndDarkerOption) {
  // A colour used nowhere else, so finding it in a result proves that it came through from the
  // input. In the third case it is given and yet not used.
  const QColor chrome(1, 2, 3);
  struct Case {
    PageDotColorInputs in;
    PageDotFills expected;
  };
  const Case cases[] = {
      {{true, true, true, false, chrome}, {alpha(Qt::white, 0.25), alpha(Qt::white, 0.9)}},
      {{true, true, false, true, chrome}, {alpha(Qt::black, 0.12), chrome}},
      {{true, false, false, true, chrome}, {alpha(Qt::black, 0.5), Qt::white}},
      {{false, true, true, false, chrome}, {alpha(Qt::white, 0.2), Qt::white}},
  };
  for (const Case& c : cases) EXPECT_EQ(pageDotFills(c.in), c.expected);
}

class PageDotsTest : public PagingFixture {
 protected:
  // Reads the presentation opacities, so a test sees a highlight partway through its animation
  // rather than the value it is heading for.
  std::vector<double> highlights(const LaunchpadDotsView& v) {
    std::vector<double> out;
    for (const auto& dot : v.dots()) out.push_back(dot.highlight->presentation().opacity);
    return out;
  }
  std::shared_ptr<LaunchpadDotsView> dots = std::make_shared<LaunchpadDotsView>();
};

TEST_F(PageDotsTest, FewerDotsClampTheCurrentIndex) {
  dots->configure(5, Qt::gray, Qt::white);
  dots->setCurrentIndex(4);
  dots->configure(3, Qt::gray, Qt::white);
  EXPECT_EQ(highlights(*dots), (std::vector<double>{0, 0, 1}));
  // Dots are 8 points wide with 12 between them, so the third begins at 2 × 20 = 40.
  EXPECT_EQ(dots->dots()[2].base->frame(), QRectF(40, 0, 8, 8));
  EXPECT_EQ(dots->dots()[0].base->backgroundColor(), QColor(Qt::gray));
  // The point lies on the first dot, yet nothing is hit: the layer dots take no clicks themselves.
  EXPECT_EQ(dots->hitTest(QPointF(1, 1)), nullptr);
}

TEST_F(PageDotsTest, HighlightAnimationsStartAtTheGivenTimeOrAtOnceAndSnapOnRequest) {
  dots->configure(3, Qt::gray, Qt::white);
  const double begin = clock.mediaTime() + 0.1;
  dots->animateHighlight(1, begin, false);
  const QString key = LaunchpadDotsView::kHighlightKey;
  EXPECT_FALSE(dots->dots()[2].highlight->animation(key)) << "already at its target";
  EXPECT_EQ(highlights(*dots), (std::vector<double>{1, 0, 0})) << "start values until it begins";
  // The start was set 0.1 s ahead, so this is 0.25 s into the animation, where the new highlight
  // is past half but not done.
  advance(0.35);
  EXPECT_GT(highlights(*dots)[1], 0.5);
  EXPECT_LT(highlights(*dots)[1], 1);
  dots->setCurrentIndex(1);
  EXPECT_EQ(highlights(*dots), (std::vector<double>{0, 1, 0})) << "same index while animating snaps";
  EXPECT_FALSE(dots->dots()[1].highlight->animation(key));

  dots->animateHighlight(2, 0, true);
  advance(0.25);
  EXPECT_GT(highlights(*dots)[2], 0.5);
}

TEST_F(PageDotsTest, ThePagerAnimatesRegisteredDotsAndResynchronisesThemWhenItLands) {
  attach(3, 0);
  LaunchpadDotsLayer{pager.get(), 3, 0, Qt::gray, Qt::white}.update(dots);
  ASSERT_EQ(pager->dotsViews().size(), 1u);
  // A second update with the same dots must not register them again, or the pager would hold them
  // twice.
  LaunchpadDotsLayer{pager.get(), 3, 0, Qt::gray, Qt::white}.update(dots);
  EXPECT_EQ(pager->dotsViews().size(), 1u);
  pager->requestSlide(1, +1);
  EXPECT_EQ(dots->currentIndex(), 1);
  advance(0.6);
  EXPECT_EQ(highlights(*dots), (std::vector<double>{0, 1, 0}));
}

TEST_F(PageDotsTest, TheWrapperIsSizedByItsCountAndShowsTheSlideTargetDuringADrag) {
  attach(4, 0);
  auto wrapper = std::make_shared<LaunchpadPageIndicatorDots>(*pager);
  wrapper->setFrame(QRectF(0, 0, 200, 20));
  wrapper->setCount(0);
  wrapper->update();
  EXPECT_EQ(wrapper->stackFrame().width(), 0);
  EXPECT_TRUE(wrapper->tapAreas().empty());
  wrapper->setCount(1);
  EXPECT_EQ(wrapper->stackFrame().width(), 8);
  wrapper->setCount(4);
  // A row of n dots takes 8n + 12(n − 1) points: one takes 8 and four take 32 + 36 = 68, while
  // none takes 0 rather than a negative width.
  EXPECT_EQ(wrapper->stackFrame().width(), 68);
  EXPECT_EQ(wrapper->tapAreas().size(), 4u);

  iconDrag = true;
  pager->requestSlide(2, +1);
  // The target reaches the wrapper in a later turn, so the index still reads 0 right after the
  // request.
  EXPECT_EQ(wrapper->shownIndex(), 0);
  clock.runUntilIdle();
  EXPECT_EQ(wrapper->shownIndex(), 2);
  EXPECT_EQ(wrapper->layerDots()->currentIndex(), 2);

  wrapper->setEnabled(false);
  EXPECT_FALSE(wrapper->layerDots());
  ASSERT_TRUE(wrapper->plainDots());
  EXPECT_EQ(wrapper->plainDots()->count(), 4);
}

TEST_F(PageDotsTest, ClickingAPlainDotSelectsItsPage) {
  showLauncherWindow();
  auto plain = std::make_shared<PageIndicatorDots>();
  std::vector<int> selected;
  plain->onSelect = [&](int i) { selected.push_back(i); };
  plain->setCount(3);
  plain->setFrame(QRectF(100, 100, 48, 8));
  window->contentView()->addSubview(plain);
  window->displayIfNeeded();
  // The second dot starts 20 points in from the left edge at 100 and its centre is 4 further, at
  // 124.
  const QPointF second(100 + 20 + 4, 104);
  window->sendEvent(kit::Event::mouse(kit::EventType::leftMouseDown, second));
  window->sendEvent(kit::Event::mouse(kit::EventType::leftMouseUp, second));
  EXPECT_EQ(selected, std::vector<int>{1});
}

TEST_F(PageDotsTest, TheFadeHostFadesInOnlyFromHidden) {
  auto fade = std::make_shared<PageDotsFadeView>(std::make_shared<kit::View>());
  fade->fadeIn();
  EXPECT_FALSE(fade->layer()->animation(PageDotsFadeView::kFadeKey));
  fade->setHidden(true);
  EXPECT_EQ(fade->layer()->opacity(), 0);
  fade->fadeIn();
  EXPECT_EQ(fade->layer()->opacity(), 1);
  advance(0.1);
  EXPECT_GT(fade->layer()->presentation().opacity, 0);
  EXPECT_LT(fade->layer()->presentation().opacity, 1);
  advance(0.11);
  EXPECT_EQ(fade->layer()->presentation().opacity, 1);
}

}  // namespace
