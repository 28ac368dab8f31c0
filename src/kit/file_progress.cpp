/*
 * Carries the progress of file operations from the code that runs them to the code that watches a
 * folder. FileProgressPublisher posts each state as a map under a random id on the distributed
 * notification center. DistributedFileProgressCenter checks those maps, keeps one FileProgress per
 * id and calls the subscribers whose folder holds the file; pause requests travel back as control
 * notifications. Publications end when they are withdrawn or their publisher falls silent.
 * MemoryFileProgressCenter offers the same subscriptions within the process and serves when no
 * other is installed.
 */
#include "kit/file_progress.h"

#include "kit/distributed_notification_center.h"
#include "kit/main_queue.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

namespace kit {

namespace {

// These keys name the entries of the maps that travel between programs. toMap() and fromMap() must
// agree on them: a key the reader does not know is ignored, and the one it expected counts as
// missing.
const QString kKind = QStringLiteral("kind");
const QString kTotal = QStringLiteral("totalUnitCount");
const QString kCompleted = QStringLiteral("completedUnitCount");
const QString kFraction = QStringLiteral("fractionCompleted");
const QString kIndeterminate = QStringLiteral("indeterminate");
const QString kCancelled = QStringLiteral("cancelled");
const QString kPausable = QStringLiteral("pausable");
const QString kPaused = QStringLiteral("paused");
const QString kId = QStringLiteral("id");
const QString kState = QStringLiteral("state");
const QString kPause = QStringLiteral("pause");

// Longest text taken from a peer: paths and kinds are short.
constexpr qsizetype kMaxText = 4096;

// Accepts a whole number of zero or more in one of four integer types. A string or a double such
// as 3.0 gives none, which makes the caller refuse the map.
std::optional<qint64> count(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
      bool ok = false;
      const qlonglong v = value.toLongLong(&ok);
      if (!ok || v < 0) return std::nullopt;
      // Checked on the unsigned value itself, so that numbers from 2^63 up are refused however
      // toLongLong() converts them.
      if (value.metaType().id() == QMetaType::ULongLong &&
          value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
      }
      return v;
    }
    default:
      return std::nullopt;
  }
}

// A missing entry reads as false, but an entry of another type is an error, so none and false must
// be kept apart.
std::optional<bool> flag(const QVariant& value) {
  if (!value.isValid()) return false;
  if (value.metaType().id() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

// The length counts UTF-16 units; a text of exactly 4096 is still taken.
std::optional<QString> text(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QString) return std::nullopt;
  const QString s = value.toString();
  if (s.size() > kMaxText) return std::nullopt;
  return s;
}

}  // namespace

// --- FileProgressState

QStringList FileProgressState::userInfoKeys() const {
  QStringList keys;
  if (fileOperationKind) keys << FileProgressKey::fileOperationKind;
  if (filePath) keys << FileProgressKey::fileURL;
  keys.sort();
  return keys;
}

QVariantMap FileProgressState::toMap() const {
  QVariantMap map{{kKind, kind},
                  {kTotal, totalUnitCount},
                  {kCompleted, completedUnitCount},
                  {kFraction, fractionCompleted},
                  {kIndeterminate, indeterminate},
                  {kCancelled, cancelled},
                  {kPausable, pausable},
                  {kPaused, paused}};
  // The optional entries are left out when unset, and fromMap() reads their absence as unset
  // again.
  if (filePath) map.insert(FileProgressKey::fileURL, *filePath);
  if (fileOperationKind) map.insert(FileProgressKey::fileOperationKind, *fileOperationKind);
  return map;
}

// Missing entries take defaults, so an empty map gives a state of zeros without a path, while one
// entry of the wrong type refuses the whole map. The caller therefore never sees a state that was
// read in part.
std::optional<FileProgressState> FileProgressState::fromMap(const QVariantMap& map) {
  FileProgressState s;
  const auto kind = text(map.value(kKind, QString()));
  const auto total = count(map.value(kTotal, 0));
  const auto completed = count(map.value(kCompleted, 0));
  const QVariant fraction = map.value(kFraction, 0.0);
  if (!kind || !total || !completed) return std::nullopt;
  // The fraction may also arrive as a whole number, such as 1 for a finished operation.
  if (fraction.metaType().id() != QMetaType::Double && !count(fraction)) return std::nullopt;
  const double f = fraction.toDouble();
  if (!std::isfinite(f)) return std::nullopt;
  const auto indeterminate = flag(map.value(kIndeterminate));
  const auto cancelled = flag(map.value(kCancelled));
  const auto pausable = flag(map.value(kPausable));
  const auto paused = flag(map.value(kPaused));
  if (!indeterminate || !cancelled || !pausable || !paused) return std::nullopt;
  if (map.contains(FileProgressKey::fileURL)) {
    const auto path = text(map.value(FileProgressKey::fileURL));
    // A path of the file system: Qt would also take ":/..." (its own resources) as absolute.
    if (!path || !path->startsWith(u'/')) return std::nullopt;
    s.filePath = path;
  }
  if (map.contains(FileProgressKey::fileOperationKind)) {
    const auto operation = text(map.value(FileProgressKey::fileOperationKind));
    if (!operation) return std::nullopt;
    s.fileOperationKind = operation;
  }
  s.kind = *kind;
  s.totalUnitCount = *total;
  s.completedUnitCount = *completed;
  s.fractionCompleted = f;
  s.indeterminate = *indeterminate;
  s.cancelled = *cancelled;
  s.pausable = *pausable;
  s.paused = *paused;
  return s;
}

