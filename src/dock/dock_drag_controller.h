#pragma once
// DockDragController: the one way applications leave the launcher window. A tile (of the main
// grid, of a folder, of a spring-loaded drag or of the launcher-style list) hands its application,
// with the others of a selection, to a system drag of their bundles' file URLs, which the Dock, a
// file manager or the favourites row can take. The drag starts from the pressed icon's place,
// stacks the other icons behind it, shows the favourites row's gap while it runs, adds the
// applications to the row when it ends there untaken, and plays a short grow-and-fade where a
// cancelled drag ended. Sessions start from a host view (`DockDragHostView`) that stays in the
// window while tiles come and go. Each session carries its applications in the list drag
// (dock/launcher_list_drag.h) until it lands or ends. Main thread only.

#include "catalogue/app_info.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/layer.h"
#include "kit/pasteboard_drag.h"
#include "kit/view.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FavoritesRowDropTarget;
namespace kit {
class Window;
}

class DockDragController final : public kit::DraggingSource {
 public:
  // What the controller reads and calls of the program. The composition root fills it; empty
  // entries answer as an idle program (the setting off, nothing added), so that a controller
  // reached before the program is wired makes no shared objects of its own.
  struct Environment {
    std::function<bool()> draggingIconsToDock;   // the setting
    std::function<bool()> isDragDropModeActive;  // the tiles' rearranging mode
    std::function<bool()> hasApplicationDelegate;
    std::function<void(const QList<AppInfo>&, qsizetype index)> addFavorites;  // the favourites row's store
  };

  // The last pressed tile: its application, icon edge (points) and the vector from the pointer to
  // the icon's centre on screen.
  struct PressedIcon {
    QUuid appId;
    double size = 0;
    QPointF centerFromMouse;
  };
  // The session's anchor, its picture's edge and the vector from the pointer to its centre.
  struct DraggedImage {
    AppInfo app;
    double size = 0;
    QPointF centerFromMouse;
  };

  static constexpr double kDefaultImageSize = 80;
  static constexpr double kStackStep = 4;
  static constexpr int kStackSteps = 3;
  static constexpr double kCancelScale = 1.35;
  static constexpr double kCancelDuration = 0.09333333333333334;
  static constexpr double kCancelHideDelay = 0.05;
  static constexpr double kCancelStartOpacity = 0.84;

  explicit DockDragController(FavoritesRowDropTarget& favoritesRow, Environment environment = {});
  ~DockDragController() override;
  // Over the favourites row's shared drop target; the composition root gives its environment.
  static DockDragController& shared();
  void setEnvironment(Environment environment) { env_ = std::move(environment); }

  // A press on a tile began: remembers where in its icon the pointer is (or forgets the last one).
  void recordIconPress(const AppInfo& app, double iconSize);
  // The list view places its lifted icon itself.
  void setPressedIcon(std::optional<PressedIcon> icon) { pressedIcon_ = std::move(icon); }
  const std::optional<PressedIcon>& pressedIcon() const { return pressedIcon_; }

  // Whether a drag may leave for the Dock: the setting is on, the caller does not veto it and the
  // tiles are not being rearranged.
  bool canDragToDock(std::optional<bool> veto) const;
  // Begins a session of `anchor` and the draggable others of `selection` (empty for one tile).
  // `recordGesture`: the caller's own drag gesture is ended with a release when the session ends.
  // `useGate`: `canDragToDock` decides; without it only the rearranging mode refuses. False when
  // no session began; nothing changed then.
  bool beginDragSession(const AppInfo& anchor, const QList<AppInfo>& selection, std::optional<bool> veto,
                        bool recordGesture, bool useGate);
  bool isSessionActive() const { return isSessionActive_; }

  // The host view sessions start from: the first one registered keeps the role while it lives.
  void registerHostView(kit::View& view);
  kit::View* hostView() const { return hostView_.lock().get(); }

  const std::optional<DraggedImage>& draggedImage() const { return draggedImage_; }
  const QList<AppInfo>& draggedApps() const { return draggedApps_; }
  const QList<AppInfo>& draggedOthers() const { return draggedOthers_; }

  // The picture of `app` at `size` points for a backing scale.
  static QImage dragImage(const AppInfo& app, double size, double scale);

  // The cancel overlay: a window over the screen, up and clear during a session.
  kit::Window* cancelOverlayWindow() const { return cancelOverlayWindow_.get(); }
  const kit::LayerPtr& cancelOverlayLayer() const { return cancelOverlayLayer_; }

  // kit::DraggingSource
  int draggingSourceOperationMask() const override { return kit::DragOperation::copy; }
  void draggingSessionMoved(QPointF screenPoint) override;
  void draggingSessionEnded(QPointF screenPoint, int operation) override;

 private:
  void installEventMonitor();
  void prepareCancelOverlay(const AppInfo& app, double size, QPointF centre, double scale);
  void playCancelAnimation(QPointF point);
  void hideCancelOverlay();
  // The pointer in the main window's content, when the window is there.
  std::optional<QPointF> pointerInMainWindow() const;
  bool settingOn() const { return env_.draggingIconsToDock && env_.draggingIconsToDock(); }
  bool dragDropModeActive() const { return env_.isDragDropModeActive && env_.isDragDropModeActive(); }

  FavoritesRowDropTarget& favoritesRow_;
  Environment env_;

  std::weak_ptr<kit::View> hostView_;
  bool monitorsInstalled_ = false;
  std::optional<kit::MonitorToken> monitor_;
  std::optional<kit::Event> lastDragEvent_;
  std::weak_ptr<kit::Window> gestureWindow_;
  std::optional<QPointF> gesturePressLocation_;
  std::optional<PressedIcon> pressedIcon_;
  std::optional<DraggedImage> draggedImage_;
  QList<AppInfo> draggedOthers_;
  QList<AppInfo> draggedApps_;
  bool isSessionActive_ = false;
  // Sessions begun so far: the list drag a session set is emptied only while no newer one runs.
  quint64 listDragGeneration_ = 0;

  std::shared_ptr<kit::Window> cancelOverlayWindow_;
  kit::LayerPtr cancelOverlayLayer_;
  quint64 cancelOverlayGeneration_ = 0;
  // Delayed work holds this weakly: a controller made for a test may go first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The invisible view in the launcher's window that sessions start from.
class DockDragHostView final : public kit::View {
 public:
  explicit DockDragHostView(DockDragController& controller);
  kit::View* hitTest(QPointF) override { return nullptr; }
  void viewDidMoveToWindow() override;
  void update() override;

 private:
  DockDragController& controller_;
};
