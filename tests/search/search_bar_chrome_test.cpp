// The search bar's moving chrome on the virtual clock: the drawn box's glyph and word glide
// between the centre and the leading edge while the chrome holds the first typed text back, and
// the capsule's clear button grows in and shrinks away.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/launchpad_search_overlay_view.h"
#include "search/search_bar_view.h"

#include <gtest/gtest.h>

namespace {

// Puts a search bar in a real window on a virtual clock, with the test standing in for the bar's
// owner. Typed keys reach the field, the shared chrome model holds the text back, and setText
// finally stores it and applies a new config to the bar. Tests call show() first, then advance the
// clock in small steps and compare in-flight layer values with the timeline. The two overlay view
// tests need no window and check layout and the loupe image directly.
class SearchBarChromeTest : public ::testing::Test {
 protected:
  SearchBarChromeTest() {
    window = kit::Window::create(QRectF(0, 0, 600, 200), kit::WindowStyle::titled);
    window->orderFront();
    window->makeKeyWindow();
  }
  ~SearchBarChromeTest() override { window->close(); }

  SearchBarView::Config config() {
    SearchBarView::Config c;
    // Copied when the config is built, unlike text and editing, which the closures read from the
    // fixture at each call.
    c.boxStyle = box;
    c.text = [this] { return text; };
    c.setText = [this](const QString& t) {
      text = t;
      bar->apply(config());  // the owner renders again, as the grid does
    };
    c.setEditing = [this](bool e) { editing = e; };
    c.isEditing = [this] { return editing; };
    c.clear = [this] {
      chrome->clearFieldText();
      editing = false;
      text.clear();
      bar->apply(config());
    };
    c.chrome = chrome;
    return c;
  }

  // Settles the bar before a test starts: pending work runs until idle, so later times count from
  // the first keystroke and not from setup.
  void show() {
    window->contentView()->addSubview(bar);
    bar->setFrame(QRectF(QPointF(50, 50), SearchBarView::barSize(box)));
    bar->apply(config());
    backend.virtualClock().runUntilIdle();
    window->displayIfNeeded();
  }

  // Sends one keyDown per character straight to the field. The clock doesn't move in between, so
  // several characters arrive at the same virtual instant.
  void type(const QString& characters) {
    for (QChar c : characters) {
      bar->searchField()->field().keyDown(kit::Event::key(kit::EventType::keyDown, 0, 0, QString(c)));
    }
  }

