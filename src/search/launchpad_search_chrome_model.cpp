/*
 * Runs a hold on typed text as timed steps that share one timer slot. handleTextChange starts the
 * hold, revealText ends its invisible stage, commitDeferredText passes the field's current text to
 * the stored callback, and endDeferral returns everything to rest. Each real change of the two
 * flags calls the observers synchronously, so they can see the model in the middle of a step. The
 * overlay and the field are held weakly, and the steps allow for either being gone.
 */
#include "search/launchpad_search_chrome_model.h"

#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"

LaunchpadSearchChromeModel::~LaunchpadSearchChromeModel() {
  if (scheduled_ && kit::hasBackend()) kit::mainQueue().cancel(scheduled_);
}

int LaunchpadSearchChromeModel::addObserver(std::function<void()> observer) {
  // Tokens start at 1, so an owner can keep 0 for "not observing".
  observers_.emplace_back(nextObserver_, std::move(observer));
  return nextObserver_++;
}

void LaunchpadSearchChromeModel::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void LaunchpadSearchChromeModel::notify() {
  const auto observers = observers_;  // an observer may remove itself
  for (const auto& entry : observers) entry.second();
}

void LaunchpadSearchChromeModel::setRevealed(bool revealed) {
  if (textRevealed_ == revealed) return;
  textRevealed_ = revealed;
  notify();
}

void LaunchpadSearchChromeModel::setDeferred(bool deferred) {
  if (textDeferred_ == deferred) return;
  textDeferred_ = deferred;
  notify();
}

void LaunchpadSearchChromeModel::setFieldAlpha(double alpha) {
  if (auto f = field.lock()) kit::Transaction::withoutActions([&] { f->setAlpha(alpha); });
}

void LaunchpadSearchChromeModel::schedule(double delay, void (LaunchpadSearchChromeModel::*step)()) {
  if (scheduled_) kit::mainQueue().cancel(scheduled_);
  std::weak_ptr<LaunchpadSearchChromeModel> weak = weak_from_this();
  scheduled_ = kit::mainQueue().after(delay, [weak, step] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the step runs, because the step may schedule the next one and must not cancel
    // a timer that has already fired.
    self->scheduled_ = 0;
    ((*self).*step)();
  });
}

bool LaunchpadSearchChromeModel::handleTextChange(bool emptied, const QString& boundText,
                                                  std::function<void(const QString&)> apply) {
  const std::shared_ptr<SearchChromeOverlay> drawn = overlay.lock();
  if (emptied) {
    // Set before endDeferral, whose notifications can make the overlay update at once while the
    // owner still reports the old text.
    awaitsEmptyState = !boundText.isEmpty();
    endDeferral();
    if (drawn && drawn->isPlaceholderHidden()) {
      kit::Transaction::withoutActions([&] { drawn->setPlaceholderHidden(false); });
    }
    if (drawn) drawn->setLeading(false, 0);
    kit::Transaction::flush();
    return false;
  }
  awaitsEmptyState = false;
  if (textDeferred_) {
    // While the field is invisible it keeps collecting characters; once revealed, each keystroke
    // pushes the delivery back.
    if (textRevealed_) schedule(0.2, &LaunchpadSearchChromeModel::commitDeferredText);
    return true;
  }
  // Only the first keystroke's callback is kept. Later characters still arrive, because the commit
  // reads the field itself.
  applyText_ = std::move(apply);
  textAtDeferral = boundText;
  setDeferred(true);
  if (drawn && !drawn->isLeading()) {
    setRevealed(false);
    setFieldAlpha(0);
    drawn->setLeading(true, 0.025);
    kit::Transaction::flush();
    // The glide starts at 0.025 s and the field reappears at 0.15 s. The commit follows at 0.2 s,
    // unless another keystroke after the reveal restarts a 0.2 s wait.
    schedule(0.15, &LaunchpadSearchChromeModel::revealText);
    return true;
  }
  if (drawn && !drawn->isPlaceholderHidden()) {
    kit::Transaction::withoutActions([&] { drawn->setPlaceholderHidden(true); });
  }
  schedule(0.2, &LaunchpadSearchChromeModel::commitDeferredText);
  return true;
}

void LaunchpadSearchChromeModel::revealText() {
  setFieldAlpha(1);
  if (auto drawn = overlay.lock(); drawn && !drawn->isPlaceholderHidden()) {
    kit::Transaction::withoutActions([&] { drawn->setPlaceholderHidden(true); });
  }
  setRevealed(true);
  kit::Transaction::flush();
  schedule(0.05, &LaunchpadSearchChromeModel::commitDeferredText);
}

void LaunchpadSearchChromeModel::commitDeferredText() {
  if (!textDeferred_) return;
  // Copied so that the callback stays alive if running it ends the hold and clears applyText_.
  const std::function<void(const QString&)> apply = applyText_;
  const std::shared_ptr<kit::TextField> f = field.lock();
  if (f && f->window() && f->window()->isVisible()) {
    // Delivered while the text still counts as deferred, so overlay updates triggered by the
    // callback leave the layers alone.
    if (apply) apply(f->text());
    endDeferral();
    return;
  }
  // The window went away while the text was held back: nothing is searched.
  if (f) f->setText(QString());
  endDeferral();
  if (auto drawn = overlay.lock()) {
    if (drawn->isPlaceholderHidden()) kit::Transaction::withoutActions([&] { drawn->setPlaceholderHidden(false); });
    drawn->setLeading(false, 0);
  }
}

void LaunchpadSearchChromeModel::endDeferral() {
  if (scheduled_) {
    kit::mainQueue().cancel(scheduled_);
    scheduled_ = 0;
  }
  applyText_ = nullptr;
  setFieldAlpha(1);
  setDeferred(false);
  setRevealed(true);
}

void LaunchpadSearchChromeModel::clearFieldText() {
  const std::shared_ptr<kit::TextField> f = field.lock();
  if (!f) return;
  f->setText(QString());
  if (f->onTextChanged) f->onTextChanged(f->text());
}
