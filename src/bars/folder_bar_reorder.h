#pragma once
// FolderBarReorder: reordering folders by pressing a folder button of a folders bar (the main row
// or the unified bar of tabs) and dragging it sideways. One shared controller watches the
// program's left mouse-downs; each reorderable button carries an invisible marker that registers
// while it is in a window, by which a press finds its button. A press is held until it moves 6
// points (then the drag starts) or is released (then it is handed to the button as a click). While
// dragging, the buttons are shown moved by display offsets that the buttons apply themselves;
// the bar scrolls by itself near its edges; a release settles the button into its slot over 0.2 s
// and only then reorders the catalogue's folders. Escape or the window losing key status slides
// everything back. Main thread only.

#include "kit/event_monitor.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kit {
class ScrollView;
class Window;
}  // namespace kit
class FolderBarReorderMarker;

class FolderBarReorder : public QObject {
  Q_OBJECT
 public:
  enum class Bar { main, unified };

  static constexpr double kStartDistance = 6;
  static constexpr double kSettleDuration = 0.2;
  static constexpr double kEdgeZone = 60;
  static constexpr double kMaxScrollStep = 7;
  static constexpr double kEndSlack = 12;
  static constexpr double kTickInterval = 1.0 / 60;

  // What the controller reads and calls of the settings, the catalogue and the input.
  struct Environment {
    std::function<bool()> compactMode;
    std::function<QList<QUuid>()> folderIds;  // the catalogue's folders, in order
    std::function<bool()> isBlocked;          // a tile drag, a rename or drag-and-drop mode
    std::function<bool(const kit::Window&)> isMainWindow;
    std::function<void(const QUuid&, int)> moveFolder;
    std::function<void(const kit::Event&)> releaseEnded;  // the icon press and the selection's monitor
    std::function<kit::MonitorToken(kit::EventMask, kit::LocalEventHandler)> addLocalMonitor;
    std::function<void(kit::MonitorToken)> removeMonitor;
  };

  // Where a button stood when the drag started, in the scroll view's content coordinates.
  struct Slot {
    QUuid folderId;
    double minX = 0;
    double width = 0;
  };

  static FolderBarReorder& shared();
  explicit FolderBarReorder(Environment environment = {});
  ~FolderBarReorder() override;
  Environment& environment() { return env_; }

  // --- Observed by the buttons (changed() after every real change)
  double offset(const QUuid& folderId) const { return offsets_.value(folderId, 0); }
  const QHash<QUuid, double>& offsets() const { return offsets_; }
  const std::optional<QUuid>& draggedFolderId() const { return draggedFolderId_; }
  bool isSettling() const { return isSettling_; }
  // A press or drag is under way (the layout's undo waits meanwhile).
  bool hasSession() const { return session_.has_value(); }
  bool hasStartedDrag() const { return session_ && session_->hasStarted; }
  int targetIndex() const { return session_ ? session_->targetIndex : 0; }

  // --- Markers
  void registerMarker(const std::shared_ptr<FolderBarReorderMarker>& marker);
  void unregisterMarker(const QUuid& folderId, Bar bar, const FolderBarReorderMarker* marker);

  // --- The session's steps (the monitors call them; tests may too)
  bool handlePress(const kit::Event& event);
  std::optional<kit::Event> handleDragEvent(const kit::Event& event);
  void pointerMoved(double x);
  void autoScrollTick();
  void finishSession(bool commit);

 signals:
  void changed();

 private:
  struct Session {
    QUuid folderId;
    Bar bar = Bar::main;
    std::weak_ptr<kit::Window> window;
    kit::Event pressEvent;
    double pressX = 0;
    std::weak_ptr<FolderBarReorderMarker> marker;
    bool hasStarted = false;
    double pointerX = 0;
    QList<Slot> places;
    double startScrollX = 0;
    int targetIndex = 0;
  };
  struct Key {
    Bar bar;
    QUuid folderId;
    bool operator<(const Key& o) const {
      return bar != o.bar ? bar < o.bar : folderId < o.folderId;
    }
  };

  std::shared_ptr<FolderBarReorderMarker> markerAt(QPointF point, const kit::Window& window) const;
  void installPressMonitor();
  void installDragMonitors();
  void removeDragMonitors();
  bool beginDrag();
  void updateLayout();
  std::optional<kit::Event> handleRelease(const kit::Event& event);
  void completeSettle(std::optional<int> targetIndex);
  void compensateScroll(const Session& session, int newIndex);
  kit::ScrollView* scrollView() const;
  double gap() const;
  void setOffsets(QHash<QUuid, double> offsets);
  void setDragged(std::optional<QUuid> id);
  void setSettling(bool settling);

  Environment env_;
  QHash<QUuid, double> offsets_;
  std::optional<QUuid> draggedFolderId_;
  bool isSettling_ = false;
  std::map<Key, std::weak_ptr<FolderBarReorderMarker>> markers_;
  std::optional<kit::MonitorToken> pressMonitor_;
  std::optional<kit::MonitorToken> dragMonitor_;
  std::optional<kit::ObserverToken> resignObserver_;
  std::optional<quint64> scrollTimer_;
  std::optional<Session> session_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The invisible view a reorderable button carries: never hit, registered with the controller by
// (bar, folder) while it is in a window. A press counts only at least `visibleInset` inside the
// visible part of the bar's scroll view.
class FolderBarReorderMarker : public kit::View {
 public:
  explicit FolderBarReorderMarker(FolderBarReorder& controller = FolderBarReorder::shared());
  ~FolderBarReorderMarker() override;
  void configure(const QUuid& folderId, FolderBarReorder::Bar bar, double visibleInset);
  const std::optional<QUuid>& folderId() const { return folderId_; }
  FolderBarReorder::Bar bar() const { return bar_; }
  double visibleInset() const { return visibleInset_; }
  kit::View* hitTest(QPointF) override { return nullptr; }
  void viewDidMoveToWindow() override;

 private:
  FolderBarReorder& controller_;
  std::optional<QUuid> folderId_;
  FolderBarReorder::Bar bar_ = FolderBarReorder::Bar::main;
  double visibleInset_ = 0;
};