  double now() const { return kit::clock().mediaTime(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  // Reads the presentation value, which is where the glyph is drawn during a glide; the layer's
  // plain position would not show the movement.
  QPointF loupeAt() const { return bar->overlay()->loupeLayer()->presentation().position; }

  // Declared first so that it is constructed before the bar and chrome and destroyed after them
  // and the window.
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<SearchBarView> bar = std::make_shared<SearchBarView>();
  std::shared_ptr<LaunchpadSearchChromeModel> chrome = std::make_shared<LaunchpadSearchChromeModel>();
  // True gives the drawn box, false the capsule. show() takes both size and style from it, so a
  // test must change it before calling show().
  bool box = true;
  QString text;
  bool editing = false;
};

// Centred, the group counts as 17 + 40 = 57 wide and starts at (234 - 57) / 2 = 88.5. The 12-point
// loupe is therefore centred at 94.5. The word is centred at 128.5, so its left edge is at 108.5,
// 20 points after the group's start, not 17. In the leading state the word's left edge is at 20.
TEST(LaunchpadSearchOverlayViewTest, TheGroupIsCentredAsIfSeventeenPointsPlusTheWordWide) {
  auto view = std::make_shared<LaunchpadSearchOverlayView>();
  view->setFrame(QRectF(0, 0, 234, 20));
  view->setContent(renderLoupeImage(Qt::white, 2), QImage(80, 40, QImage::Format_ARGB32_Premultiplied), QSizeF(40, 20), 2);
  struct Case {
    bool leading;
    QPointF loupe;
    QPointF word;
  };
  for (const Case& c : {Case{false, {94.5, 10.5}, {128.5, 11.5}}, Case{true, {4.75, 10.5}, {40, 11.5}}}) {
    const auto [loupe, word] = view->layerPositions(c.leading);
    EXPECT_EQ(loupe, c.loupe) << c.leading;
    EXPECT_EQ(word, c.word) << c.leading;
  }
  EXPECT_EQ(view->loupeLayer()->bounds(), QRectF(0, 0, 12, 12));
  EXPECT_EQ(view->loupeLayer()->position(), QPointF(94.5, 10.5)) << "placed as content arrives";
  // The point lies inside the view's frame, so a null result means the overlay lets clicks through
  // to what is beneath it.
  EXPECT_EQ(view->hitTest(QPointF(100, 10)), nullptr);
}

// The loupe is 12 points square, so scale 2 gives 24 pixels and scale 1.5 gives 18. The sampled
// pixels are in scaled coordinates.
TEST(LaunchpadSearchOverlayViewTest, TheLoupeIsARingWithAHandleAtTheScale) {
  const QImage loupe = renderLoupeImage(Qt::white, 2);
  EXPECT_EQ(loupe.size(), QSize(24, 24));
  EXPECT_GT(qAlpha(loupe.pixel(9, 1)), 100) << "the ring's top";
  EXPECT_EQ(qAlpha(loupe.pixel(9, 9)), 0) << "the ring's inside";
  EXPECT_GT(qAlpha(loupe.pixel(19, 19)), 100) << "the handle";
  EXPECT_EQ(qAlpha(loupe.pixel(23, 0)), 0);
  EXPECT_EQ(renderLoupeImage(Qt::white, 1.5).width(), 18);
}

TEST_F(SearchBarChromeTest, TheFirstKeystrokeGlidesTheGlyphAsideBeforeTheTextIsSearched) {
  show();
  LaunchpadSearchOverlayView* overlay = bar->overlay();
  ASSERT_TRUE(overlay);
  ASSERT_EQ(chrome->overlay.lock().get(), static_cast<SearchChromeOverlay*>(overlay)) << "the bar hands its overlay to the chrome";
  const QPointF centred = overlay->layerPositions(false).first;
  const QPointF leading = overlay->layerPositions(true).first;
  EXPECT_EQ(loupeAt(), centred);
  EXPECT_FALSE(overlay->isPlaceholderHidden());

  type(QStringLiteral("s"));
  EXPECT_EQ(bar->searchField()->field().alpha(), 0) << "the field hides while the glyph moves";
  advance(0.02);
  EXPECT_EQ(loupeAt(), centred) << "the glide starts 0.025 s later";
  EXPECT_FALSE(overlay->isPlaceholderHidden());
  // The glide starts at 0.025 s and lasts 0.25 s, so 0.15 s is its midpoint. The text follows at
  // 0.2 s, which the checks at 0.15 s and 0.21 s bracket, and the glide has ended by 0.31 s.
  advance(0.005 + 0.125);  // 0.15 s
  EXPECT_NEAR(loupeAt().x(), (centred.x() + leading.x()) / 2, 0.01) << "half way through the eased glide";
  EXPECT_EQ(text, QString());
  EXPECT_EQ(bar->searchField()->field().alpha(), 1);
  EXPECT_TRUE(overlay->isPlaceholderHidden()) << "the typed text replaces the drawn word";
  EXPECT_EQ(text, QString());
  advance(0.06);  // 0.21 s
  EXPECT_EQ(text, QStringLiteral("s"));
  advance(0.1);
  EXPECT_EQ(loupeAt(), leading);

  // Deleting the last character shows the word at once and glides back.
  bar->searchField()->field().keyDown(kit::Event::key(kit::EventType::keyDown, 51));
  EXPECT_EQ(text, QString()) << "the empty text is written at once";
  EXPECT_FALSE(overlay->isPlaceholderHidden());
  EXPECT_FALSE(overlay->isLeading());
  // The way back has no 0.025 s delay, so its midpoint comes 0.125 s after the key.
  advance(0.125);
  EXPECT_NEAR(loupeAt().x(), (centred.x() + leading.x()) / 2, 0.01);
  advance(0.2);
  EXPECT_EQ(loupeAt(), centred);
}

TEST_F(SearchBarChromeTest, EditingAnEmptyBoxAlreadyMovesTheGlyphAside) {
  show();
  bar->searchField()->handleClick();
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(editing);
  EXPECT_TRUE(bar->overlay()->isLeading());
  EXPECT_FALSE(bar->overlay()->isPlaceholderHidden()) << "the word stays while there is no text";

  // Already leading: the first keystroke keeps the field visible and searches 0.2 s later.
  type(QStringLiteral("m"));
  EXPECT_EQ(bar->searchField()->field().alpha(), 1);
  EXPECT_TRUE(bar->overlay()->isPlaceholderHidden());
  advance(0.19);
  EXPECT_EQ(text, QString());
  advance(0.02);
  EXPECT_EQ(text, QStringLiteral("m"));
}

TEST_F(SearchBarChromeTest, TheCapsuleClearButtonGrowsInAndShrinksAway) {
  box = false;
  show();
  EXPECT_FALSE(bar->overlay()) << "the capsule draws its glyph itself";
  EXPECT_FALSE(bar->clearButton());

  type(QStringLiteral("a"));
  kit::View* button = bar->clearButton();
  ASSERT_TRUE(button) << "present from the first keystroke, while the text is still held back";
  const double start = now();
  // Samples the animation at a chosen time without advancing the clock, so one test can look ahead
  // to several moments of the 0.2 s growth.
  const auto opacity = [button](double t) { return button->layer()->presentation(t).opacity; };
  const auto scale = [button](double t) { return button->layer()->presentation(t).transform.m11(); };
  EXPECT_LT(opacity(start), 0.01);
  EXPECT_LT(scale(start), 0.01);
  EXPECT_NEAR(opacity(start + 0.1), 0.5, 0.01);
  EXPECT_NEAR(scale(start + 0.1), 0.5, 0.01);
  EXPECT_DOUBLE_EQ(opacity(start + 0.2), 1);

  advance(0.3);
  // Compares addresses only. Once the bar has dropped the button the raw pointer may dangle, so
  // after the last advance it must not be dereferenced.
  const auto held = [this, button] {
    for (const kit::ViewPtr& child : bar->subviews()) {
      if (child.get() == button) return true;
    }
    return false;
  };
  // A temporary config is enough because its closures act on the fixture. clearButton() is empty
  // at once, while the old view stays a subview until its 0.2 s shrink is over.
  config().clear();
  EXPECT_FALSE(bar->clearButton());
  EXPECT_TRUE(held()) << "it stays while it shrinks";
  EXPECT_NEAR(opacity(now() + 0.1), 0.5, 0.01);
  advance(0.25);
  EXPECT_FALSE(held());
}

}  // namespace
