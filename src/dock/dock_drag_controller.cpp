/*
 * Carries one drag of application icons from press to landing. recordIconPress notes where the
 * icon was grabbed, beginDragSession fixes the list of applications and starts the system drag
 * with this object as its source, and the source callbacks then drive the favourites row and the
 * ending. The cancel overlay is put up transparent at the start, so a cancelled drag only has to
 * animate it. Two counters, one for the list drag and one for the overlay, let delayed clean-up
 * see that newer work has taken over.
 */
#include "dock/dock_drag_controller.h"

#include "dock/favorites_row_drop_target.h"
#include "dock/launcher_list_drag.h"
#include "grid/icon_cache.h"
#include "grid/icon_press_tracking.h"
#include "grid/launch_icon_flight.h"
#include "kit/animation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "window/main_window_lookup.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace {

// Each dragged item becomes a file URL made from its path, so empty slots and folder tiles are
// left out, both as anchor and among the others.
bool isDraggable(const AppInfo& app) { return !app.isEmptyIcon && !app.isFolderTile(); }

bool containsId(const QList<AppInfo>& apps, const QUuid& id) {
  return std::any_of(apps.cbegin(), apps.cend(), [&id](const AppInfo& app) { return app.id == id; });
}

// Over every space, standing still, out of window cycling, beside full-screen windows.
constexpr quint32 kIgnoresCycle = 0x40;
constexpr quint32 kOverlayCollectionBehavior = kit::CollectionBehavior::canJoinAllSpaces |
                                               kit::CollectionBehavior::stationary | kIgnoresCycle |
                                               kit::CollectionBehavior::fullScreenAuxiliary;

// The launcher's main window, shown or not.
kit::Window* mainWindow() {
  for (kit::Window* window : kit::application().windows()) {
    if (isMainWindow(*window)) return window;
  }
  return nullptr;
}

// Where an event happened on screen, as `window` places it.
QPointF screenLocation(const kit::Event& event, const kit::Window& window) {
  // locationInWindow is relative to the event's own window, so it may be converted only through
  // that same window.
  if (event.window == &window) return window.convertPointToScreen(event.locationInWindow);
  return event.locationOnScreen;
}

double backingScale(const kit::Window& window) {
  const std::optional<kit::ScreenInfo> screen = window.screen();
  // A window that is on no screen is treated as having a scale of 1.
  return screen ? screen->backingScale : 1.0;
}

void removeSublayers(const kit::LayerPtr& root) {
  // Loops over a copy, because removing a layer changes the list being walked.
  for (const kit::LayerPtr& sublayer : std::vector<kit::LayerPtr>(root->sublayers())) sublayer->removeFromSuperlayer();
}

class ClearView final : public kit::View {
 public:
  using kit::View::View;
  kit::View* hitTest(QPointF) override { return nullptr; }
};

}  // namespace

DockDragController::DockDragController(FavoritesRowDropTarget& favoritesRow, Environment environment)
    : favoritesRow_(favoritesRow), env_(std::move(environment)) {}

DockDragController::~DockDragController() {
  // The monitor's callback holds a plain pointer to this object, so it has to be removed before
  // the object goes.
  if (monitor_ && kit::hasBackend()) kit::application().removeMonitor(*monitor_);
  if (cancelOverlayWindow_ && kit::hasBackend()) cancelOverlayWindow_->orderOut();
}

DockDragController& DockDragController::shared() {
  // Allocated once and not deleted, so its destructor does not run at exit and the returned
  // reference stays valid.
  static auto* controller = new DockDragController(FavoritesRowDropTarget::shared());
  return *controller;
}

// --- Presses and the gate

void DockDragController::recordIconPress(const AppInfo& app, double iconSize) {
  // Cleared first, so that an early return below leaves no icon from an earlier press. A drag then
  // uses the default size, centred on the pointer.
  pressedIcon_.reset();
  const IconPressMouseState::PressState& press = IconPressMouseState::pressState();
  if (!settingOn() || app.isEmptyIcon || press.awaitingPressStart) return;
  if (!env_.hasApplicationDelegate || !env_.hasApplicationDelegate()) return;
  kit::Window* window = findVisibleMainWindow();
  if (!window) return;
  const std::optional<QRectF> frame =
      AppLaunchIconFlight::markerScreenFrame(AppLaunchIconFlight::gridMarkerId(app.id), *window);
  if (!frame) return;
  const QPointF pressed = window->convertPointToScreen(press.pressStart);
  // The offset keeps the picture from jumping. With the centre at (100, 100) and a press at (90,
  // 95) it is (10, 5); a drag starting at (200, 200) puts the centre at (210, 205).
  pressedIcon_ = PressedIcon{app.id, iconSize, frame->center() - pressed};
}

