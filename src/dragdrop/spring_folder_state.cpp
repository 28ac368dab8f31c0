/*
 * Holds which applications are being carried out of which folder, and runs a folder's timed blink,
 * telling observers after changes that affect what is drawn. A blink queues its four steps and its
 * completion at once, each carrying the token current at that moment. Raising the token is the
 * only cancellation: stale entries still fire but return at the token check. Observers are
 * notified inside the animation scope where a change should animate, so they must apply it during
 * the call.
 */
#include "dragdrop/spring_folder_state.h"

#include "grid/ease_in_out_animation.h"
#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/transaction.h"

int SpringStateObservers::observe(std::function<void()> observer) {
  const int token = nextToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void SpringStateObservers::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void SpringStateObservers::notify() const {
  // Iterates over a copy so that an observer may add or remove observers while running; one
  // removed during the round is still called in it.
  const auto observers = observers_;
  for (const auto& [token, observer] : observers) {
    if (observer) observer();
  }
}

// --- SpringFolderTransit

SpringFolderTransit& SpringFolderTransit::shared() {
  static SpringFolderTransit* instance = new SpringFolderTransit;  // kept for the whole run
  return *instance;
}

QList<AppInfo> SpringFolderTransit::displayedApps(const Folder& folder) const {
  if (folderId_ != folder.id) return folder.apps;
  QList<AppInfo> apps;
  apps.reserve(folder.apps.size());
  for (const AppInfo& app : folder.apps) {
    if (!paths_.contains(app.path)) apps.append(app);
  }
  return apps;
}

void SpringFolderTransit::set(const QUuid& folderId, const QSet<QString>& paths) {
  // Setting the same folder and paths again notifies nobody, so repeated calls during a drag cost
  // no redraw.
  if (folderId_ == folderId && paths_ == paths) return;
  folderId_ = folderId;
  paths_ = paths;
  observers_.notify();
}

void SpringFolderTransit::clear() {
  if (!folderId_ && paths_.isEmpty()) return;
  folderId_.reset();
  paths_.clear();
  observers_.notify();
}

// --- FolderSpringBlink

FolderSpringBlink& FolderSpringBlink::shared() {
  static FolderSpringBlink* instance = new FolderSpringBlink;
  return *instance;
}

FolderSpringBlink::FolderSpringBlink(kit::MainQueue* queue)
    : queue_(queue), self_(std::make_shared<FolderSpringBlink*>(this)) {}

// Queued steps hold self_ weakly and test the pointer inside, so after this they do nothing.
FolderSpringBlink::~FolderSpringBlink() { *self_ = nullptr; }

kit::MainQueue& FolderSpringBlink::queue() const { return queue_ ? *queue_ : kit::mainQueue(); }

void FolderSpringBlink::blink(const QUuid& folderId, std::function<void()> completion) {
  // Makes an earlier blink's steps and completion stale, even one of the same folder, so its
  // completion never runs.
  const int token = ++token_;
  if (folderId_ != folderId) {
    folderId_ = folderId;
    observers_.notify();
  }
  std::weak_ptr<FolderSpringBlink*> weak = self_;
  for (int index = 0; index < static_cast<int>(std::size(kSteps)); ++index) {
    queue().after(kSteps[index].delay, [weak, token, index, folderId] {
      if (const auto self = weak.lock(); self && *self) (*self)->runStep(token, index, folderId);
    });
  }
  queue().after(kCompletionDelay, [weak, token, completion = std::move(completion)] {
    if (const auto self = weak.lock(); self && *self) (*self)->complete(token, completion);
  });
}

void FolderSpringBlink::runStep(int token, int index, const QUuid& folderId) {
  if (token != token_) return;
  const bool last = index == static_cast<int>(std::size(kSteps)) - 1;
  // From this step at 0.3 s until the completion at 0.42 s has run, setExpanded refuses this
  // folder, so the tile cannot grow again while it opens.
  if (last) openingFolderId_ = folderId;
  const bool dimmed = kSteps[index].dimmed;
  // The enlarged tile shrinks back before the folder opens.
  const bool shrinks = last && expandedFolderId_ == folderId;
  if (isDimmed_ == dimmed && !shrinks) return;
  withEaseInOutAnimation(kStepDuration, [&] {
    isDimmed_ = dimmed;
    if (shrinks) expandedFolderId_.reset();
    observers_.notify();
  });
}

void FolderSpringBlink::complete(int token, const std::function<void()>& completion) {
  if (token != token_) return;
  if (folderId_) {
    folderId_.reset();
    observers_.notify();
  }
  if (completion) completion();
  // Cleared after the completion, so a hover update made inside it is still refused.
  openingFolderId_.reset();
}

void FolderSpringBlink::stop(const QUuid& folderId) {
  if (folderId_ != folderId) return;
  ++token_;  // every pending step and the completion become inert
  openingFolderId_.reset();
  if (isDimmed_) {
    // Brightens while folderId_ is still set, so the change from 0.45 to 1.0 happens inside the
    // animation.
    withEaseInOutAnimation(kStepDuration, [this] {
      isDimmed_ = false;
      observers_.notify();
    });
  }
  folderId_.reset();
  observers_.notify();
}

double FolderSpringBlink::opacity(const QUuid& folderId) const {
  return folderId_ == folderId && isDimmed_ ? kDimmedOpacity : 1.0;
}

void FolderSpringBlink::setExpanded(const std::optional<QUuid>& folderId) {
  if (expandedFolderId_ == folderId) return;
  // Clearing with an empty value always passes this check.
  if (folderId && folderId == openingFolderId_) return;
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(kExpandDuration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  expandedFolderId_ = folderId;
  observers_.notify();
}