// --- FileProgress

FileProgress::FileProgress(FileProgressState state, std::function<void(bool)> request)
    : state_(std::move(state)), request_(std::move(request)) {}

// The local state changes at once, before the publisher has answered; the next state set from
// outside replaces it.
void FileProgress::pause() {
  state_.paused = true;
  if (request_) request_(true);
}

void FileProgress::resume() {
  state_.paused = false;
  if (request_) request_(false);
}

bool FileProgressSubscriptions::isInside(const QString& path, const QString& folder) {
  if (!QDir::isAbsolutePath(path) || folder.isEmpty()) return false;
  QString base = QDir::cleanPath(folder);
  // The closing slash makes the comparison stop at a folder boundary: for "/home/a" the base is
  // "/home/a/", so "/home/a/x" is inside, while "/home/ab/x" and "/home/a" itself are not.
  // Cleaning works on the text alone, so "/home/a/../b" counts as "/home/b" and symbolic links are
  // not followed.
  if (!base.endsWith(u'/')) base += u'/';
  return QDir::cleanPath(path).startsWith(base);
}

// --- MemoryFileProgressCenter

FileProgressSubscriptions::Token MemoryFileProgressCenter::addSubscriber(const QString& folder,
                                                                        PublishingHandler handler) {
  const Token token = nextToken_++;
  subscribers_[token] = Subscriber{folder, std::move(handler)};
  // Walks a copy, because a handler may publish or unpublish. The subscriber is stored first since
  // report() finds it by its token.
  for (const FileProgressPtr& p : std::vector<FileProgressPtr>(published_)) report(token, p);
  return token;
}

void MemoryFileProgressCenter::removeSubscriber(Token token) {
  subscribers_.erase(token);
  // The leaving subscriber's end handlers are discarded without being called.
  for (auto& [progress, ends] : ends_) ends.erase(token);
}

void MemoryFileProgressCenter::report(Token token, const FileProgressPtr& progress) {
  const auto it = subscribers_.find(token);
  if (it == subscribers_.end() || !progress->state().filePath ||
      !isInside(*progress->state().filePath, it->second.folder)) {
    return;
  }
  // Copied out of the table, so that a handler that removes its own subscriber does not destroy
  // the function it is running in.
  const PublishingHandler handler = it->second.handler;
  UnpublishingHandler end = handler(progress);
  ends_[progress.get()][token] = std::move(end);
}

FileProgressPtr MemoryFileProgressCenter::publish(const FileProgressState& state) {
  // Built in two steps because the request closure needs the object's address. It holds a raw
  // pointer, since a shared one inside the object itself would keep it alive forever.
  auto progress = std::make_shared<FileProgress>(state, nullptr);
  FileProgress* raw = progress.get();
  *progress = FileProgress(state, [this, raw](bool pause) { requests_.emplace_back(raw, pause); });
  published_.push_back(progress);
  // The tokens are collected first because handlers may add or remove subscribers; report() passes
  // over a token that is gone. One added meanwhile is told by addSubscriber(), as the progress is
  // already in the list.
  std::vector<Token> tokens;
  for (const auto& [token, subscriber] : subscribers_) tokens.push_back(token);
  for (Token token : tokens) report(token, progress);
  return progress;
}

void MemoryFileProgressCenter::update(const FileProgressPtr& progress, const FileProgressState& state) {
  progress->setState(state);
}

void MemoryFileProgressCenter::unpublish(const FileProgressPtr& progress) {
  const auto it = std::find(published_.begin(), published_.end(), progress);
  if (it == published_.end()) return;
  published_.erase(it);
  const auto ends = ends_.find(progress.get());
  if (ends == ends_.end()) return;
  // The handlers are moved out and their entry erased before the first call, so a handler that
  // calls back into the center finds the publication already gone.
  const auto handlers = std::move(ends->second);
  ends_.erase(ends);
  for (const auto& [token, end] : handlers) {
    if (end) end();
  }
}

