#include "controls_fixture.h"
#include "settingsui/stepper_control.h"

namespace {

class StepperTest : public ControlsFixture {
 protected:
  std::shared_ptr<EmptyIconStepperControl> stepper(bool enabled = true) {
    return place(std::make_shared<EmptyIconStepperControl>(QStringLiteral("plus"), enabled, [this] { ++runs; }),
                 QRectF(10, 10, 30, 30));
  }
  int runs = 0;
};

// A held press runs the action at once, 0.4 s later and then every 0.09 s; the release ends it.
TEST_F(StepperTest, HoldingRepeatsOnTheSchedule) {
  struct Case {
    double held;
    int runs;
  };
  for (const Case c : {Case{0.1, 1}, Case{0.3, 1}, Case{0.45, 2}, Case{0.55, 3}, Case{1.0, 8}}) {
    runs = 0;
    auto s = stepper();
    press(*s, {15, 15});
    EXPECT_TRUE(s->isPressed());
    advance(c.held);
    release(*s, {15, 15});
    advance(2);
    EXPECT_EQ(runs, c.runs) << "held " << c.held << " s";
    EXPECT_FALSE(s->isPressed());
    EXPECT_FALSE(s->isRepeating());
    s->removeFromSuperview();
  }
}

TEST_F(StepperTest, ADisabledStepperIgnoresPressesAndDisablingStopsAHeldOne) {
  auto off = stepper(false);
  press(*off, {15, 15});
  advance(1);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(off->isPressed());
  release(*off, {15, 15});
  off->removeFromSuperview();

  // The action reaches the limit after three runs and disables the control: no fourth run.
  std::shared_ptr<EmptyIconStepperControl> limited;
  limited = place(std::make_shared<EmptyIconStepperControl>(QStringLiteral("minus"), true,
                                                            [&] {
                                                              if (++runs == 3) limited->setEnabled(false);
                                                            }),
                  QRectF(10, 10, 30, 30));
  press(*limited, {15, 15});
  advance(2);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(limited->isPressed());
  EXPECT_FALSE(limited->isRepeating());
}

TEST_F(StepperTest, DraggingDoesNotRestartAndLeavingTheWindowStops) {
  auto s = stepper();
  press(*s, {15, 15});
  advance(0.3);
  drag(*s, {20, 20});
  advance(0.15);  // 0.45 s into the press: the repeat at 0.4 s ran
  EXPECT_EQ(runs, 2);
  s->removeFromSuperview();
  advance(1);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(s->isPressed());
}

}  // namespace
