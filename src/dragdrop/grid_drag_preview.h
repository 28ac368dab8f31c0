#pragma once
// GridDragPreview: the live rearrangement a paged grid shows while tiles are dragged over it. The
// dragged tiles leave their places, the others close up, and once the pointer rests over a slot
// the pages reflow (animated) to show the dragged tiles there. Nothing is stored during the drag:
// on the drop the drag's owner commits `compactedLayout` to the page store and calls `land`,
// which keeps the dropped arrangement on screen until the store's change has reached the views.
//
// Two shared instances live for the run: `mainGrid()` and `folder()` (the open folder). The
// drag's owner seeds and drives one; the grid views draw each page from `buildPreviewPages` and
// take the page count from `pageCount` while a drag lasts; the pagers ask `ensurePage` before a
// page switch and push `pageSwitchEndTime` forward. Main thread only.

#include "catalogue/app_info.h"
#include "grid/paged_grid_view.h"
#include "kit/main_queue.h"
#include "layout/grid_page_layout.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kit {
class Clock;
}

// One page's share of a preview: what the page shows now and right after a drop. Each setter
// publishes only a real change (none differs from any list).
class GridPagePreviewContent {
 public:
  const std::optional<QStringList>& keys() const { return keys_; }
  const std::optional<QStringList>& landingKeys() const { return landingKeys_; }
  // True when the value changed.
  bool setKeys(const std::optional<QStringList>& keys);
  bool setLandingKeys(const std::optional<QStringList>& keys);

 private:
  std::optional<QStringList> keys_;
  std::optional<QStringList> landingKeys_;
};

// Which side of a hovered tile the dragged tiles go to.
enum class GridHoverSide { before, after, either };

struct GridPreviewTarget {
  int page = 0;
  int slot = 0;
  friend bool operator==(const GridPreviewTarget&, const GridPreviewTarget&) = default;
};

// What changed in a preview, for the views that draw it.
struct GridDragPreviewChange {
  enum class Kind {
    pageKeys,         // `page`'s content: its keys or landing keys
    shownFigures,     // shownFirstPageCount / shownIsMultiPage
    pageCount,        // pageCount or provisionalPage
  };
  Kind kind = Kind::pageKeys;
  int page = -1;
};

class GridDragPreview {
 public:
  struct Environment {
    kit::Clock* clock = nullptr;        // null: the backend's
    kit::MainQueue* mainQueue = nullptr; // null: the backend's
    // The pointer in screen coordinates; empty: the backend's screens.
    std::function<QPointF()> pointerLocation;
  };

  // What the drag's owner seeds a drag with.
  struct Seed {
    GridPageLayout original;       // the committed layout
    QStringList keys;              // the dragged keys in layout order, the anchor among them
    QString anchorKey;
    int sourcePage = 0;
    std::optional<QUuid> folderId;
    QList<AppInfo> apps;           // the grid's applications, in layout order
    std::function<void()> rehover;
  };

  static constexpr double kReorderDelay = 0.05;
  static constexpr double kOpenWorkRetryDelay = 0.02;
  static constexpr double kOpenWorkMaxWait = 0.6;
  static constexpr double kFastPointerSpeed = 900;
  static constexpr double kReflowDuration = 0.26;
  static constexpr double kLandingDuration = 0.5;

  static GridDragPreview& mainGrid();
  static GridDragPreview& folder();

  GridDragPreview();
  explicit GridDragPreview(Environment environment);
  ~GridDragPreview();
  GridDragPreview(const GridDragPreview&) = delete;
  GridDragPreview& operator=(const GridDragPreview&) = delete;

