#pragma once
// The launcher-style list: tile records as rows 56 points apart in a vertical scroll view, made
// once and handed each new request. A changed list fades its leaving rows out and slides moved
// rows from their old places; rows show the keyboard selection and the multi-selection, scroll
// the selected row into view, and can be dragged by their names into a new order (a 1/120 s
// session follows the pointer, scrolling near the edges). Only the rows near the visible part
// exist. Main thread only.

#include "catalogue/app_info.h"
#include "grid/launcher_list_request.h"
#include "grid/tile_menu_services.h"
#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/scroll_view.h"
#include "kit/view.h"
#include "listview/launcher_app_list_row.h"
#include "listview/launcher_list_selection.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AppManager;
class AppNotificationManager;
class DockDragController;
class LauncherListMenuTarget;
class SettingsManager;

namespace kit {
class Window;
}

// A running reorder: a 1/120 s timer on the main queue (it fires in nested event loops too) that
// reads the pointer outside the event stream, and a local monitor for the button's release.
class LauncherListReorderSession {
 public:
  using Tick = std::function<void(double x, double y, double dt)>;
  LauncherListReorderSession(kit::Window& window, Tick tick, std::function<void()> end);
  ~LauncherListReorderSession();
  LauncherListReorderSession(const LauncherListReorderSession&) = delete;
  LauncherListReorderSession& operator=(const LauncherListReorderSession&) = delete;
  void stop();
  bool isRunning() const { return timer_ != 0; }

  static constexpr double kTickInterval = 1.0 / 120;
  static constexpr double kLargestStep = 0.05;

 private:
  void tick();
  std::weak_ptr<kit::Window> window_;
  Tick onTick_;
  std::function<void()> onEnd_;
  kit::TimerId timer_ = 0;
  std::optional<kit::MonitorToken> monitor_;
  double lastTime_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LauncherAppList : public kit::View {
 public:
  struct Environment {
    AppManager* catalogue = nullptr;
    SettingsManager* settings = nullptr;
    LauncherListMenuTarget* menuTarget = nullptr;
    // The counts read from the Dock (none: the rows show no count badges).
    AppNotificationManager* notifications = nullptr;
    // The controller the rows' drags leave the window through (none: the shared one).
    DockDragController* dockDrag = nullptr;
    // What the rows' menus ask of the multi-selection and the favourites row (none: the menus
    // offer no favourites).
    std::shared_ptr<TileMenuServices> tileMenus;
  };

  static constexpr double kRowPitch = 56;
  static constexpr double kHorizontalPadding = 10;
  static constexpr double kVerticalPadding = 6;
  static constexpr double kBottomSafeArea = 15;
  static constexpr double kEdgeZone = 48;
  static constexpr double kWindowCornerRadius = 30;
  static inline const QString kCoordinateSpace = QStringLiteral("LauncherListRows");

  // `selection`: the multi-selection as this list reads and drives it.
  LauncherAppList(LauncherListRequest request, LauncherListSelection selection, Environment environment);
  ~LauncherAppList() override;

  // The creator's inputs; a new request runs the change observers against the previous one.
  const LauncherListRequest& request() const { return request_; }
  void setRequest(LauncherListRequest request);
  const LauncherListSelection& selection() const { return *selection_; }

  // --- State
  const std::optional<QList<AppInfo>>& shownItems() const { return shownItems_; }
  const QHash<QUuid, double>& rowOffsets() const { return rowOffsets_; }
  const QSet<QUuid>& leavingIds() const { return leavingIds_; }
  int followToken() const { return followToken_; }
  const std::optional<QUuid>& reorderDraggedId() const { return reorderDraggedId_; }
  std::optional<int> reorderIndex() const { return reorderIndex_; }
  const QList<AppInfo>& reorderItems() const { return reorderItems_; }
  bool isReordering() const { return reorderSession_ != nullptr; }
  double autoScrollHeld() const { return autoScrollHeld_; }
  double autoScrollDirection() const { return autoScrollDirection_; }
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale);

  // --- Derived
  QList<AppInfo> displayItems() const;
  QSet<QUuid> selectedIdsInScope() const;
  QList<AppInfo> draggedGroup(const AppInfo& app) const;
  QList<TileMenuFolderChoice> bulkMenuFolders() const;
  LauncherAppListRowInputs rowInputs(const QList<AppInfo>& displayed, int position) const;
  // The same with the multi-selection in scope read once by the caller.
  LauncherAppListRowInputs rowInputs(const QList<AppInfo>& displayed, int position, const QSet<QUuid>& selected) const;
  QPointF zoomAnchor() const;
  // The scroll area's frame in the window's content (origin top left).
  QRectF viewportFrame() const;
  static double contentHeight(int rows) { return rows * kRowPitch + 2 * kVerticalPadding; }

  // --- Reordering
  void reorderDragChanged(const AppInfo& app, double y);
  void beginReorder(const AppInfo& app);
  void reorderTick(double x, double y, double dt);
  void endReorder();
  std::optional<int> dropIndex() const;
  // The row boundary nearest to the content's y: 0 above the first row, `count` below the last.
  static int reorderIndexFor(double contentY, int count);
  // The signed distance one automatic step scrolls (0: the pointer is outside the edge zones),
  // for a viewport's top and bottom; keeps `held` and `direction` as the list does.
  static double autoScrollDistance(double top, double bottom, double y, double dt, double& held, double& direction);
  void autoScroll(kit::ScrollView& scroll, double y, double dt);
  // The drop indicator's frame in the rows space while the drop index is valid.
  std::optional<QRectF> dropIndicatorFrame() const;

  // --- Views
  kit::ScrollView* scrollView() const { return scroll_.get(); }
  kit::View* documentView() const { return document_.get(); }
  LauncherAppListRow* rowView(const QUuid& id) const;
  std::size_t builtRowCount() const { return rows_.size(); }
  double scrollOffset() const { return scroll_->offsetY(); }

  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  void itemsDidChange();
  void commitItemChange(int token);
  void namesDidChange();
  void scrollIntoView(const QUuid& id);
  void refreshRows();
  void updateCornerClip();
  void noteRepeatedIds(const QList<QUuid>& repeated);
  AppManager& catalogue() const;
  SettingsManager& settings() const;
  LauncherListMenuTarget& menuTarget() const;

  LauncherListRequest request_;
  // Shared with the rows, which may outlive the list inside an event.
  std::shared_ptr<const LauncherListSelection> selection_;
  Environment env_;
  std::optional<QList<AppInfo>> shownItems_;
  QHash<QUuid, double> rowOffsets_;
  QSet<QUuid> leavingIds_;
  int followToken_ = 0;
  std::optional<QUuid> reorderDraggedId_;
  std::optional<int> reorderIndex_;
  QList<AppInfo> reorderItems_;
  std::unique_ptr<LauncherListReorderSession> reorderSession_;
  double autoScrollHeld_ = 0;
  double autoScrollDirection_ = 0;
  double zoomScale_ = 1;
  std::optional<QUuid> lastCursorId_;
  bool appeared_ = false;
  QList<QUuid> loggedRepeatedIds_;  // the ids the log last named as repeated

  std::shared_ptr<kit::ScrollView> scroll_;
  kit::ViewPtr document_;
  kit::LayerPtr indicator_;
  std::map<QUuid, std::shared_ptr<LauncherAppListRow>> rows_;
  QSize clipMaskSize_;
  bool clipMaskOn_ = false;
  std::shared_ptr<void> selectionObservation_;
  QMetaObject::Connection foldersConnection_;
  QMetaObject::Connection settingsConnection_;
  std::optional<kit::ObserverToken> badgesObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