bool DockDragController::canDragToDock(std::optional<bool> veto) const {
  // A caller without an opinion passes no value, which counts as no veto.
  if (!settingOn() || veto.value_or(false)) return false;
  return !dragDropModeActive();
}

QImage DockDragController::dragImage(const AppInfo& app, double size, double scale) {
  const int pixels = static_cast<int>(std::round(size * scale));
  if (std::optional<QImage> image = IconCache::rasterize(app.icon, pixels); image && !image->isNull()) {
    // The ratio comes from the rounded pixel count, so the picture keeps its exact size in points.
    // Size 33 at scale 1.5 gives 50 pixels, and 50 / (50 / 33) is 33 again.
    image->setDevicePixelRatio(double(pixels) / size);
    return *image;
  }
  return app.icon;
}

// --- The session

bool DockDragController::beginDragSession(const AppInfo& anchor, const QList<AppInfo>& selection,
                                          std::optional<bool> veto, bool recordGesture, bool useGate) {
  if (useGate ? !canDragToDock(veto) : dragDropModeActive()) return false;
  if (isSessionActive_) return false;  // one drag at a time: the running one keeps its state
  const std::shared_ptr<kit::View> host = hostView_.lock();
  if (!host || !isDraggable(anchor)) return false;

  // The system drag has to start from a mouse event. The one saved by the monitor comes first,
  // then the application's current one; with neither, no session begins.
  std::optional<kit::Event> event = lastDragEvent_;
  if (!event && kit::application().currentEvent()) event = *kit::application().currentEvent();
  kit::Window* window = host->window();
  if (!event || !window) return false;

  std::optional<PressedIcon> icon;
  // A remembered press on another tile says nothing about this anchor, so its size and offset are
  // ignored.
  if (pressedIcon_ && pressedIcon_->appId == anchor.id) icon = pressedIcon_;
  const double size = icon ? icon->size : kDefaultImageSize;
  const QPointF mouse = screenLocation(*event, *window);
  const QPointF centre = mouse + (icon ? icon->centerFromMouse : QPointF());
  const double scale = backingScale(*window);
  // Goes from the centre to the corner in screen coordinates, then through the window to the host
  // view, whose coordinates the drag items use. For size 80 and centre (210, 205) the corner is
  // (170, 165).
  const QPointF corner = window->convertPointFromScreen(centre - QPointF(size / 2, size / 2));
  const QRectF frame = host->convertRectFrom(QRectF(corner, QSizeF(size, size)), nullptr);

  if (recordGesture) {
    gestureWindow_ = window->weak_from_this();
    const IconPressMouseState::PressState& press = IconPressMouseState::pressState();
    // If no press start was recorded, the drag event's own location stands in for it when the
    // gesture is released at the end.
    gesturePressLocation_ = press.awaitingPressStart ? event->locationInWindow : press.pressStart;
  } else {
    gestureWindow_.reset();
    gesturePressLocation_.reset();
  }
  draggedImage_ = DraggedImage{anchor, size, centre - mouse};
  prepareCancelOverlay(anchor, size, centre, scale);

  QList<AppInfo> others;
  for (const AppInfo& app : selection) {
    if (app.id != anchor.id && isDraggable(app)) others.append(app);
  }
  draggedOthers_ = others;
  draggedApps_.clear();
  // An anchor inside the selection keeps its place there; otherwise it goes first. Dragging B out
  // of A, B, C gives A, B, C, with A as the list drag's application, while dragging D with that
  // selection gives D, A, B, C.
  if (containsId(selection, anchor.id)) {
    for (const AppInfo& app : selection) {
      if (app.id == anchor.id || containsId(others, app.id)) draggedApps_.append(app);
    }
  } else {
    draggedApps_ = QList<AppInfo>{anchor} + others;
  }
  isSessionActive_ = true;
  // Makes the clean-up still queued by the previous session skip, which would otherwise empty the
  // list drag set just below.
  ++listDragGeneration_;
  launcherListDragApp() = draggedApps_.first();
  launcherListDragOthers() = draggedApps_.mid(1);

  // The others stack down and to the right of the anchor, at most three steps deep.
  QList<kit::DraggingItem> items{{QUrl::fromLocalFile(anchor.path), frame, dragImage(anchor, size, scale)}};
  for (qsizetype i = 0; i < others.size(); ++i) {
    // The offsets are 4, 8 and 12 points, and 12 for each further icon, so a large selection does
    // not spread out.
    const double d = double(std::min<qsizetype>(i + 1, kStackSteps)) * kStackStep;
    items.append({QUrl::fromLocalFile(others[i].path), frame.translated(d, d), dragImage(others[i], size, scale)});
  }
  if (!kit::DragSession::begin(*host, items, *event, *this)) {
    // The desktop refused: as if nothing had been asked.
    draggedImage_.reset();
    draggedOthers_.clear();
    draggedApps_.clear();
    isSessionActive_ = false;
    launcherListDragApp().reset();
    launcherListDragOthers().clear();
    gestureWindow_.reset();
    gesturePressLocation_.reset();
    // prepareCancelOverlay has already put the overlay window on screen, so a refused drag must
    // take it down again.
    ++cancelOverlayGeneration_;
    hideCancelOverlay();
    return false;
  }
  return true;
}