namespace {
FileProgressSubscriptions* installedSubscriptions = nullptr;
}

MemoryFileProgressCenter& memoryFileProgressCenter() {
  // Made on first use and never deleted, so it can still be reached while static objects are being
  // destroyed.
  static auto* center = new MemoryFileProgressCenter;
  return *center;
}

FileProgressSubscriptions& fileProgressSubscriptions() {
  return installedSubscriptions ? *installedSubscriptions : memoryFileProgressCenter();
}

// Hands back the previous installation so that the caller can restore it; null returns to the
// memory center. Ownership stays with the caller.
FileProgressSubscriptions* installFileProgressSubscriptions(FileProgressSubscriptions* subscriptions) {
  return std::exchange(installedSubscriptions, subscriptions);
}

// --- DistributedFileProgressCenter

struct DistributedFileProgressCenter::State : std::enable_shared_from_this<State> {
  struct Subscriber {
    QString folder;
    PublishingHandler handler;
  };
  struct Publication {
    FileProgressPtr progress;
    // On the scale of `now`, which moves at the stale checks and not with the clock.
    double lastHeard = 0;
    std::map<Token, UnpublishingHandler> ends;
  };

  State(DistributedNotificationCenter& c, MainQueue& q) : center(c), queue(q) {}

  // Held by reference: the notification center and the queue must outlive this object, since
  // stopListening() calls both.
  DistributedNotificationCenter& center;
  MainQueue& queue;
  std::map<Token, Subscriber> subscribers;
  QHash<QString, Publication> publications;
  std::vector<ObserverToken> observers;
  std::optional<TimerId> staleTimer;
  Token nextToken = 1;
  double now = 0;  // seconds of the stale check's own count

  void listen() {
    // Observers being present means listening has begun, so every new subscriber may call this.
    if (!observers.empty()) return;
    // The callbacks hold weak pointers: a notification or timer that arrives after the center is
    // gone does nothing, and the observers do not keep the state alive.
    std::weak_ptr<State> weak = weak_from_this();
    observers.push_back(center.addObserver(FileProgressNotification::published, [weak](const Notification& n) {
      if (auto s = weak.lock()) s->published(n.userInfo);
    }));
    observers.push_back(center.addObserver(FileProgressNotification::unpublished, [weak](const Notification& n) {
      if (auto s = weak.lock()) s->end(n.userInfo.value(kId).toString());
    }));
    staleTimer = queue.every(kStaleAfter / 2, [weak] {
      if (auto s = weak.lock()) s->dropStale();
    });
  }

  void stopListening() {
    for (ObserverToken token : observers) center.removeObserver(token);
    observers.clear();
    if (staleTimer) queue.cancel(*staleTimer);
    staleTimer.reset();
  }

  void published(const QVariantMap& info) {
    const auto id = text(info.value(kId));
    if (!id || id->isEmpty() || info.value(kState).metaType().id() != QMetaType::QVariantMap) return;
    const auto state = FileProgressState::fromMap(info.value(kState).toMap());
    if (!state) return;
    auto it = publications.find(*id);
    if (it != publications.end()) {
      // A publication keeps its file: one that moves elsewhere is a new one.
      if (it->progress->state().filePath != state->filePath) {
        // Tells the subscribers of the old file that it ended, then goes on below to enter the
        // same id as a new publication. The iterator is not valid after this call.
        end(*id);
      } else {
        // The object is updated in place: subscribers keep the pointer they were given, and their
        // handlers are not called again.
        it->progress->setState(*state);
        it->lastHeard = now;
        return;
      }
    }
    std::weak_ptr<State> weak = weak_from_this();
    auto progress = std::make_shared<FileProgress>(*state, [weak, id = *id](bool pause) {
      if (auto s = weak.lock()) {
        s->center.post(FileProgressNotification::control, {}, {{kId, id}, {kPause, pause}});
      }
    });
    Publication publication{progress, now, {}};
    // Entered before anyone is told, because report() looks the publication up by its id.
    publications.insert(*id, publication);
    std::vector<Token> tokens;
    for (const auto& [token, subscriber] : subscribers) tokens.push_back(token);
    for (Token token : tokens) report(token, *id);
  }

  void report(Token token, const QString& id) {
    const auto sub = subscribers.find(token);
    auto pub = publications.find(id);
    if (sub == subscribers.end() || pub == publications.end()) return;
    const auto& path = pub->progress->state().filePath;
    if (!path || !isInside(*path, sub->second.folder)) return;
    // The handler and the progress are copied because the call may remove the subscriber or end
    // the publication, and with them the table entries they came from.
    const PublishingHandler handler = sub->second.handler;
    const FileProgressPtr progress = pub->progress;
    UnpublishingHandler endHandler = handler(progress);
    pub = publications.find(id);  // the handler may have changed the table
    if (pub != publications.end()) pub->ends[token] = std::move(endHandler);
  }

