// Transactions: implicit animations of layer changes, disabled actions, nesting, completion.

#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/transaction.h"

#include <gtest/gtest.h>

namespace {

using kit::Layer;
using kit::LayerPtr;
using kit::Transaction;

// Members are built in the order they are declared, so the backend exists before the clock
// reference is bound and before the layers are made. It is also destroyed after them.
class TransactionTest : public ::testing::Test {
 protected:
  TransactionTest() {
    root->addSublayer(layer);
    // Set outside a transaction, so the layer starts at 0 with no animation running.
    layer->setOpacity(0);
  }
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  LayerPtr root = Layer::create("root");
  LayerPtr layer = Layer::create("layer");
  double start = clock.mediaTime();
};

TEST_F(TransactionTest, ChangesAnimateOnlyInATransactionWithADurationAndActions) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool animates;
  };
  LayerPtr loose = Layer::create();  // in no tree
  const Case cases[] = {
      {"outside a transaction", [&] { layer->setOpacity(1); }, false},
      {"no duration", [&] { Transaction::Scope t; layer->setOpacity(1); }, false},
      {"with duration",
       [&] {
         Transaction::Scope t;
         Transaction::setAnimationDuration(0.4);
         layer->setOpacity(1);
       },
       true},
      {"actions disabled",
       [&] {
         Transaction::Scope t;
         Transaction::setAnimationDuration(0.4);
         Transaction::setDisableActions(true);
         layer->setOpacity(1);
       },
       false},
      {"nested inside disabled actions",
       [&] {
         // The inner transaction sets a duration, which would be enough to animate, but it
         // inherits the disabled actions of the outer one.
         Transaction::Scope outer;
         Transaction::setDisableActions(true);
         Transaction::Scope inner;
         Transaction::setAnimationDuration(0.4);
         layer->setOpacity(1);
       },
       false},
      {"layer disables its actions",
       [&] {
         layer->setActionsDisabled(true);
         Transaction::Scope t;
         Transaction::setAnimationDuration(0.4);
         layer->setOpacity(1);
         layer->setActionsDisabled(false);
       },
       false},
      {"withoutActions", [&] { Transaction::withoutActions([&] { layer->setOpacity(1); }); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from opacity 0 with nothing running. Without this, the animation of "with
    // duration" would still be there when the next case expects none.
    layer->removeAllAnimations();
    Transaction::withoutActions([&] { layer->setOpacity(0); });
    c.change();
    // The layer's own value changes at once in each case. The clock has not moved, so an animated
    // change still shows its starting value 0, and any other shows 1.
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_EQ(layer->hasAnimations(), c.animates);
    EXPECT_EQ(layer->presentation().opacity, c.animates ? 0.0 : 1.0);
  }
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(0.4);
    loose->setOpacity(0.5);
  }
  // The transaction has a duration and its actions are enabled; the layer stays without an
  // animation because it is in no tree.
  EXPECT_FALSE(loose->hasAnimations());
}

TEST_F(TransactionTest, ImplicitAnimationsStartFromWhatIsShownWithTheTransactionsCurve) {
  layer->setPosition(QPointF(0, 0));
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(1.0);
    Transaction::setAnimationTimingFunction(kit::TimingFunction::linear());
    layer->setPosition(QPointF(100, 0));
  }
  EXPECT_EQ(layer->animationKeys(), QStringList{"position"});
  // Half of the one second on a linear curve puts the layer halfway, at x 50.
  clock.advance(0.5);
  EXPECT_EQ(layer->presentation().position, QPointF(50, 0));

  // Retargeted halfway: the new animation starts where the old one was, and replaces it.
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(0.5);
    layer->setPosition(QPointF(0, 0));
  }
  EXPECT_EQ(layer->animationKeys(), QStringList{"position"});
  EXPECT_EQ(layer->presentation().position, QPointF(50, 0));
  const double eased = kit::TimingFunction::defaultCurve().value(0.5);
  // The new animation runs from 50 to 0 in 0.5 s, so 0.25 s is half its time. This transaction
  // sets no curve, so the default one applies and leaves 50 * (1 - eased).
  EXPECT_NEAR(layer->presentation(clock.mediaTime() + 0.25).position.x(), 50 * (1 - eased), 1e-9);
  clock.advance(0.5);
  EXPECT_FALSE(layer->hasAnimations());
  EXPECT_EQ(layer->presentation().position, QPointF(0, 0));
}

TEST_F(TransactionTest, SpringTransactionsMakeSpringAnimations) {
  const kit::SpringParameters spring{1, 300, 100, 0};
  {
    Transaction::Scope t;
    // No duration is set: the spring is enough to make the change animate, and its settling time
    // becomes the duration.
    Transaction::setAnimationSpring(spring);
    layer->setOpacity(1);
  }
  const auto* animation = dynamic_cast<const kit::SpringAnimation*>(layer->animation("opacity"));
  ASSERT_NE(animation, nullptr);
  EXPECT_DOUBLE_EQ(animation->duration, spring.settlingDuration());
  // displacement() is the part of the way still to go, so an opacity rising from 0 to 1 has
  // reached 1 minus that. The clock has not moved, so start is also when the animation began.
  EXPECT_NEAR(layer->presentation(start + 0.1).opacity, 1 - spring.displacement(0.1), 1e-9);
}

TEST_F(TransactionTest, CompletionBlockWaitsForEveryAnimationOfTheTransaction) {
  LayerPtr other = Layer::create();
  root->addSublayer(other);
  std::vector<QString> done;
  {
    Transaction::Scope outer;
    Transaction::setCompletionBlock([&] { done.push_back("outer"); });
    Transaction::setAnimationDuration(0.2);
    layer->setOpacity(1);
    {
      Transaction::Scope inner;
      Transaction::setCompletionBlock([&] { done.push_back("inner"); });
      Transaction::setAnimationDuration(0.5);
      other->setOpacity(0.5);
    }
    kit::BasicAnimation explicitOne(QStringLiteral("position.x"));
    explicitOne.to = 10.0;
    explicitOne.duration = 0.3;
    layer->addAnimation(explicitOne, "explicit");
  }
  // At 0.31 s the outer transaction's own animations, of 0.2 s and 0.3 s, are over. Its block
  // still waits, because the nested transaction's 0.5 s animation is running.
  clock.advance(0.31);
  EXPECT_TRUE(done.empty());
  clock.advance(0.2);
  // At 0.51 s the last animation has ended, and the inner block runs before the outer one.
  EXPECT_EQ(done, (std::vector<QString>{"inner", "outer"}));

  // Removing an animation counts as its end; a transaction without animations completes at once.
  {
    Transaction::Scope t;
    Transaction::setCompletionBlock([&] { done.push_back("removed"); });
    Transaction::setAnimationDuration(5);
    layer->setOpacity(0);
  }
  {
    Transaction::Scope t;
    Transaction::setCompletionBlock([&] { done.push_back("empty"); });
    Transaction::setDisableActions(true);
    other->setOpacity(1);
  }
  clock.runUntilIdle();
  // The 5 s animation is still unfinished here, so its block has not run, while the transaction
  // without animations has already reported.
  EXPECT_EQ(done.back(), "empty");
  layer->removeAnimation("opacity");
  clock.runUntilIdle();
  EXPECT_EQ(done.back(), "removed");
}

}  // namespace
