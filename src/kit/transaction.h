#pragma once
// Transactions group layer changes. Inside a transaction that has an animation duration (or a
// spring) and does not disable actions, a change of an animatable property of a layer that sits
// in a tree animates from the value shown at that moment to the new model value (an implicit
// animation added under the property's name). Outside any transaction, and in transactions
// without a duration, changes show at once: views set their layers freely and animate only the
// changes they make inside an animating transaction. Settings nest: a transaction inherits each setting it does not make
// from the one around it.
//
// A completion block runs on the main queue once every animation added while the transaction
// (or one nested in it) was open has ended or been removed, and the transaction has committed;
// at once (on the next turn) when it added none. Main thread only.

#include "kit/animation.h"

#include <functional>
#include <optional>

namespace kit {

class Transaction {
 public:
  static void begin();
  static void commit();
  // Changes reach the compositor as they are made, so there is nothing to hand over; kept so
  // that code which must show its changes at once says so.
  static void flush() {}

  static bool disableActions();
  static void setDisableActions(bool disable);
  static double animationDuration();  // 0 outside transactions that set one
  static void setAnimationDuration(double seconds);
  static TimingFunction animationTimingFunction();
  static void setAnimationTimingFunction(const TimingFunction& function);
  // Makes implicit animations springs (their duration is the spring's settling duration).
  static std::optional<SpringParameters> animationSpring();
  static void setAnimationSpring(std::optional<SpringParameters> spring);
  static void setCompletionBlock(std::function<void()> block);

  // Whether a change made now animates implicitly (before the layer's own checks).
  static bool implicitAnimationsActive();
  // Called by layers for each animation added while transactions are open: ties the
  // animation's end to their completion blocks. The returned handle is released when the
  // animation ends or is removed.
  static std::shared_ptr<void> retainCompletionGroups();

  // Scope guard: begin on construction, commit on destruction.
  class Scope {
   public:
    Scope() { begin(); }
    ~Scope() { commit(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
  // Runs `work` in a transaction with actions disabled.
  static void withoutActions(const std::function<void()>& work);
};

}  // namespace kit
