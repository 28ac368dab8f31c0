#include "controls_fixture.h"
#include "kit/key_codes.h"
#include "settingsui/tick_marked_slider.h"

namespace {

// A slider over 0...12 with 13 tick marks (61 with Option), 218 points wide: its track runs
// 200 points from x = 9, one position every 200 / 12 points.
class SliderTest : public ControlsFixture {
 protected:
  std::shared_ptr<TickMarkedSlider> slider(int ticks = 13) {
    Binding<double> binding{[this] { return bound; },
                            [this](const double& v) {
                              writes.push_back(v);
                              if (!refuses) bound = v;
                            }};
    return place(std::make_shared<TickMarkedSlider>(binding, 0, 12, ticks, 61, [this](bool e) { editing.push_back(e); }),
                 QRectF(20, 20, 218, TickMarkedSlider::height));
  }
  static QPointF pointAt(double position) { return {9 + position * 200 / 12, 11}; }
  void option(bool held) { server().setModifierFlags(held ? kit::ModifierFlag::option : 0); }

  double bound = 0;
  bool refuses = false;
  std::vector<double> writes;
  std::vector<bool> editing;
};

// A click on the track lands on the tick mark nearest to it, the left one when exactly between.
TEST_F(SliderTest, TrackClicksLandOnTheNearestTickMark) {
  struct Case {
    double clickedAt;
    double lands;
  };
  for (const Case c : {Case{5.4, 5}, Case{5.5, 5}, Case{5.51, 6}, Case{11.8, 12}, Case{0.2, 0}}) {
    bound = 3;
    auto s = slider();
    click(*s, pointAt(c.clickedAt));
    EXPECT_DOUBLE_EQ(bound, c.lands) << c.clickedAt;
    EXPECT_DOUBLE_EQ(s->doubleValue(), c.lands) << c.clickedAt;
    s->removeFromSuperview();
  }
  EXPECT_EQ(editing, (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
}

// Grabbed between tick marks, the knob follows freely until it is more than 0.05 from where it
// was pressed, then jumps to the nearest tick mark and moves from tick to tick.
TEST_F(SliderTest, AGrabbedKnobSnapsOnceItHasMoved) {
  bound = 2.5;
  auto s = slider();
  press(*s, pointAt(2.5));
  EXPECT_TRUE(s->isTracking());
  drag(*s, pointAt(2.53));
  EXPECT_NEAR(bound, 2.53, 1e-9);
  EXPECT_FALSE(s->allowsTickMarkValuesOnly());
  drag(*s, pointAt(2.57));
  EXPECT_DOUBLE_EQ(bound, 3);
  EXPECT_TRUE(s->allowsTickMarkValuesOnly());
  drag(*s, pointAt(3.4));
  EXPECT_DOUBLE_EQ(bound, 3);
  drag(*s, pointAt(3.6));
  EXPECT_DOUBLE_EQ(bound, 4);
  release(*s, pointAt(3.6));
  EXPECT_FALSE(s->isTracking());
  EXPECT_FALSE(s->allowsTickMarkValuesOnly());
}

// A knob within 0.02 of a tick mark pins from the press itself.
TEST_F(SliderTest, AKnobOnATickMarkPinsAtOnce) {
  bound = 4.01;
  auto s = slider();
  press(*s, pointAt(4.01));
  EXPECT_TRUE(s->allowsTickMarkValuesOnly());
  EXPECT_DOUBLE_EQ(s->doubleValue(), 4);
  drag(*s, pointAt(4.3));
  EXPECT_DOUBLE_EQ(s->doubleValue(), 4);
  release(*s, pointAt(4.3));
}

// Option gives the finer tick marks once the action has returned and lets the knob move freely;
// releasing Option brings the normal tick marks back and snaps.
TEST_F(SliderTest, OptionDragsFreelyOverFinerTickMarks) {
  bound = 2.5;
  auto s = slider();
  option(true);
  press(*s, pointAt(2.5));
  drag(*s, pointAt(2.8));
  EXPECT_NEAR(bound, 2.8, 1e-9);
  EXPECT_EQ(s->numberOfTickMarks(), 13) << "not before the action has returned";
  advance(0);
  EXPECT_EQ(s->numberOfTickMarks(), 61);
  drag(*s, pointAt(3.13));
  EXPECT_NEAR(bound, 3.13, 1e-9);
  option(false);
  drag(*s, pointAt(3.3));
  EXPECT_EQ(s->numberOfTickMarks(), 13);
  EXPECT_DOUBLE_EQ(s->doubleValue(), 3) << "the knob snaps at once";
  drag(*s, pointAt(3.35));
  EXPECT_DOUBLE_EQ(bound, 3) << "and the next change writes the tick mark";
  release(*s, pointAt(3.35));
}

// At the release the knob shows the bound value, whatever the binding made of the last position.
TEST_F(SliderTest, TheReleaseShowsTheBoundValue) {
  bound = 6;
  refuses = true;
  auto s = slider();
  click(*s, pointAt(9));
  EXPECT_EQ(writes, (std::vector<double>{9}));
  EXPECT_DOUBLE_EQ(s->doubleValue(), 6);
}

TEST_F(SliderTest, FewerThanTwoTickMarksNeitherShowNorSnap) {
  bound = 0;
  auto s = slider(1);
  EXPECT_EQ(s->numberOfTickMarks(), 0);
  click(*s, pointAt(5.4));
  EXPECT_NEAR(bound, 5.4, 1e-9);
}

// A disabled slider ignores presses and never reports editing; a range change during a press
// waits for the release; the bound value within 0.0005 does not move the knob.
TEST_F(SliderTest, DisabledPressesRangeChangesAndTinyValueChanges) {
  bound = 2;
  auto s = slider();
  s->setEnabled(false);
  click(*s, pointAt(8));
  EXPECT_TRUE(editing.empty());
  EXPECT_DOUBLE_EQ(bound, 2);
  s->setEnabled(true);

  press(*s, pointAt(2));
  s->setRange(0, 24);
  EXPECT_DOUBLE_EQ(s->maxValue(), 12);
  release(*s, pointAt(2));
  s->update();
  EXPECT_DOUBLE_EQ(s->maxValue(), 24);

  bound = 2.0004;
  s->update();
  EXPECT_DOUBLE_EQ(s->doubleValue(), 2);
}

}  // namespace