  void end(const QString& id) {
    const auto it = publications.find(id);
    if (it == publications.end()) return;
    // Moved out before the entry is erased, so the handlers survive it and may change the table
    // themselves.
    const auto ends = std::move(it->ends);
    publications.erase(it);
    for (const auto& [token, handler] : ends) {
      if (handler) handler();
    }
  }

  void dropStale() {
    // Two steps make up kStaleAfter, so a publication is dropped at the second check after it was
    // last heard: heard at count 0, it stays at the first check and goes at the next.
    now += kStaleAfter / 2;
    // The ids are gathered first, since end() erases from the table this loop is walking.
    QStringList stale;
    for (auto it = publications.cbegin(); it != publications.cend(); ++it) {
      if (now - it->lastHeard >= kStaleAfter) stale << it.key();
    }
    for (const QString& id : stale) end(id);
  }
};

DistributedFileProgressCenter::DistributedFileProgressCenter(DistributedNotificationCenter& center, MainQueue& queue)
    : state_(std::make_shared<State>(center, queue)) {}

// Stops the notifications and the timer; end handlers still waiting are not called.
DistributedFileProgressCenter::~DistributedFileProgressCenter() { state_->stopListening(); }

FileProgressSubscriptions::Token DistributedFileProgressCenter::addSubscriber(const QString& folder,
                                                                             PublishingHandler handler) {
  const Token token = state_->nextToken++;
  state_->subscribers[token] = State::Subscriber{folder, std::move(handler)};
  // Listening must start before the `subscribed` post below, or the publishers' answers could be
  // missed. Answers about ids already in the table update them in place, so the newcomer is not
  // told twice.
  state_->listen();
  for (const QString& id : state_->publications.keys()) state_->report(token, id);
  // Running publishers state their progresses again for the newcomer.
  state_->center.post(FileProgressNotification::subscribed);
  return token;
}

void DistributedFileProgressCenter::removeSubscriber(Token token) {
  state_->subscribers.erase(token);
  for (auto& publication : state_->publications) publication.ends.erase(token);
  // With nobody left to listen, updates and stale checks stop, so the kept states would grow old
  // unnoticed; they are cleared, and the next subscriber collects them afresh.
  if (state_->subscribers.empty()) {
    state_->stopListening();
    state_->publications.clear();
  }
}

// --- FileProgressPublisher

FileProgressPublisher::FileProgressPublisher(DistributedNotificationCenter& center) : center_(center) {
  // Each running state is posted again under its existing id, so centers that know it see an
  // update and the new one sees a publication. The plain `this` relies on the destructor removing
  // both observers.
  observers_.push_back(center_.addObserver(FileProgressNotification::subscribed, [this](const Notification&) {
    for (auto it = states_.cbegin(); it != states_.cend(); ++it) update(it.key(), it.value());
  }));
  observers_.push_back(center_.addObserver(FileProgressNotification::control, [this](const Notification& n) {
    const QString id = n.userInfo.value(kId).toString();
    const QVariant pause = n.userInfo.value(kPause);
    // Control notifications reach every publisher on the center; ids published elsewhere are
    // ignored here, as is a pause entry that is not a boolean.
    if (!states_.contains(id) || pause.metaType().id() != QMetaType::Bool) return;
    if (onControl) onControl(id, pause.toBool());
  }));
}

FileProgressPublisher::~FileProgressPublisher() {
  // Withdraws what is still running, so watchers need not wait for the stale check. keys() returns
  // a copy, which lets unpublish() remove entries during the loop.
  for (const QString& id : states_.keys()) unpublish(id);
  for (quint64 token : observers_) center_.removeObserver(token);
}

QString FileProgressPublisher::publish(const FileProgressState& state) {
  // A random id keeps publishers in different programs apart on the shared notification center.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  update(id, state);
  return id;
}

// Each post also serves as a sign of life: a watching center drops an id it has not heard of for a
// while, so a long operation has to call this even when its numbers stand still.
void FileProgressPublisher::update(const QString& id, const FileProgressState& state) {
  states_.insert(id, state);
  center_.post(FileProgressNotification::published, {}, {{kId, id}, {kState, state.toMap()}});
}

void FileProgressPublisher::unpublish(const QString& id) {
  // A second call for the same id, or an unknown id, posts nothing.
  if (!states_.remove(id)) return;
  center_.post(FileProgressNotification::unpublished, {}, {{kId, id}});
}

}  // namespace kit