std::optional<QPointF> DockDragController::pointerInMainWindow() const {
  kit::Window* window = mainWindow();
  if (!window || !window->contentView()) return std::nullopt;
  // Asks for the pointer's present place in the window instead of converting the session's screen
  // point.
  return window->mouseLocationOutsideOfEventStream();
}

void DockDragController::draggingSessionMoved(QPointF) {
  if (!draggedImage_ || !favoritesRow_.rowFrame) return;
  favoritesRow_.updateHover(pointerInMainWindow());
}

// A drag can end in three ways. If nobody took it and the pointer is over the favourites row, the
// applications are added there; if a target took it, the overlay just goes; otherwise the cancel
// animation plays. The session state is cleared afterwards, because these branches still read it.
void DockDragController::draggingSessionEnded(QPointF screenPoint, int operation) {
  std::optional<int> index;
  if (operation == kit::DragOperation::none && favoritesRow_.rowFrame) {
    if (const std::optional<QPointF> pointer = pointerInMainWindow()) index = favoritesRow_.insertionIndex(*pointer);
  }
  if (favoritesRow_.hoverIndex()) favoritesRow_.setHoverIndex(std::nullopt);
  if (index && draggedImage_) {
    ++cancelOverlayGeneration_;
    hideCancelOverlay();
    if (env_.addFavorites) {
      env_.addFavorites(draggedApps_.isEmpty() ? QList<AppInfo>{draggedImage_->app} : draggedApps_, *index);
    }
  } else if (draggedImage_) {
    if (operation != kit::DragOperation::none) {
      ++cancelOverlayGeneration_;
      hideCancelOverlay();
    } else {
      // Adds the grab offset, so the animation starts where the icon's centre was and not at the
      // pointer.
      playCancelAnimation(screenPoint + draggedImage_->centerFromMouse);
    }
  }

  draggedImage_.reset();
  draggedOthers_.clear();
  draggedApps_.clear();
  isSessionActive_ = false;
  // Emptied on a later turn of the main queue, so code that runs before then can still read the
  // list drag.
  kit::mainQueue().async([this, alive = std::weak_ptr<int>(lifetime_), generation = listDragGeneration_] {
    if (alive.expired() || generation != listDragGeneration_) return;  // a newer session owns them now
    launcherListDragApp().reset();
    launcherListDragOthers().clear();
  });
  IconPressMouseState::endPress();
  if (const std::shared_ptr<kit::Window> window = gestureWindow_.lock()) {
    // The system drag took over the mouse, so the caller's own gesture is ended here explicitly.
    // The window is held weakly and may have gone in the meantime.
    window->endHostingViewDrag(gesturePressLocation_);
  }
  gestureWindow_.reset();
  gesturePressLocation_.reset();
}

// --- The host view and the event monitor

void DockDragController::registerHostView(kit::View& view) {
  if (hostView_.expired()) hostView_ = view.weak_from_this();
  installEventMonitor();
}

void DockDragController::installEventMonitor() {
  // The controller needs just one monitor, however many host views register.
  if (monitorsInstalled_) return;
  monitorsInstalled_ = true;
  monitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp | kit::EventMasks::leftMouseDragged,
      [this](const kit::Event& event) -> std::optional<kit::Event> {
        lastDragEvent_ = event;
        // Passed on unchanged: the monitor only watches, and the click or drag still reaches its
        // view.
        return event;
      });
}

DockDragHostView::DockDragHostView(DockDragController& controller) : kit::View(QRectF()), controller_(controller) {}

void DockDragHostView::viewDidMoveToWindow() {
  // Also called when the view leaves its window, and then there is nothing to register.
  if (!window()) return;
  std::weak_ptr<kit::View> weak = weak_from_this();
  DockDragController* controller = &controller_;
  kit::mainQueue().async([weak, controller] {
    if (const std::shared_ptr<kit::View> view = weak.lock()) controller->registerHostView(*view);
  });
}

// Registering again lets this view take over the role once the earlier host has been destroyed.
void DockDragHostView::update() { controller_.registerHostView(*this); }

// --- The cancel animation

