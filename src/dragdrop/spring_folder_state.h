#pragma once
// The visible side of spring-loaded folders, which the drags write and the folder views read:
// SpringFolderTransit names the applications carried out of their home folder (its tile and
// contents show the folder without them), FolderSpringBlink drives the dim-and-brighten blink of
// a folder about to spring open and names the folder tile shown enlarged under a hovering icon.
// One shared instance each, kept for the run. Main thread only.

#include "catalogue/app_info.h"
#include "kit/main_queue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Observers of one object's published changes; they run inside the change's animation.
class SpringStateObservers {
 public:
  int observe(std::function<void()> observer);
  void removeObserver(int token);
  void notify() const;

 private:
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextToken_ = 1;
};

class SpringFolderTransit {
 public:
  static SpringFolderTransit& shared();

  const std::optional<QUuid>& folderId() const { return folderId_; }
  const QSet<QString>& paths() const { return paths_; }
  // The folder's apps as its tile shows them: without those in transit out of it.
  QList<AppInfo> displayedApps(const Folder& folder) const;
  void set(const QUuid& folderId, const QSet<QString>& paths);
  void clear();

  int observe(std::function<void()> observer) { return observers_.observe(std::move(observer)); }
  void removeObserver(int token) { observers_.removeObserver(token); }

 private:
  std::optional<QUuid> folderId_;
  QSet<QString> paths_;
  SpringStateObservers observers_;
};

class FolderSpringBlink {
 public:
  struct Step {
    double delay;
    bool dimmed;
  };
  // Dimmed, bright, dimmed, bright, 0.1 s apart; each step animates over 0.1 s.
  static constexpr Step kSteps[] = {{0, true}, {0.1, false}, {0.2, true}, {0.3, false}};
  static constexpr double kStepDuration = 0.1;
  static constexpr double kCompletionDelay = 0.42;
  static constexpr double kExpandDuration = 0.12;
  static constexpr double kDimmedOpacity = 0.45;

  static FolderSpringBlink& shared();
  // `queue` null: the backend's main queue.
  explicit FolderSpringBlink(kit::MainQueue* queue = nullptr);
  ~FolderSpringBlink();
  FolderSpringBlink(const FolderSpringBlink&) = delete;
  FolderSpringBlink& operator=(const FolderSpringBlink&) = delete;

  const std::optional<QUuid>& folderId() const { return folderId_; }
  bool isDimmed() const { return isDimmed_; }
  const std::optional<QUuid>& expandedFolderId() const { return expandedFolderId_; }
  int token() const { return token_; }
  const std::optional<QUuid>& openingFolderId() const { return openingFolderId_; }

  // Starts the folder's blink; `completion` runs once at its end unless it is stopped or replaced.
  void blink(const QUuid& folderId, std::function<void()> completion);
  // Stops that folder's blink, if it is the one running.
  void stop(const QUuid& folderId);
  double opacity(const QUuid& folderId) const;
  bool isExpanded(const QUuid& folderId) const { return expandedFolderId_ == folderId; }
  void setExpanded(const std::optional<QUuid>& folderId);

  int observe(std::function<void()> observer) { return observers_.observe(std::move(observer)); }
  void removeObserver(int token) { observers_.removeObserver(token); }

 private:
  void runStep(int token, int index, const QUuid& folderId);
  void complete(int token, const std::function<void()>& completion);
  kit::MainQueue& queue() const;

  kit::MainQueue* queue_ = nullptr;
  std::optional<QUuid> folderId_;
  bool isDimmed_ = false;
  std::optional<QUuid> expandedFolderId_;
  int token_ = 0;
  std::optional<QUuid> openingFolderId_;
  SpringStateObservers observers_;
  std::shared_ptr<FolderSpringBlink*> self_;
};
