/*
 * Keeps a stack of open transactions, one level per begin, and answers each question about
 * settings by searching from the innermost level outwards. Setters write only to the top level,
 * and commit drops that level with all it holds. Completion blocks sit in shared groups: the level
 * holds one reference, an animation holds another through retainCompletionGroups, and the release
 * of the last reference posts the block to the main queue.
 */
#include "kit/transaction.h"

#include "kit/backend.h"

#include <QDebug>
#include <vector>

namespace kit {
namespace {

// Shared by the transaction that set the block and by every animation added while it was open;
// when the last of them lets go, the block is due.
struct CompletionGroup {
  std::function<void()> block;
  // Posts the block instead of calling it, so it never runs inside the commit or the animation
  // removal that let go last.
  ~CompletionGroup() {
    if (block && hasBackend()) mainQueue().async(std::move(block));
  }
};

struct Level {
  std::optional<bool> disableActions;
  std::optional<double> duration;
  std::optional<TimingFunction> timingFunction;
  // The outer optional says whether this level sets a spring at all. An inner empty value means
  // "no spring here" and hides a spring set further out.
  std::optional<std::optional<SpringParameters>> spring;
  std::shared_ptr<CompletionGroup> completion;
};

std::vector<Level>& stack() {
  static std::vector<Level> levels;
  return levels;
}

template <typename T>
std::optional<T> lookup(std::optional<T> Level::*field) {
  auto& levels = stack();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if ((*it).*field) return (*it).*field;
  }
  return std::nullopt;
}

// The pointer goes into the vector, so it holds only until the next begin or commit. With no open
// transaction it is null and the setters do nothing.
Level* top() { return stack().empty() ? nullptr : &stack().back(); }

}  // namespace

void Transaction::begin() { stack().emplace_back(); }

void Transaction::commit() {
  if (stack().empty()) {
    qWarning() << "kit::Transaction::commit without begin";
    return;
  }
  stack().pop_back();
}

bool Transaction::disableActions() { return lookup(&Level::disableActions).value_or(false); }

void Transaction::setDisableActions(bool disable) {
  if (Level* level = top()) level->disableActions = disable;
}

double Transaction::animationDuration() { return lookup(&Level::duration).value_or(0.0); }

void Transaction::setAnimationDuration(double seconds) {
  if (Level* level = top()) level->duration = seconds;
}

TimingFunction Transaction::animationTimingFunction() {
  return lookup(&Level::timingFunction).value_or(TimingFunction::defaultCurve());
}

void Transaction::setAnimationTimingFunction(const TimingFunction& function) {
  if (Level* level = top()) level->timingFunction = function;
}

std::optional<SpringParameters> Transaction::animationSpring() {
  return lookup(&Level::spring).value_or(std::nullopt);
}

void Transaction::setAnimationSpring(std::optional<SpringParameters> spring) {
  if (Level* level = top()) level->spring = spring;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
  Level* level = top();
  if (!level) {
    // Nothing can be added to a transaction that is not open: the block is due at once.
    if (block && hasBackend()) mainQueue().async(std::move(block));
    return;
  }
  if (level->completion) {
    // Replaces the block within the same group, so handles already given out now lead to the new
    // block; the old one is dropped without running.
    level->completion->block = std::move(block);
  } else {
    level->completion = std::make_shared<CompletionGroup>();
    level->completion->block = std::move(block);
  }
}

// With 0.25 seconds set outside and nothing inside, a nested transaction animates too. If it sets
// 0, only a spring still makes it animate.
bool Transaction::implicitAnimationsActive() {
  if (stack().empty() || disableActions()) return false;
  return animationDuration() > 0 || animationSpring().has_value();
}

std::shared_ptr<void> Transaction::retainCompletionGroups() {
  std::vector<std::shared_ptr<CompletionGroup>> groups;
  // Innermost first, so that when one animation holds several, the inner block comes first.
  for (auto it = stack().rbegin(); it != stack().rend(); ++it) {
    if (it->completion) groups.push_back(it->completion);
  }
  if (groups.empty()) return nullptr;
  if (groups.size() == 1) return groups.front();
  return std::make_shared<std::vector<std::shared_ptr<CompletionGroup>>>(std::move(groups));
}

void Transaction::withoutActions(const std::function<void()>& work) {
  Scope scope;
  setDisableActions(true);
  work();
}

}  // namespace kit