void DockDragController::prepareCancelOverlay(const AppInfo& app, double size, QPointF centre, double scale) {
  // Retires a hide still waiting from an earlier cancel animation, which would otherwise take this
  // session's overlay down.
  ++cancelOverlayGeneration_;
  const kit::Screens& screens = kit::backend().screens();
  std::optional<kit::ScreenInfo> screen = screens.screenAt(centre);
  if (!screen) screen = screens.mainScreen();
  if (!screen) return;
  // Drawn at the size the animation grows to, so it stays sharp. An 80-point icon at scale 2 gives
  // 108 points, or 216 pixels; the contents scale of 2.7 set below brings that back to 80.
  const QImage picture = dragImage(app, kCancelScale * size, scale);
  if (picture.isNull()) return;
  // Created once and reused by later sessions, which only adjust its frame and replace its layer.
  if (!cancelOverlayWindow_) {
    cancelOverlayWindow_ = kit::Window::create(QRectF(), kit::WindowStyle::borderless);
    cancelOverlayWindow_->setOpaque(false);
    cancelOverlayWindow_->setBackgroundColor(QColor(0, 0, 0, 0));
    cancelOverlayWindow_->setHasShadow(false);
    cancelOverlayWindow_->setIgnoresMouseEvents(true);
    cancelOverlayWindow_->setReleasedWhenClosed(false);
    cancelOverlayWindow_->setLevel(kit::WindowLevel::dragging);
    cancelOverlayWindow_->setCollectionBehavior(kOverlayCollectionBehavior);
    cancelOverlayWindow_->setContentView(std::make_shared<ClearView>(QRectF()));
  }
  if (cancelOverlayWindow_->frame() != screen->frame) cancelOverlayWindow_->setFrame(screen->frame, false);
  // Without this the layer changes would be animated implicitly.
  kit::Transaction::withoutActions([&] {
    const kit::LayerPtr& root = cancelOverlayWindow_->contentView()->layer();
    removeSublayers(root);
    kit::LayerPtr layer = kit::Layer::create(QStringLiteral("cancelOverlay"));
    layer->setContents(picture);
    layer->setContentsGravity(kit::ContentsGravity::Resize);
    layer->setContentsScale(kCancelScale * scale);
    layer->setBounds(QRectF(0, 0, size, size));
    // Stays invisible for the whole drag; only the fade animation makes it show.
    layer->setOpacity(0);
    root->addSublayer(layer);
    cancelOverlayLayer_ = std::move(layer);
  });
  cancelOverlayWindow_->orderFrontRegardless();
}

void DockDragController::playCancelAnimation(QPointF point) {
  if (!cancelOverlayLayer_ || !cancelOverlayWindow_) return;
  const kit::LayerPtr layer = cancelOverlayLayer_;
  // Layer positions are relative to the overlay window. With the window's corner at (1440, 0), the
  // screen point (1500, 300) becomes (60, 300).
  kit::Transaction::withoutActions([&] { layer->setPosition(point - cancelOverlayWindow_->frame().topLeft()); });
  const auto configure = [](kit::BasicAnimation& animation) {
    animation.timingFunction = kit::TimingFunction::easeInEaseOut();
    animation.duration = kCancelDuration;
    animation.fillMode = kit::FillMode::Both;
    // Together with the fill mode this holds the end state, grown and fully faded, until the layer
    // is removed.
    animation.removedOnCompletion = false;
  };
  kit::BasicAnimation grow(QStringLiteral("transform.scale"));
  grow.from = 1.0;
  grow.to = kCancelScale;
  configure(grow);
  kit::BasicAnimation fade(QStringLiteral("opacity"));
  fade.from = kCancelStartOpacity;
  fade.to = 0.0;
  configure(fade);
  // One transaction makes both animations start together, and the flush sends them off without
  // waiting for the end of the run loop turn.
  kit::Transaction::begin();
  layer->addAnimation(grow, QStringLiteral("cancelGrow"));
  layer->addAnimation(fade, QStringLiteral("cancelFade"));
  kit::Transaction::commit();
  kit::Transaction::flush();
  const quint64 generation = ++cancelOverlayGeneration_;
  // Runs about 0.14 s later, shortly after the fade ends. A session begun in that time has raised
  // the counter, and its overlay is left alone.
  kit::mainQueue().after(kCancelDuration + kCancelHideDelay, [this, alive = std::weak_ptr<int>(lifetime_), generation] {
    if (!alive.expired() && generation == cancelOverlayGeneration_) hideCancelOverlay();
  });
}

void DockDragController::hideCancelOverlay() {
  if (!cancelOverlayWindow_) return;
  cancelOverlayWindow_->orderOut();
  kit::Transaction::withoutActions([this] { removeSublayers(cancelOverlayWindow_->contentView()->layer()); });
  // With no layer, playCancelAnimation does nothing until the next session prepares one. The
  // window itself is kept.
  cancelOverlayLayer_.reset();
}