  // --- State
  const std::optional<GridPageLayout>& preview() const { return preview_; }
  void setPreview(const std::optional<GridPageLayout>& layout);  // runs syncShownPages
  const std::optional<GridPageLayout>& original() const { return original_; }
  int shownFirstPageCount() const { return shownFirstPageCount_; }
  bool shownIsMultiPage() const { return shownIsMultiPage_; }
  std::optional<int> pageCount() const { return pageCount_; }
  std::optional<int> provisionalPage() const { return provisionalPage_; }
  const QStringList& keys() const { return keys_; }
  const std::optional<QString>& anchorKey() const { return anchorKey_; }
  int sourcePage() const { return sourcePage_; }
  const std::optional<QUuid>& folderId() const { return folderId_; }
  const QSet<QString>& draggedKeys() const { return draggedKeys_; }
  const QHash<QString, AppInfo>& itemsByKey() const { return itemsByKey_; }
  const QHash<QString, AppInfo>& landingItems() const { return landingItems_; }
  int landingToken() const { return landingToken_; }
  const std::optional<GridPreviewTarget>& hoverTarget() const { return hoverTarget_; }
  const std::optional<GridPreviewTarget>& pendingTarget() const { return pendingTarget_; }
  bool isReorderTimerArmed() const { return reorderTimer_.has_value(); }
  double pointerSpeed() const { return pointerSpeed_; }
  double pageSwitchEndTime() const { return pageSwitchEndTime_; }
  // A drag is previewed: a start layout or a preview is held.
  bool isActive() const { return original_.has_value() || preview_.has_value(); }
  // The key of a dragged application in `itemsByKey`, by its id.
  std::optional<QString> keyOfApp(const QUuid& id) const;

  // --- Providers and callbacks the owner and the pager install
  std::function<void()> rehover;
  std::function<int()> viewedPage;
  std::function<bool()> isPagingInFlight;
  std::function<bool()> isOpenWorkPending;
  // A pager that starts a switch during a drag: the end becomes the later of it and `mediaTime`.
  void extendPageSwitchEnd(double mediaTime);

  // --- Operations
  // The seeding of a drag, in the order the owner must follow.
  void seed(const Seed& seed);
  void updateHover(int page, int slot, GridHoverSide side);
  void reflow(int page, int slot);
  void commitPendingReorder();
  void cancelReorderTimer();
  void revertToOriginal();
  std::optional<GridPageLayout> compactedLayout() const;
  void land();
  void reset();
  void rebuildPageContents();
  void resetForSpringDrag(const std::optional<QStringList>& newKeys, std::function<void()> rehover);
  bool ensurePage(int page);
  void refreshPageCount();
  void syncShownPages();
  void samplePointer();
  GridPagePreviewContent& pageContent(int page);
  QList<GridPageCell> buildPreviewPages(int page, const QList<AppInfo>& committed);
  QList<std::pair<int, AppInfo>> shownItems(int page, const QList<AppInfo>& committed) const;

  // --- Observation: every published change, in order. Observers run inside the change's
  // animation, so the layers they change animate with it.
  int observe(std::function<void(const GridDragPreviewChange&)> observer);
  void removeObserver(int token);

 private:
  const GridPageLayout* shownLayout() const;
  void scheduleReorderTimer(double delay);
  void reorderTimerFired();
  std::optional<GridPageCell> landingCell(const QString& key, const QList<AppInfo>& committed) const;
  void setShownFigures(int firstPageCount, bool multiPage);
  void setPageCount(std::optional<int> count);
  void publish(GridDragPreviewChange::Kind kind, int page = -1);
  double now() const;
  kit::MainQueue& queue() const;

  Environment environment_;
  std::optional<GridPageLayout> preview_;
  std::map<int, GridPagePreviewContent> pageContents_;
  int shownFirstPageCount_ = 0;
  bool shownIsMultiPage_ = false;
  std::optional<int> pageCount_;
  std::optional<int> provisionalPage_;
  std::optional<GridPageLayout> original_;
  QStringList keys_;
  std::optional<QString> anchorKey_;
  int sourcePage_ = 0;
  std::optional<QUuid> folderId_;
  QSet<QString> draggedKeys_;
  QHash<QString, AppInfo> itemsByKey_;
  QHash<QString, AppInfo> landingItems_;
  int landingToken_ = 0;
  std::optional<GridPreviewTarget> hoverTarget_;
  std::optional<GridPreviewTarget> pendingTarget_;
  std::optional<kit::TimerId> reorderTimer_;
  double pageSwitchEndTime_ = 0;
  std::optional<double> openWorkWaitStart_;
  struct PointerSample {
    QPointF location;
    double time = 0;
  };
  std::optional<PointerSample> pointerSample_;
  double pointerSpeed_ = 0;

  std::vector<std::pair<int, std::function<void(const GridDragPreviewChange&)>>> observers_;
  int nextObserverToken_ = 1;
  // Delayed work holds the preview through this and does nothing once it is gone.
  std::shared_ptr<GridDragPreview*> self_;
};
