#include "kit/window_server_qt.h"

#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/compositor.h"
#include "kit/cursor.h"
#include "kit/event_qt.h"
#include "kit/hot_keys.h"
#include "kit/image_memory.h"
#include "kit/menu.h"
#include "kit/multitouch_reader.h"
#include "kit/spaces.h"
#include "kit/notification_center.h"
#include "kit/panel.h"
#include "kit/panel_qt.h"
#include "kit/pasteboard.h"
#include "kit/pasteboard_drag.h"
#include "kit/standard_output.h"
#include "kit/status_item.h"
#include "kit/url_handler_registry.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QApplication>
#include <QBackingStore>
#include <QDropEvent>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QToolTip>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDrag>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QShowEvent>
#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QTabletEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>

// Xlib after every Qt header: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

// Below, KeyPress, Expose, CursorShape and None are Qt's names again.
#undef Bool
#undef ButtonPress
#undef ButtonRelease
#undef CursorShape
#undef Expose
#undef FocusIn
#undef FocusOut
#undef KeyPress
#undef KeyRelease
#undef None
#undef Status
#undef Unsorted

namespace kit {
namespace {

constexpr unsigned kShiftMask = ShiftMask, kControlMask = ControlMask, kMod1Mask = Mod1Mask, kMod4Mask = Mod4Mask;
constexpr unsigned kButton1Mask = Button1Mask, kButton2Mask = Button2Mask, kButton3Mask = Button3Mask;

ModifierFlags flagsFromX11(unsigned mask) {
  ModifierFlags f = 0;
  if (mask & kShiftMask) f |= ModifierFlag::shift;
  if (mask & kControlMask) f |= ModifierFlag::command;
  if (mask & kMod1Mask) f |= ModifierFlag::option;
  if (mask & kMod4Mask) f |= ModifierFlag::control;
  if (mask & LockMask) f |= ModifierFlag::capsLock;
  return f;
}

// X keysyms of the keys the kit's table names, to Qt keys.
std::optional<int> qtKeyFromKeysym(unsigned long sym) {
  if (sym >= 0x20 && sym <= 0x7e) return static_cast<int>(QChar(static_cast<char16_t>(sym)).toUpper().unicode());
  if (sym >= 0xffbe && sym <= 0xffd1) return Qt::Key_F1 + static_cast<int>(sym - 0xffbe);
  static const QHash<unsigned long, int> special{
      {0xff0d, Qt::Key_Return}, {0xff1b, Qt::Key_Escape}, {0xff09, Qt::Key_Tab}, {0xff08, Qt::Key_Backspace},
      {0xff51, Qt::Key_Left},   {0xff52, Qt::Key_Up},     {0xff53, Qt::Key_Right}, {0xff54, Qt::Key_Down},
      {0xffff, Qt::Key_Delete}, {0xff50, Qt::Key_Home},   {0xff57, Qt::Key_End},   {0xff55, Qt::Key_PageUp},
      {0xff56, Qt::Key_PageDown}, {0xff8d, Qt::Key_Enter}, {0xffe1, Qt::Key_Shift}, {0xffe2, Qt::Key_Shift},
      {0xffe3, Qt::Key_Control}, {0xffe4, Qt::Key_Control}, {0xffe9, Qt::Key_Alt}, {0xffea, Qt::Key_Alt},
      {0xffeb, Qt::Key_Meta},   {0xffec, Qt::Key_Meta},
  };
  if (const auto it = special.constFind(sym); it != special.constEnd()) return *it;
  return std::nullopt;
}

// The keysym of a Qt key, for grabs: the reverse of the table above.
std::optional<unsigned long> keysymFromQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned long>(key - Qt::Key_A + 'a');
  if (key >= 0x20 && key <= 0x7e) return static_cast<unsigned long>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return 0xffbeUL + static_cast<unsigned long>(key - Qt::Key_F1);
  static const QHash<int, unsigned long> special{
      {Qt::Key_Return, 0xff0d}, {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09}, {Qt::Key_Backspace, 0xff08},
      {Qt::Key_Left, 0xff51},   {Qt::Key_Up, 0xff52},     {Qt::Key_Right, 0xff53}, {Qt::Key_Down, 0xff54},
      {Qt::Key_Delete, 0xffff}, {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},   {Qt::Key_PageUp, 0xff55},
      {Qt::Key_PageDown, 0xff56}, {Qt::Key_Enter, 0xff8d},
  };
  if (const auto it = special.constFind(key); it != special.constEnd()) return *it;
  return std::nullopt;
}

// The keyboard's search key. A grab of F19 takes it too: the remapped Spotlight key arrives as
// F19 on the platform the shortcut code was written for.
constexpr unsigned long kSearchKeysym = 0x1008FF1B;

constexpr unsigned kLockMask = LockMask, kMod2Mask = Mod2Mask;  // caps lock and, as a rule, num lock

unsigned x11ModifiersOf(ModifierFlags flags) {
  unsigned m = 0;
  if (flags & ModifierFlag::shift) m |= kShiftMask;
  if (flags & ModifierFlag::command) m |= kControlMask;
  if (flags & ModifierFlag::option) m |= kMod1Mask;
  if (flags & ModifierFlag::control) m |= kMod4Mask;
  return m;
}

// Xlib reports a refused grab (BadAccess) asynchronously, through the process's error handler,
// which must not be the one that swallows or exits: grabs run under this one, then XSync.
bool gGrabRefused = false;
int recordGrabError(X11Library::Display*, X11Library::ErrorEvent* error) {
  if (error && error->error_code == X11Library::kBadAccess) gGrabRefused = true;
  return 0;
}

// The modifier keys by keysym: the kit's key code of each, left and right apart.
struct ModifierKey {
  unsigned long keysym;
  quint16 keyCode;
  ModifierFlags flag;
};
constexpr std::array<ModifierKey, 8> kModifierKeys{{
    {0xffe1, KeyCode::shift, ModifierFlag::shift},
    {0xffe2, KeyCode::rightShift, ModifierFlag::shift},
    {0xffe3, KeyCode::command, ModifierFlag::command},
    {0xffe4, KeyCode::rightCommand, ModifierFlag::command},
    {0xffe9, KeyCode::option, ModifierFlag::option},
    {0xffea, KeyCode::rightOption, ModifierFlag::option},
    {0xffeb, KeyCode::control, ModifierFlag::control},
    {0xffec, KeyCode::rightControl, ModifierFlag::control},
}};

// Touchpad pinches over the program's windows become the multitouch reader's frames.
void feedPinchFrames(const QNativeGestureEvent& gesture) {
  static PinchFrameSource source;
  const double now = hasBackend() ? clock().mediaTime() : 0;
  switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture: source.begin(gesture.fingerCount()); break;
    case Qt::ZoomNativeGesture: source.zoom(gesture.value(), now); break;
    case Qt::EndNativeGesture: source.end(now); break;
    default: break;
  }
}


Qt::CursorShape qtCursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::arrow: return Qt::ArrowCursor;
    case CursorShape::pointingHand: return Qt::PointingHandCursor;
    case CursorShape::openHand: return Qt::OpenHandCursor;
    case CursorShape::closedHand: return Qt::ClosedHandCursor;
    case CursorShape::iBeam: return Qt::IBeamCursor;
    case CursorShape::crosshair: return Qt::CrossCursor;
    case CursorShape::resizeLeftRight: return Qt::SizeHorCursor;
    case CursorShape::resizeUpDown: return Qt::SizeVerCursor;
    case CursorShape::operationNotAllowed: return Qt::ForbiddenCursor;
    case CursorShape::dragCopy: return Qt::DragCopyCursor;
  }
  return Qt::ArrowCursor;
}

QString keySequenceText(const MenuItem& item) {
  QString key = item.keyEquivalent();
  if (key.isEmpty()) return {};
  ModifierFlags mask = item.keyEquivalentModifierMask();
  if (key.size() == 1 && key.at(0).isLetter() && key.at(0).isUpper()) mask |= ModifierFlag::shift;
  static const QHash<QString, QString> names{{QStringLiteral("\r"), QStringLiteral("Return")},
                                             {QStringLiteral("\x1b"), QStringLiteral("Esc")},
                                             {QStringLiteral("\t"), QStringLiteral("Tab")},
                                             {QStringLiteral("\x7f"), QStringLiteral("Backspace")},
                                             {QStringLiteral(" "), QStringLiteral("Space")}};
  key = names.value(key, key.toUpper());
  return QKeySequence(QKeySequence::fromString(key)[0].key() | qtModifiersFromFlags(mask)).toString(QKeySequence::NativeText);
}

// --- Windows

// Work that waits for the next frame any window draws; it runs on the loop's next turn, once
// that frame has gone to the screen.
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& afterNextFrame() {
  static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> work;
  return work;
}

void runAfterNextFrame() {
  auto& work = afterNextFrame();
  if (work.empty()) return;
  for (auto& [context, action] : std::exchange(work, {})) {
    if (context) QTimer::singleShot(0, context.data(), std::move(action));
  }
}

// Whether the desktop blends windows over what lies below them: anywhere but on an X server
// without a compositing manager.
bool desktopBlendsWindows() {
  const X11Library& x11 = X11Library::shared();
  return !x11.available() || x11.compositingManagerRunning();
}

class WindowWidget final : public QWidget {
 public:
  WindowWidget(Window& window, Clock& clock, Compositor& compositor)
      : window_(window), clock_(clock), compositor_(compositor) {
    setMouseTracking(true);
    setAcceptDrops(true);
    // A click on the window's drawing leaves the keyboard focus where the kit's first responder
    // put it: a hosted text field keeps the keys (Qt would otherwise move them to this widget
    // while the kit still counts the field as first responder). Without a focused control, keys
    // come here anyway.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setSingleShot(true);
    QObject::connect(&frameTimer_, &QTimer::timeout, this, [this] {
      // A change of the tree may show anywhere; the animations alone change only their area.
      if (std::exchange(wholeFrame_, false) || !animatedArea_) update();
      else update(*animatedArea_);
    });
    pacingTimer_.setTimerType(Qt::PreciseTimer);
    pacingTimer_.setSingleShot(true);
    QObject::connect(&pacingTimer_, &QTimer::timeout, this, [this] {
      QEvent request(QEvent::UpdateRequest);
      QCoreApplication::sendEvent(this, &request);
    });
    applyAttributes();
    setGeometry(window_.frame().toRect());
  }

  void applyAttributes() {
    const StyleMask style = window_.styleMask();
    Qt::WindowFlags flags = Qt::Window;
    // Content drawn under the title bar leaves no room for the desktop's own title bar.
    if (!(style & WindowStyle::titled) || (style & WindowStyle::fullSizeContentView)) flags |= Qt::FramelessWindowHint;
    if (window_.level() > WindowLevel::normal) flags |= Qt::WindowStaysOnTopHint;
    if (!window_.hasShadow()) flags |= Qt::NoDropShadowWindowHint;
    // A click-through window takes no input from the desktop either.
    if (window_.ignoresMouseEvents()) flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    // Set before the window is first shown, for a window the program places itself (WindowMover).
    flags |= windowFlags() & Qt::BypassWindowManagerHint;
    if (flags != windowFlags()) {
      const bool visible = isVisible();
      setWindowFlags(flags);
      if (visible) show();
    }
    // An alpha channel only pays where a compositing manager blends the window over what lies
    // below it. Without one the X server shows the clear parts black all the same (and the rest
    // unblended, as an opaque window drawn over black shows it), yet keeps a window-sized
    // offscreen copy of every window with an alpha channel: mapping a full-screen one costs tens
    // of milliseconds. There the window is opaque.
    const bool translucent = (!window_.isOpaque() || window_.backgroundColor().alpha() < 255) && desktopBlends();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
    setWindowTitle(window_.title());
    applyOpacity();
    // Qt turns the state into _NET_WM_STATE_FULLSCREEN on X11; the geometry stays the kit's.
    const bool fullScreen = window_.isFullScreenState();
    if (fullScreen != bool(windowState() & Qt::WindowFullScreen)) {
      setWindowState(fullScreen ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
      if (geometry() != window_.frame().toRect()) setGeometry(window_.frame().toRect());
    }
    const QSizeF minimum = window_.minSize();
    setMinimumSize(minimum.isValid() ? minimum.toSize() : QSize(0, 0));
    applyBlurBehind();
    update();
  }

  // Nothing while another connection sets the opacity (WindowAlphaWriter). After it did, Qt's
  // idea of the opacity shown is stale, and Qt sends only a change of that: an equal value goes
  // out on the process's own connection (the other one's last value is in the server already).
  void applyOpacity() {
    if (window_.isAlphaSetElsewhere()) return;
    const double alpha = window_.alphaValue();
    const QWindow* handle = windowHandle();
    if (std::exchange(opacityTakenBack_, false) && handle && handle->opacity() == alpha && internalWinId() != 0) {
      X11Library::shared().setLongs(internalWinId(), "_NET_WM_WINDOW_OPACITY", X11Library::kCardinalType,
                                    {static_cast<unsigned long>(qRound64(alpha * 0xffffffffu))});
    }
    setWindowOpacity(alpha);
  }
  void opacityTakenBack() { opacityTakenBack_ = true; }

  // Asked once, before the native window is made: its visual is chosen then, so a compositing
  // manager started later counts for the windows made after it.
  bool desktopBlends() {
    if (!desktopBlends_) desktopBlends_ = desktopBlendsWindows();
    return *desktopBlends_;
  }

  // KWin blurs what lies behind a translucent window inside the rectangles of
  // _KDE_NET_WM_BLUR_BEHIND_REGION (device pixels); other window managers ignore the property.
  void applyBlurBehind() {
    const WId id = internalWinId();
    if (id == 0) return;  // set again once the native window exists (showEvent)
    const QRegion region = testAttribute(Qt::WA_TranslucentBackground) ? window_.blurBehindRegion() : QRegion();
    if (region == appliedBlur_) return;
    const X11Library& x11 = X11Library::shared();
    if (!x11.available()) return;
    appliedBlur_ = region;
    if (region.isEmpty()) {
      x11.removeProperty(id, "_KDE_NET_WM_BLUR_BEHIND_REGION");
      return;
    }
    const double ratio = devicePixelRatioF();
    QList<unsigned long> items;
    for (const QRect& r : region) {
      const QRect device(QPoint(qRound(r.x() * ratio), qRound(r.y() * ratio)),
                         QSize(qRound(r.width() * ratio), qRound(r.height() * ratio)));
      items << static_cast<unsigned long>(device.x()) << static_cast<unsigned long>(device.y())
            << static_cast<unsigned long>(device.width()) << static_cast<unsigned long>(device.height());
    }
    x11.setLongs(id, "_KDE_NET_WM_BLUR_BEHIND_REGION", X11Library::kCardinalType, items);
  }

  // A frame soon: at once, or with the next animation frame when that is due within a frame.
  void scheduleFrame() {
    wholeFrame_ = true;
    if (!frameTimer_.isActive() || frameTimer_.remainingTime() > frameInterval()) frameTimer_.start(0);
  }

  int frameInterval() const {
    const double rate = screen() && screen()->refreshRate() > 0 ? screen()->refreshRate() : 60.0;
    return static_cast<int>(1000.0 / rate);
  }

  // Frames follow one another at least a frame interval apart, as a display shows them. A request
  // for one sooner (a hosted control that takes the focus just after the window's first frame, a
  // key typed into a field during an animation) waits for the rest of the interval: drawn at once,
  // its frame would wait inside the backing store for the display server to take in the one
  // before. Qt keeps the region to draw and posts no other request meanwhile; the timer's request
  // draws all of it.
  bool holdsFrameBack() {
    if (lastFrameAt_ < 0) return false;
    const double left = lastFrameAt_ + frameInterval() / 1000.0 - clock_.mediaTime();
    // A request within a millisecond of the interval's end is drawn now: timers come that late.
    if (left <= 0.001) return false;
    if (!pacingTimer_.isActive()) pacingTimer_.start(static_cast<int>(std::ceil(left * 1000.0)));
    return true;
  }

  // While the window's flushing is disabled nothing is painted (the hosted controls neither), so
  // nothing goes to the display server. Meanwhile the backing store is made and its pages faulted
  // in off the main thread: the first frame afterwards is only drawing. Enabling asks for a frame.
  void applyFlushing() {
    const bool disabled = window_.isFlushWindowDisabled();
    if (updatesEnabled() == !disabled) return;
    setUpdatesEnabled(!disabled);
    prepareBackingStore();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    window_.displayIfNeeded();
    // The window may have gone in its own layout pass; from here on the handlers leave it alone.
    if (released_) return;
    QPainter painter(this);
    // A frame of part of the window (a caret's blink) draws only the layers that meet that part.
    if (e->region() != QRegion(rect())) painter.setClipRegion(e->region());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A translucent window's backing store clears what is repainted before each frame; filling it
    // with a clear background again would only write every pixel a second time.
    // The compositor leaves the clearing out where an opaque layer covers the window anyway.
    const QColor background = window_.backgroundColor();
    const QColor clear =
        background.alpha() > 0 || !testAttribute(Qt::WA_TranslucentBackground) ? background : QColor();
    bool animating = false;
    if (View* content = window_.contentView()) {
      Layer& root = *content->layer();
      QPointer<WindowWidget> self(this);
      root.setTreeChangedHandler([self] {
        if (self) self->scheduleFrame();
      });
      animating = compositor_.render(painter, root, clock_.mediaTime(), clear);
    } else if (clear.isValid()) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(rect(), clear);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    traceFrame(e->region());
    lastFrameAt_ = clock_.mediaTime();
    runAfterNextFrame();
    if (animating) scheduleAnimationFrame();
  }

  // The next frame of the running animations: when the next of them changes (a blink holds its
  // value most of the time), over the area they change (all of the window when one moves).
  void scheduleAnimationFrame() {
    const Compositor::Changes& changes = compositor_.changes();
    if (!std::isfinite(changes.next)) return;
    const double ratio = devicePixelRatioF();
    animatedArea_.reset();
    if (changes.area) {
      const QRectF area(changes.area->x() / ratio, changes.area->y() / ratio, changes.area->width() / ratio,
                        changes.area->height() / ratio);
      animatedArea_ = area.toAlignedRect() & rect();
    }
    const double wait = (changes.next - clock_.mediaTime()) * 1000.0;
    const int delay = std::max(frameInterval(), static_cast<int>(std::ceil(std::min(wait, 3.6e6))));
    if (!frameTimer_.isActive() || frameTimer_.remainingTime() > delay) frameTimer_.start(delay);
  }

  void mousePressEvent(QMouseEvent* e) override {
    const double now = clock_.mediaTime();
    const bool quick = now - lastPress_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 &&
                       (e->globalPosition() - lastPressPoint_).manhattanLength() < 5;
    clicks_ = quick ? clicks_ + 1 : 1;
    lastPress_ = now;
    lastPressPoint_ = e->globalPosition();
    send(eventFromQt(*e, clicks_));
    sendPressure(*e);
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    // Laid out before the native window is mapped, so that the first frame already holds the hosted
    // controls where they belong: made or moved during that frame, they would ask for a second
    // one at once, which waits for the display server to take in the first.
    window_.displayIfNeeded();
    if (released_) return;
    applyBlurBehind();
    removeServerBackground();
    prepareBackingStore();
    if (QWindow* handle = windowHandle(); handle && handle != watchedHandle_) {
      if (watchedHandle_) watchedHandle_->removeEventFilter(this);
      watchedHandle_ = handle;
      handle->installEventFilter(this);
    }
  }
  // The native window's exposure is the desktop's word on whether it is on screen: a minimised
  // window, or one on another virtual desktop, is unexposed.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (released_) return false;
    const HandlingScope scope(handling_);
    if (watched == watchedHandle_ && e->type() == QEvent::Expose) reportExposure();
    return QWidget::eventFilter(watched, e);
  }
  void reportExposure() {
    if (released_) return;
    const bool exposed = watchedHandle_ && watchedHandle_->isExposed() && !(windowState() & Qt::WindowMinimized);
    window_.platformExposureChanged(exposed);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    sendPressure(*e);
    send(eventFromQt(*e, clicks_));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    send(eventFromQt(*e, e->buttons() ? clicks_ : 0));
    sendPressure(*e);
  }
  // A pen's pressure; left unaccepted, so that Qt also makes the mouse events of the pen.
  void tabletEvent(QTabletEvent* e) override {
    if (auto pressure = pressureEventFromQt(*e, pressureStage_, pressureLevel_)) send(*pressure);
    e->ignore();
  }
  void wheelEvent(QWheelEvent* e) override { send(eventFromQt(*e)); }
  void keyPressEvent(QKeyEvent* e) override { send(eventFromQt(*e)); }
  void keyReleaseEvent(QKeyEvent* e) override { send(eventFromQt(*e)); }
  void leaveEvent(QEvent*) override { window_.platformPointerLeft(); }

  // Drags over the window: the drop target under the pointer answers; the source object is
  // known only for drags of this process.
  static DraggingInfo draggingInfo(const QDropEvent& e) {
    DraggingInfo info;
    info.locationInWindow = e.position();
    info.isFromThisProcess = e.source() != nullptr;
    if (const QMimeData* data = e.mimeData()) {
      info.fileURLs = data->urls();
      info.text = data->text();
    }
    if (e.possibleActions() & Qt::CopyAction) info.sourceOperations |= DragOperation::copy;
    if (e.possibleActions() & Qt::MoveAction) info.sourceOperations |= DragOperation::move;
    if (e.possibleActions() & Qt::LinkAction) info.sourceOperations |= DragOperation::link;
    return info;
  }
  static Qt::DropAction qtAction(int operation) {
    if (operation & DragOperation::move) return Qt::MoveAction;
    if (operation & DragOperation::copy) return Qt::CopyAction;
    if (operation & (DragOperation::link | DragOperation::generic)) return Qt::LinkAction;
    return Qt::IgnoreAction;
  }
  // The whole window is one widget, and Qt sends no moves to a widget that refused a drag's
  // entry: the entry is taken whatever lies under the pointer (a drag that starts over a row
  // enters there), offering no operation there, and each move answers for its own point.
  void dragEnterEvent(QDragEnterEvent* e) override {
    dragMoveEvent(e);
    if (e->isAccepted()) return;
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const int operation = window_.draggingMoved(draggingInfo(*e));
    if (operation == DragOperation::none) {
      e->ignore();
      return;
    }
    e->setDropAction(qtAction(operation));
    e->accept();
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { window_.draggingLeft(); }
  void dropEvent(QDropEvent* e) override {
    if (window_.performDrop(draggingInfo(*e))) e->acceptProposedAction();
    else e->ignore();
  }
  void moveEvent(QMoveEvent*) override { window_.platformFrameChanged(geometry()); }
  void resizeEvent(QResizeEvent*) override {
    window_.platformFrameChanged(geometry());
    update();
  }
  void closeEvent(QCloseEvent* e) override {
    // The kit decides: a close request goes through the window's delegate.
    e->ignore();
    window_.platformCloseRequested();
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) window_.platformFocusChanged(true);
    // Not every platform unexposes a minimised window.
    if (e->type() == QEvent::WindowStateChange) reportExposure();
    QWidget::changeEvent(e);
  }
  // Tab belongs to the kit's key handling, not to Qt's focus chain.
  bool focusNextPrevChild(bool) override { return false; }
  bool event(QEvent* e) override {
    // A widget whose window has gone only waits for its own deletion.
    if (released_) return e->type() == QEvent::DeferredDelete && QWidget::event(e);
    const HandlingScope scope(handling_);
    if (e->type() == QEvent::UpdateRequest && holdsFrameBack()) return true;
    if (e->type() == QEvent::NativeGesture) {
      const auto* gesture = static_cast<QNativeGestureEvent*>(e);
      feedPinchFrames(*gesture);
      if (auto ev = eventFromQt(*gesture)) send(*ev);
      return true;
    }
    return QWidget::event(e);
  }

 public:
  // Whether one of the widget's own handlers, or one of a control hosted in it, is running (its
  // window may be released from there).
  bool isHandlingEvent() const { return handling_ > 0; }
  void beginHostedHandler() { ++handling_; }
  void endHostedHandler() { --handling_; }
  // The window has gone while this widget's handler runs: the widget no longer reaches it, leaves
  // the screen now and is deleted once the event loop turns.
  void release() {
    released_ = true;
    frameTimer_.stop();
    pacingTimer_.stop();
    if (watchedHandle_) watchedHandle_->removeEventFilter(this);
    hide();
    deleteLater();
  }

 private:
  // Counts the handlers running on the stack, so the widget is not deleted under one of them.
  struct HandlingScope {
    explicit HandlingScope(int& depth) : depth_(depth) { ++depth_; }
    ~HandlingScope() { --depth_; }
    HandlingScope(const HandlingScope&) = delete;
    HandlingScope& operator=(const HandlingScope&) = delete;
    int& depth_;
  };

  // An opaque window draws all of itself, so the X server need not fill it with a background
  // colour each time it is mapped: for a full-screen window that fill takes tens of
  // milliseconds on a server drawing in memory, and every request after the map waits for it.
  // Without the fill, what lay below stays until the first frame.
  void removeServerBackground() {
    const WId id = internalWinId();
    if (id == 0 || id == backgroundRemovedFrom_ || testAttribute(Qt::WA_TranslucentBackground)) return;
    if (X11Library::shared().removeWindowBackground(id)) backgroundRemovedFrom_ = id;
  }

  // The backing store at the window's size, its pages faulted in on a background queue, once per
  // size, while the window holds its frames back and has a native window.
  void prepareBackingStore() {
    if (updatesEnabled() || !windowHandle() || !windowHandle()->handle()) return;
    QBackingStore* store = backingStore();
    if (!store || size().isEmpty() || preparedSize_ == size()) return;
    preparedSize_ = size();
    store->resize(size());
    QPaintDevice* device = store->paintDevice();
    if (device && device->devType() == QInternal::Image) prefaultPixels(*static_cast<const QImage*>(device));
  }

  // With TILEFOLD_FRAME_TRACE set, every frame drawn is reported on the standard error with its
  // wall-clock time, for start-up and show measurements (bench/startup_timing.sh).
  void traceFrame(const QRegion& drawn) const {
    static const bool tracing = qEnvironmentVariableIsSet("TILEFOLD_FRAME_TRACE");
    if (!tracing) return;
    const QRect area = drawn.boundingRect();
    std::fprintf(stderr, "FRAME %lld window=%s alpha=%.2f area=%dx%d+%d+%d\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                 qPrintable(window_.identifier().isEmpty() ? window_.title() : window_.identifier()), window_.alphaValue(),
                 area.width(), area.height(), area.x(), area.y());
  }

  // Pressure of a pointing device that reports it, other than a pen's (its tablet events carry it).
  void sendPressure(const QMouseEvent& e) {
    const QPointingDevice* device = e.pointingDevice();
    if (!device || device->type() == QInputDevice::DeviceType::Stylus ||
        device->type() == QInputDevice::DeviceType::Airbrush) {
      return;
    }
    if (auto pressure = pressureEventFromQt(e, pressureStage_, pressureLevel_)) send(*pressure);
  }

  void send(Event e) {
    // A handler goes on after an event that released the window: the rest of it reaches nothing.
    if (released_) return;
    e.window = &window_;
    e.windowNumber = window_.windowNumber();
    application().sendEvent(e);
  }

  Window& window_;
  Clock& clock_;
  Compositor& compositor_;
  QTimer frameTimer_;
  QTimer pacingTimer_;
  double lastFrameAt_ = -1;  // media time at the end of the last frame drawn; none yet: -1
  // What the next timed frame draws: all of the window after a change of the tree, else the
  // area of the animations (none: all).
  bool wholeFrame_ = false;
  std::optional<QRect> animatedArea_;
  QPointer<QWindow> watchedHandle_;
  QRegion appliedBlur_;
  double lastPress_ = -1;
  QPointF lastPressPoint_;
  std::optional<bool> desktopBlends_;
  bool opacityTakenBack_ = false;
  QSize preparedSize_;
  WId backgroundRemovedFrom_ = 0;
  int pressureStage_ = 0;
  float pressureLevel_ = 0;
  int clicks_ = 0;
  int handling_ = 0;
  bool released_ = false;
};

// A click-through window with a clear background only carries drawings over other windows. On X11
// without a compositing manager its clear parts would be drawn black over whatever lies below, so
// it stays unmapped there.
bool canShowSeeThrough(const Window& window) {
  const bool seeThrough = !window.isOpaque() && window.backgroundColor().alpha() == 0 && window.ignoresMouseEvents();
  return !seeThrough || desktopBlendsWindows();
}

class QtWindowPeer final : public WindowPeer {
 public:
  QtWindowPeer(Window& window, Clock& clock, Compositor& compositor)
      : window_(window), widget_(new WindowWidget(window, clock, compositor)) {}
  // The window may end inside one of its widget's own handlers (a click or a key whose handling
  // lets go of the window): the widget is then deleted once that handler has returned.
  ~QtWindowPeer() override {
    if (!widget_) return;
    if (widget_->isHandlingEvent()) {
      widget_->release();
    } else {
      delete widget_.data();
    }
  }

  void attributesChanged() override {
    if (widget_) widget_->applyAttributes();
  }
  void alphaChanged() override {
    if (widget_) widget_->applyOpacity();
  }
  void frameChanged() override {
    if (widget_ && widget_->geometry() != window_.frame().toRect()) widget_->setGeometry(window_.frame().toRect());
  }
  void orderFront() override {
    if (!widget_) return;
    if (!canShowSeeThrough(window_)) return;
    widget_->show();
    widget_->raise();
  }
  void orderOut() override {
    if (widget_) widget_->hide();
  }
  void makeKey() override {
    if (widget_) widget_->activateWindow();
  }
  void setNeedsDisplay() override {
    if (widget_) widget_->scheduleFrame();
  }
  void flushingChanged() override {
    if (widget_) widget_->applyFlushing();
  }
  void startSystemMove() override {
    if (widget_ && widget_->windowHandle()) widget_->windowHandle()->startSystemMove();
  }
  void alphaTakenBack() override {
    if (widget_) widget_->opacityTakenBack();
  }
  QWidget* widget() const { return widget_; }

 private:
  Window& window_;
  QPointer<WindowWidget> widget_;
};

}  // namespace

Qt::CursorShape qtCursorShape(CursorShape shape) { return qtCursor(shape); }

HostedHandlerScope::HostedHandlerScope(QWidget* host) : host_(host) {
  if (auto* widget = dynamic_cast<WindowWidget*>(host_)) widget->beginHostedHandler();
}

HostedHandlerScope::~HostedHandlerScope() {
  // The host is kept while the count is above zero, so it is still here.
  if (auto* widget = dynamic_cast<WindowWidget*>(host_)) widget->endHostedHandler();
}

QWidget* nativeParentOf(const Window& window) {
  const auto* peer = dynamic_cast<const QtWindowPeer*>(window.peer());
  return peer ? peer->widget() : nullptr;
}

namespace {

// --- Clipboard

class ClipboardPasteboard final : public Pasteboard {
 public:
  ClipboardPasteboard() {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &context_, [this] { ++changes_; });
  }
  qint64 clearContents() override {
    text_ = QString();
    urls_.clear();
    QGuiApplication::clipboard()->clear();
    return changes_;
  }
  void writeString(const QString& text) override {
    text_ = text;
    publish();
  }
  void writeFileURLs(const QList<QUrl>& urls) override {
    urls_ = urls;
    publish();
  }
  QString string() const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
  }
  QList<QUrl> fileURLs() const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QList<QUrl> out;
    if (data && data->hasUrls()) {
      for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) out.append(url);
      }
    }
    return out;
  }
  qint64 changeCount() const override { return changes_; }

 private:
  void publish() {
    auto* data = new QMimeData;
    if (!text_.isNull()) data->setText(text_);
    if (!urls_.isEmpty()) data->setUrls(urls_);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  QObject context_;
  QString text_;
  QList<QUrl> urls_;
  qint64 changes_ = 0;
};

// --- Tray

class TrayPeer final : public StatusItemPeer {
 public:
  explicit TrayPeer(StatusItem& item) : item_(item), icon_(new QSystemTrayIcon) {
    QObject::connect(icon_, &QSystemTrayIcon::activated, icon_, [this](QSystemTrayIcon::ActivationReason) {
      item_.platformClicked();
    });
    update();
  }
  // The item may end with its own click (its menu hides it): the icon, whose activation is still
  // running then, leaves the tray now and goes once the event loop turns.
  ~TrayPeer() override {
    QObject::disconnect(icon_, &QSystemTrayIcon::activated, nullptr, nullptr);
    icon_->hide();
    icon_->deleteLater();
  }
  void update() override {
    QIcon icon = item_.image().isNull() ? QApplication::windowIcon() : QIcon(QPixmap::fromImage(item_.image()));
    icon_->setIcon(icon);
    icon_->setToolTip(item_.toolTip());
    // Shown whether or not a tray runs now: Qt docks a visible icon in a tray that starts later,
    // so a panel started after the program still gets the item. Not while it has no picture:
    // such an icon can be neither seen nor clicked.
    icon_->setVisible(item_.isVisible() && !icon.isNull());
  }

 private:
  StatusItem& item_;
  QSystemTrayIcon* icon_;
};

}  // namespace

// --- The server

struct QtWindowServer::Impl : HotKeyGrabber {
  Clock& clock;
  Compositor compositor;
  X11Library* x11 = nullptr;  // the process's display connection
  ClipboardPasteboard clipboard;
  QTimer globalTimer;
  // The root window's properties that say which window is in front and which workspace shows.
  X11Library::Atom activeWindowAtom = 0, currentDesktopAtom = 0;
  bool activeWindowLookDue = false;  // a change was read; the look at it runs on the next turn
  EventMask watched = 0;
  bool overrideCursor = false;
  // The last outside state seen, to turn polls into events.
  QPoint pointer{-1, -1};
  unsigned mask = 0;
  std::array<char, 32> keys{};
  std::array<char, 32> modifierKeys{};  // the modifier keys' bits of the keymap last seen
  unsigned long activeWindow = 0;
  bool activeWindowSeen = false;  // the first look only learns which window was in front
  long currentDesktop = -1;
  struct Grab {
    quint16 keyCode;
    ModifierFlags modifiers;
    std::vector<unsigned char> xKeycodes;
    unsigned xModifiers;
  };
  std::vector<Grab> grabs;
  std::array<char, 32> grabbedDown{};  // keys held now whose press went to one of the grabs
  std::unique_ptr<QSocketNotifier> x11Events;  // grabbed keys and root pinches on the kit's connection
  int xinputOpcode = -1;                       // set while XInput 2 events on the root window are selected
  bool rootPinchesAvailable = false;           // the server reports touchpad pinches (XInput 2.4)
  // The server reports raw input (XInput 2.1): presses and keys outside are then looked for when
  // they happen. Pointer moves are still polled (see watchGlobalEvents).
  bool rawInputAvailable = false;
  QTimer rawInputPoll;  // one look shortly after pointer motion, many motions coalesced
  bool polling = false;
  PinchFrameSource rootPinch;
  std::optional<RunningApplication> frontmost;
  std::unique_ptr<QMenuBar> menuBar;  // the main menu on a global menu bar
  bool menuBarHeld = false;
  bool menuBarPending = false;  // the main menu changed while the bar was held

  explicit Impl(Clock& c) : clock(c) {
    x11 = &X11Library::shared();
    globalTimer.setTimerType(Qt::PreciseTimer);
    globalTimer.setInterval(16);
    QObject::connect(&globalTimer, &QTimer::timeout, &globalTimer, [this] { pollGlobal(); });
    rawInputPoll.setSingleShot(true);
    rawInputPoll.setTimerType(Qt::PreciseTimer);
    rawInputPoll.setInterval(8);
    QObject::connect(&rawInputPoll, &QTimer::timeout, &rawInputPoll, [this] { pollGlobal(); });
    if (x11->available()) {
      watchXInput();
      watchActiveWindow();
    }
    auto screensChanged = [] {
      if (hasBackend()) notificationCenter().post(AppNotification::didChangeScreenParameters);
    };
    QObject* context = &globalTimer;  // the connections end with the server
    auto watchScreen = [screensChanged, context](QScreen* screen) {
      QObject::connect(screen, &QScreen::geometryChanged, context, screensChanged);
      QObject::connect(screen, &QScreen::availableGeometryChanged, context, screensChanged);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, context, [watchScreen, screensChanged](QScreen* screen) {
      watchScreen(screen);
      screensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, context, screensChanged);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context, screensChanged);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context, [](Qt::ApplicationState state) {
      if (!hasBackend()) return;
      if (state == Qt::ApplicationActive) {
        application().platformActivated();
      } else {
        application().deactivate();
      }
    });
  }

  void deliver(Event e) {
    e.timestamp = clock.mediaTime();
    e.window = nullptr;
    application().deliverGlobalEvent(e);
  }

  void pollGlobal() {
    if (!x11 || !x11->available() || polling) return;
    polling = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{polling};
    readX11Events();
    X11Library::XWindow rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned m = 0;
    if (!x11->queryPointer(x11->display, x11->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &m)) return;
    Application& app = application();
    const QPoint now(rx, ry);
    const ModifierFlags flags = flagsFromX11(m);
    // The pointer belongs to another program when none of ours lies under it.
    const bool outside = !app.windowAt(now);
    if (now != pointer && pointer.x() >= 0 && outside) {
      Event e = Event::mouse((m & kButton1Mask) ? EventType::leftMouseDragged
                             : (m & kButton3Mask) ? EventType::rightMouseDragged : EventType::mouseMoved,
                             now, flags);
      e.locationOnScreen = now;
      deliver(e);
    }
    const unsigned buttons = m & (kButton1Mask | kButton2Mask | kButton3Mask);
    const unsigned changed = buttons ^ (mask & (kButton1Mask | kButton2Mask | kButton3Mask));
    if (changed && outside) {
      auto button = [&](unsigned bit, EventType down, EventType up) {
        if (!(changed & bit)) return;
        Event e = Event::mouse((buttons & bit) ? down : up, now, flags);
        e.locationOnScreen = now;
        deliver(e);
      };
      button(kButton1Mask, EventType::leftMouseDown, EventType::leftMouseUp);
      button(kButton3Mask, EventType::rightMouseDown, EventType::rightMouseUp);
      button(kButton2Mask, EventType::otherMouseDown, EventType::otherMouseUp);
    }
    // While one of the program's windows has the keyboard, Qt reports the modifier keys; the poll
    // then only follows them, so that no press or release is reported twice or lost.
    if (watched & EventMasks::flagsChanged) pollModifierKeys(flags, now, QGuiApplication::focusWindow() == nullptr);
    pointer = now;
    mask = m;
    if (watched & (EventMasks::keyDown | EventMasks::keyUp)) pollKeys(flags, app.isActive());
    // Events that came in while the replies were awaited are queued without waking the notifier.
    if (rawInputAvailable) readX11Events();
  }

  // One flags-changed event per modifier key pressed or released, carrying that key's code (left
  // and right apart) and the flags after it.
  void pollModifierKeys(ModifierFlags pointerFlags, QPoint now, bool report) {
    std::array<char, 32> current{};
    x11->queryKeymap(x11->display, current.data());
    ModifierFlags held = 0;
    struct Change {
      const ModifierKey* key;
      bool down;
    };
    std::vector<Change> changes;
    for (const ModifierKey& key : kModifierKeys) {
      const unsigned char code = x11->keysymToKeycode(x11->display, key.keysym);
      if (!code) continue;
      const char bit = static_cast<char>(1 << (code % 8));
      const bool down = current[code / 8] & bit;
      const bool was = modifierKeys[code / 8] & bit;
      if (was) held |= key.flag;
      if (down != was) changes.push_back({&key, down});
      modifierKeys[code / 8] = static_cast<char>((modifierKeys[code / 8] & ~bit) | (down ? bit : 0));
    }
    const ModifierFlags caps = pointerFlags & ModifierFlag::capsLock;
    if (!report) return;
    for (const Change& change : changes) {
      if (change.down) held |= change.key->flag;
      // A flag stays while the other side's key still holds it.
      const bool otherHeld = std::any_of(kModifierKeys.begin(), kModifierKeys.end(), [&](const ModifierKey& k) {
        if (&k == change.key || k.flag != change.key->flag) return false;
        const unsigned char code = x11->keysymToKeycode(x11->display, k.keysym);
        return code && (modifierKeys[code / 8] & (1 << (code % 8)));
      });
      if (!change.down && !otherHeld) held &= ~change.key->flag;
      Event e = Event::flagsChangedEvent(held | caps, change.key->keyCode);
      e.locationOnScreen = now;
      deliver(e);
    }
  }

  HotKeyGrab grab(quint16 keyCode, ModifierFlags modifiers) override {
    if (!x11 || !x11->available()) return HotKeyGrab::unavailable;
    const std::optional<int> qtKey = qtKeyFromKeyCode(keyCode);
    const std::optional<unsigned long> sym = qtKey ? keysymFromQtKey(*qtKey) : std::nullopt;
    Grab grab{keyCode, modifiers, {}, x11ModifiersOf(modifiers)};
    // Each of the keys that the keyboard has is taken: many keyboards have a search key but no F19.
    if (const unsigned char main = sym ? x11->keysymToKeycode(x11->display, *sym) : 0) grab.xKeycodes.push_back(main);
    if (keyCode == KeyCode::f19) {
      if (const unsigned char search = x11->keysymToKeycode(x11->display, kSearchKeysym)) grab.xKeycodes.push_back(search);
    }
    if (grab.xKeycodes.empty()) return HotKeyGrab::unavailable;
    gGrabRefused = false;
    const X11Library::ErrorHandler previous = x11->setErrorHandler(recordGrabError);
    for (const unsigned char code : grab.xKeycodes) {
      for (const unsigned variant : {0u, kLockMask, kMod2Mask, kLockMask | kMod2Mask}) {
        x11->grabKey(x11->display, code, grab.xModifiers | variant, x11->root, False, GrabModeAsync, GrabModeAsync);
      }
    }
    x11->sync(x11->display, 0);
    const bool refused = gGrabRefused;
    if (refused) releaseGrab(grab);
    x11->setErrorHandler(previous);
    if (refused) return HotKeyGrab::heldElsewhere;
    grabs.push_back(grab);
    watchX11Events();
    return HotKeyGrab::granted;
  }

  void releaseGrab(const Grab& grab) {
    for (const unsigned char code : grab.xKeycodes) {
      for (const unsigned variant : {0u, kLockMask, kMod2Mask, kLockMask | kMod2Mask}) {
        x11->ungrabKey(x11->display, code, grab.xModifiers | variant, x11->root);
      }
    }
    x11->sync(x11->display, 0);
  }

  void ungrab(quint16 keyCode, ModifierFlags modifiers) override {
    const auto it = std::find_if(grabs.begin(), grabs.end(), [&](const Grab& g) {
      return g.keyCode == keyCode && g.modifiers == modifiers;
    });
    if (it == grabs.end()) return;
    const X11Library::ErrorHandler previous = x11->setErrorHandler(recordGrabError);
    releaseGrab(*it);
    x11->setErrorHandler(previous);
    grabs.erase(it);
  }

  // Touchpad pinches outside the program's windows reach the root window on servers with
  // XInput 2.4 (pinches over the program's windows come through Qt). Elsewhere there are none.
  void watchXInput() {
    const auto without = [](const char* why) {
      qInfo().noquote() << QStringLiteral("Multitouch - No pinches outside the program's windows: %1")
                               .arg(QLatin1String(why));
    };
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!x11->queryExtension || !x11->getEventData || !x11->freeEventData || !x11->xiQueryVersion ||
        !x11->xiSelectEvents) {
      without("libXi is not installed");
      return;
    }
    if (!x11->queryExtension(x11->display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
      without("the X server has no XInput extension");
      return;
    }
    int major = 2, minor = 4;
    if (x11->xiQueryVersion(x11->display, &major, &minor) != 0 || major < 2) {
      without("the X server's XInput is older than 2.4");
      return;
    }
    rawInputAvailable = major > 2 || minor >= 1;
    rootPinchesAvailable = major > 2 || minor >= 4;
    if (!rootPinchesAvailable) without("the X server's XInput is older than 2.4");
    if (!rawInputAvailable) return;
    xinputOpcode = opcode;
    selectRootEvents();
    watchX11Events();
  }

  // One selection on the root window holds every XInput event the kit wants there: a new
  // selection replaces the last. Raw input only while outside events are watched, so that a
  // launcher that watches none is not woken by every move of the pointer.
  void selectRootEvents() {
    if (xinputOpcode < 0) return;
    std::array<unsigned char, 4> mask{};
    const auto add = [&mask](int type) { mask[type >> 3] |= static_cast<unsigned char>(1 << (type & 7)); };
    if (rootPinchesAvailable) {
      for (const int type : {X11Library::kXIGesturePinchBegin, X11Library::kXIGesturePinchUpdate,
                             X11Library::kXIGesturePinchEnd}) {
        add(type);
      }
    }
    if (watched) {
      for (const int type : {X11Library::kXIRawKeyPress, X11Library::kXIRawKeyRelease, X11Library::kXIRawButtonPress,
                             X11Library::kXIRawButtonRelease, X11Library::kXIRawMotion}) {
        add(type);
      }
    }
    X11Library::XIEventMask selection{X11Library::kXIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
    const X11Library::ErrorHandler previous = x11->setErrorHandler(recordGrabError);
    x11->xiSelectEvents(x11->display, x11->root, &selection, 1);
    x11->sync(x11->display, 0);
    x11->setErrorHandler(previous);
  }

  // Raw input says that something happened somewhere; the look that follows says what, as a poll
  // would. Presses and key changes are looked at at once; motion shortly after, once for many.
  void rawInputArrived(int type) {
    if (!watched) return;
    // Input read while a look runs is looked at again just after it.
    if (type == X11Library::kXIRawMotion || polling) {
      if (!rawInputPoll.isActive()) rawInputPoll.start();
      return;
    }
    rawInputPoll.stop();
    pollGlobal();
  }

  void handleRootPinch(X11Library::Event& event) {
    X11Library::GenericEventCookie& cookie = event.xcookie;
    if (cookie.extension != xinputOpcode || !x11->getEventData(x11->display, &cookie)) return;
    const auto* pinch = static_cast<const X11Library::XIGesturePinchEvent*>(cookie.data);
    const double now = hasBackend() ? clock.mediaTime() : 0;
    switch (cookie.evtype) {
      case X11Library::kXIGesturePinchBegin: rootPinch.begin(pinch->detail); break;
      case X11Library::kXIGesturePinchUpdate: rootPinch.scaleTo(pinch->scale, now); break;
      case X11Library::kXIGesturePinchEnd: rootPinch.end(now); break;
      default: break;
    }
    x11->freeEventData(x11->display, &cookie);
  }

  // The desktop says which window is in front, and which workspace shows, in properties of the
  // root window: they are looked at when they change, and once now, instead of being asked for
  // every so often (each ask waits for the display server, behind the frames it is copying).
  void watchActiveWindow() {
    activeWindowAtom = x11->internAtom(x11->display, "_NET_ACTIVE_WINDOW", 0);
    currentDesktopAtom = x11->internAtom(x11->display, "_NET_CURRENT_DESKTOP", 0);
    x11->selectInput(x11->display, x11->root, X11Library::kPropertyChangeMask);
    x11->flush(x11->display);
    watchX11Events();
    lookAtActiveWindowSoon();
  }

  // Events are read inside other looks at the connection too: the look at the window in front,
  // which asks the server again, waits for the event loop.
  void lookAtActiveWindowSoon() {
    if (std::exchange(activeWindowLookDue, true)) return;
    QTimer::singleShot(0, &globalTimer, [this] {
      activeWindowLookDue = false;
      lookAtActiveWindow();
    });
  }

  void watchX11Events() {
    if (x11Events) return;
    x11Events = std::make_unique<QSocketNotifier>(x11->connectionNumber(x11->display), QSocketNotifier::Read);
    QObject::connect(x11Events.get(), &QSocketNotifier::activated, x11Events.get(), [this] { readX11Events(); });
    // Events that arrived while the connection waited for a reply are in the library's queue,
    // not on the socket any more: read them before the event loop waits for the socket.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, x11Events.get(), [this] {
        if (x11->eventsQueued(x11->display, X11Library::kQueuedAlready) > 0) readX11Events();
      });
    }
  }

  // The connection also queues events while it waits for replies to other requests, so every
  // poll drains it too.
  void readX11Events() {
    if (!x11 || !x11->available()) return;
    while (x11->pending(x11->display) > 0) {
      X11Library::Event event{};
      x11->nextEvent(x11->display, &event);
      if (event.type == X11Library::kGenericEvent && xinputOpcode >= 0) {
        const int type = event.xcookie.evtype;
        if (event.xcookie.extension == xinputOpcode && type >= X11Library::kXIRawKeyPress &&
            type <= X11Library::kXIRawMotion) {
          rawInputArrived(type);
        } else {
          handleRootPinch(event);
        }
        continue;
      }
      if (event.type == X11Library::kPropertyNotify) {
        if (event.xproperty.window == x11->root &&
            (event.xproperty.atom == activeWindowAtom || event.xproperty.atom == currentDesktopAtom)) {
          lookAtActiveWindowSoon();
        }
        continue;
      }
      if (event.type != X11Library::kKeyPress) continue;
      const unsigned held = event.xkey.state & (kShiftMask | kControlMask | kMod1Mask | kMod4Mask);
      for (const Grab& grab : grabs) {
        const bool ours = std::find(grab.xKeycodes.begin(), grab.xKeycodes.end(), event.xkey.keycode) !=
                          grab.xKeycodes.end();
        if (ours && held == grab.xModifiers && hasBackend()) {
          hotKeys().deliverPress(grab.keyCode, grab.modifiers);
          break;
        }
      }
    }
  }

  // A key that one of the grabs took went to no other program, so the watch of other programs'
  // keys does not report it (nor its release): a hot key and a key-down watch of the same key
  // would otherwise both act on one press.
  bool tookByGrab(int keycode, bool down, ModifierFlags flags) {
    const int byte = keycode / 8;
    const char bit = static_cast<char>(1 << (keycode % 8));
    if (!down) {
      const bool taken = grabbedDown[byte] & bit;
      grabbedDown[byte] = static_cast<char>(grabbedDown[byte] & ~bit);
      return taken;
    }
    const unsigned held = x11ModifiersOf(flags & HotKeys::kModifierMask);
    const bool taken = std::any_of(grabs.begin(), grabs.end(), [&](const Grab& grab) {
      return grab.xModifiers == held &&
             std::find(grab.xKeycodes.begin(), grab.xKeycodes.end(), keycode) != grab.xKeycodes.end();
    });
    if (taken) grabbedDown[byte] = static_cast<char>(grabbedDown[byte] | bit);
    return taken;
  }

  void pollKeys(ModifierFlags flags, bool ours) {
    std::array<char, 32> current{};
    x11->queryKeymap(x11->display, current.data());
    for (int byte = 0; byte < 32; ++byte) {
      const unsigned char diff = static_cast<unsigned char>(current[byte] ^ keys[byte]);
      if (!diff || ours) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(diff & (1 << bit))) continue;
        const int keycode = byte * 8 + bit;
        const unsigned long sym = x11->keycodeToKeysym(x11->display, static_cast<unsigned char>(keycode), 0, 0);
        const std::optional<int> qtKey = qtKeyFromKeysym(sym);
        const std::optional<quint16> code = qtKey ? keyCodeFromQtKey(*qtKey) : std::nullopt;
        if (!code) continue;
        const bool down = current[byte] & (1 << bit);
        if (*qtKey == Qt::Key_Shift || *qtKey == Qt::Key_Control || *qtKey == Qt::Key_Alt || *qtKey == Qt::Key_Meta) continue;
        if (tookByGrab(keycode, down, flags)) continue;
        deliver(Event::key(down ? EventType::keyDown : EventType::keyUp, *code, flags));
      }
    }
    keys = current;
  }

  void lookAtActiveWindow() {
    // The window manager's workspaces are the desktop's Spaces.
    const QList<unsigned long> desktop = x11->longs(x11->root, "_NET_CURRENT_DESKTOP", 6 /* XA_CARDINAL */);
    if (!desktop.isEmpty()) {
      const long current = static_cast<long>(desktop.first());
      if (currentDesktop >= 0 && current != currentDesktop && hasBackend()) {
        notificationCenter().post(activeSpaceDidChangeNotification);
      }
      currentDesktop = current;
    }
    bool ok = false;
    const QByteArray active = x11->property(x11->root, "_NET_ACTIVE_WINDOW", 33 /* XA_WINDOW */, &ok);
    if (!ok || active.size() < static_cast<qsizetype>(sizeof(long))) return;
    const unsigned long window = *reinterpret_cast<const unsigned long*>(active.constData());
    if (window == activeWindow && activeWindowSeen) return;
    // The window in front when the program started (the terminal or menu it was started from)
    // was not activated: only a change seen afterwards is another application coming forward.
    // Taken for one, it closed the launcher as it first appeared, before the window manager had
    // brought it to the front.
    const bool firstLook = !std::exchange(activeWindowSeen, true);
    activeWindow = window;
    if (!window) return;
    const QByteArray pidData = x11->property(window, "_NET_WM_PID", 6 /* XA_CARDINAL */);
    const qint64 pid = pidData.size() >= static_cast<qsizetype>(sizeof(long)) ? *reinterpret_cast<const long*>(pidData.constData()) : 0;
    if (pid == QCoreApplication::applicationPid()) return;
    const QList<QByteArray> wmClass = x11->property(window, "WM_CLASS", 31 /* XA_STRING */).split('\0');
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass.at(1)) : QString();
    app.localizedName = app.bundleIdentifier.isEmpty() && !wmClass.isEmpty() ? QString::fromLocal8Bit(wmClass.at(0)) : app.bundleIdentifier;
    frontmost = app;
    if (!firstLook && hasBackend()) application().otherApplicationActivated(app);
  }
};

QtWindowServer::QtWindowServer(Clock& clock) : impl_(std::make_unique<Impl>(clock)) {
  // Hot keys are X11 key grabs while this server lives; without an X connection none is granted.
  hotKeys().setGrabber(impl_.get());
}

QtWindowServer::~QtWindowServer() { hotKeys().setGrabber(nullptr); }

std::unique_ptr<WindowPeer> QtWindowServer::createWindowPeer(Window& window) {
  return std::make_unique<QtWindowPeer>(window, impl_->clock, impl_->compositor);
}

ModifierFlags QtWindowServer::currentModifierFlags() const {
  return modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers());
}

int QtWindowServer::pressedMouseButtons() const {
  // While the window manager moves a window the program sees no button events, so on X11 the
  // pointer's own state is asked for (Button1Mask and up in the pointer query's mask).
  if (impl_->x11->available()) {
    X11Library& x11 = *impl_->x11;
    X11Library::XWindow rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (x11.queryPointer(x11.display, x11.root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &mask)) {
      return ((mask & (1u << 8)) ? 1 : 0) | ((mask & (1u << 10)) ? 2 : 0) | ((mask & (1u << 9)) ? 4 : 0);
    }
  }
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

double QtWindowServer::doubleClickInterval() const {
  return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

EventMask QtWindowServer::globalEventsAvailable() const {
  if (!impl_->x11->available()) return 0;
  return EventMasks::mouseMoved | EventMasks::leftMouseDown | EventMasks::leftMouseUp | EventMasks::rightMouseDown |
         EventMasks::rightMouseUp | EventMasks::otherMouseDown | EventMasks::otherMouseUp | EventMasks::leftMouseDragged |
         EventMasks::rightMouseDragged | EventMasks::flagsChanged | EventMasks::keyDown | EventMasks::keyUp;
}

void QtWindowServer::watchGlobalEvents(EventMask mask) {
  const EventMask before = impl_->watched;
  impl_->watched = mask;
  bool poll = mask != 0;
  if (impl_->rawInputAvailable) {
    if (bool(mask) != bool(before)) impl_->selectRootEvents();
    // The state the next input is compared with.
    if (mask && !before) impl_->pollGlobal();
    if (!mask) impl_->rawInputPoll.stop();
    // A pointer put somewhere (xdotool, remote desktops, any warp) makes no raw motion, and one
    // session can have such a source beside a mouse that does: that raw motion came says nothing
    // of the next move. So while pointer moves are watched the pointer is looked
    // at every 16 ms as well; a look that finds nothing changed reports nothing, and one that races
    // a raw-motion look finds the pointer where that one left it.
    poll = mask & (EventMasks::mouseMoved | EventMasks::leftMouseDragged | EventMasks::rightMouseDragged);
  }
  if (poll && impl_->x11->available()) {
    if (!impl_->globalTimer.isActive()) impl_->globalTimer.start();
  } else {
    impl_->globalTimer.stop();
  }
}

void QtWindowServer::activateApplication() {
  if (Window* key = application().keyWindow()) {
    if (QWidget* w = nativeParentOf(*key)) {
      w->raise();
      w->activateWindow();
    }
  }
}

void QtWindowServer::terminateApplication() {
  // The shutdown steps have run: the program ends without asking the windows again. (Qt's quit()
  // would send them close requests, which kit windows leave to their delegates and refuse.)
  if (QThread::currentThread()->loopLevel() > 0) {
    QCoreApplication::exit(0);
  } else {
    // Before the event loop runs, exit() is forgotten when it starts.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
}

void QtWindowServer::setApplicationIcon(const QImage& image) {
  QApplication::setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

void QtWindowServer::exitProcess(int status) {
  // The lines still on their way to the standard output get a moment; a reader that does not
  // take them does not hold the exit up.
  if (hasBackend()) backend().standardOutput().waitUntilWritten(1.0);
  std::fflush(nullptr);
  std::_Exit(status);
}

QImage QtWindowServer::symbolImage(const QString& symbolName, int side) const {
  for (const QString& name : themeIconNamesForSymbol(symbolName)) {
    if (!QIcon::hasThemeIcon(name)) continue;
    const QImage image = QIcon::fromTheme(name).pixmap(side, side).toImage();
    if (!image.isNull()) return image;
  }
  return {};
}

std::optional<RunningApplication> QtWindowServer::frontmostApplication() const { return impl_->frontmost; }

RunningApplication QtWindowServer::currentApplication() const {
  const MainBundle& bundle = backend().mainBundle();
  return RunningApplication{QCoreApplication::applicationName(), bundle.bundleIdentifier(),
                            QCoreApplication::applicationPid()};
}

bool QtWindowServer::openURL(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool QtWindowServer::hasURLHandler(const QString& scheme) const {
  return desktopHasURLHandler(scheme, QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                              QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

namespace {

// Adds the visible items of `source` to `qmenu`, recording which action stands for which item.
void fillQMenu(QMenu* qmenu, Menu& source, QHash<QAction*, MenuItem*>& items) {
  for (const auto& item : source.items()) {
    if (item->isHidden()) continue;
    if (item->isSeparatorItem()) {
      qmenu->addSeparator();
      continue;
    }
    if (Menu* sub = item->submenu()) {
      QMenu* child = qmenu->addMenu(item->title());
      if (!item->image().isNull()) child->setIcon(QIcon(QPixmap::fromImage(item->image())));
      child->setEnabled(item->isEnabled());
      fillQMenu(child, *sub, items);
      continue;
    }
    QAction* action = qmenu->addAction(item->title());
    if (!item->image().isNull()) action->setIcon(QIcon(QPixmap::fromImage(item->image())));
    action->setEnabled(item->isEnabled());
    if (item->state() != MenuItem::State::off) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    action->setToolTip(item->toolTip());
    const QString shortcut = keySequenceText(*item);
    if (!shortcut.isEmpty()) action->setText(item->title() + QLatin1Char('\t') + shortcut);
    items.insert(action, item.get());
  }
}

// Tells the menu's delegate that no item is highlighted once the pointer leaves the menu.
class MenuLeaveFilter final : public QObject {
 public:
  explicit MenuLeaveFilter(Menu& menu) : menu_(menu) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Leave) {
      if (MenuDelegate* delegate = menu_.delegate()) delegate->menuWillHighlightItem(menu_, nullptr);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Menu& menu_;
};

}  // namespace

MenuItem* QtWindowServer::popUpMenu(Menu& menu, QPointF screenLocation) {
  QHash<QAction*, MenuItem*> items;
  QMenu qmenu;
  fillQMenu(&qmenu, menu, items);
  // Highlights reach the menu's delegate: the hovered item, and none once the pointer leaves.
  QObject::connect(&qmenu, &QMenu::hovered, &qmenu, [&menu, &items](QAction* action) {
    if (MenuDelegate* delegate = menu.delegate()) delegate->menuWillHighlightItem(menu, items.value(action, nullptr));
  });
  MenuLeaveFilter leaveFilter(menu);
  qmenu.installEventFilter(&leaveFilter);
  QAction* chosen = qmenu.exec(screenLocation.toPoint());
  qmenu.removeEventFilter(&leaveFilter);
  return items.value(chosen, nullptr);
}

void QtWindowServer::setMenuBarHeld(bool held) {
  impl_->menuBarHeld = held;
  if (held || !impl_->menuBarPending) return;
  // After the next frame, so that the bar is made after the content it waited for is on screen;
  // a start whose window draws nothing soon gets its bar all the same.
  QObject* context = &impl_->globalTimer;
  afterNextFrame().emplace_back(context, [this] { publishMenuBar(); });
  QTimer::singleShot(250, context, [this] { publishMenuBar(); });
}

void QtWindowServer::mainMenuChanged(Menu*) {
  impl_->menuBarPending = true;
  if (!impl_->menuBarHeld) publishMenuBar();
}

bool QtWindowServer::hasGlobalMenuBar() const {
  if (impl_->menuBar) return true;
  // A bar is native when the desktop's menu registrar takes it; Qt asks the session bus once a
  // run, so a second look costs nothing.
  const QMenuBar probe;
  return probe.isNativeMenuBar();
}

void QtWindowServer::publishMenuBar() {
  if (impl_->menuBarHeld || !impl_->menuBarPending) return;
  impl_->menuBarPending = false;
  // An item's action may change the main menu from inside its own menu's handler: the old bar
  // goes once the event loop turns.
  if (impl_->menuBar) impl_->menuBar.release()->deleteLater();
  Menu* menu = application().mainMenu();
  if (!menu) return;
  // The main menu goes to the desktop's global menu bar where there is one; a desktop without
  // one reaches its commands by their key equivalents and by the menu the program opens in its
  // own windows (hasGlobalMenuBar).
  auto bar = std::make_unique<QMenuBar>();
  if (!bar->isNativeMenuBar()) return;
  for (const auto& top : menu->items()) {
    Menu* sub = top->submenu();
    if (!sub || top->isHidden()) continue;
    QMenu* qmenu = bar->addMenu(top->title());
    auto items = std::make_shared<QHash<QAction*, MenuItem*>>();
    // Rebuilt at each opening, so titles, checks and enabled states are those of the moment.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, sub, items] {
      sub->update();
      qmenu->clear();
      items->clear();
      fillQMenu(qmenu, *sub, *items);
    });
    QObject::connect(qmenu, &QMenu::triggered, qmenu, [items](QAction* action) {
      if (MenuItem* item = items->value(action, nullptr)) item->performAction();
    });
  }
  impl_->menuBar = std::move(bar);
}

namespace {

// An alert as a dialog: message, informative text, an optional field and check box, buttons.
QDialog* makeAlertDialog(Alert& alert, QWidget* parent, QLineEdit** field, QCheckBox** check,
                         QList<QPushButton*>* buttons) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(QCoreApplication::applicationName());
  auto* layout = new QVBoxLayout(dialog);
  auto* message = new QLabel(alert.messageText, dialog);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  message->setWordWrap(true);
  layout->addWidget(message);
  if (!alert.informativeText.isEmpty()) {
    auto* info = new QLabel(alert.informativeText, dialog);
    info->setWordWrap(true);
    layout->addWidget(info);
  }
  *field = nullptr;
  if (alert.accessoryText) {
    *field = new QLineEdit(*alert.accessoryText, dialog);
    layout->addWidget(*field);
  }
  *check = nullptr;
  if (alert.showsSuppressionButton) {
    *check = new QCheckBox(QCoreApplication::translate("kit", "Do not show this message again"), dialog);
    layout->addWidget(*check);
  }
  auto* box = new QDialogButtonBox(dialog);
  for (int i = 0; i < alert.buttons().size(); ++i) {
    const QString& title = alert.buttons().at(i);
    const bool cancel = title == QStringLiteral("Cancel");
    QPushButton* button = box->addButton(title, cancel ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole);
    if (i == 0) button->setDefault(true);
    buttons->append(button);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(Alert::firstButtonReturn + i); });
  }
  layout->addWidget(box);
  return dialog;
}

int responseOf(int result, const Alert& alert) {
  if (result >= Alert::firstButtonReturn) return result;
  // Escape or the window's close: the Cancel button's answer, else the last button's.
  const int cancel = static_cast<int>(alert.buttons().indexOf(QStringLiteral("Cancel")));
  return Alert::firstButtonReturn + (cancel >= 0 ? cancel : static_cast<int>(alert.buttons().size()) - 1);
}

}  // namespace

int QtWindowServer::runAlert(Alert& alert) {
  QLineEdit* field = nullptr;
  QCheckBox* check = nullptr;
  QList<QPushButton*> buttons;
  std::unique_ptr<QDialog> dialog(makeAlertDialog(alert, nullptr, &field, &check, &buttons));
  dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const int response = responseOf(dialog->exec(), alert);
  if (field) alert.accessoryText = field->text();
  if (check) alert.suppressionButtonChecked = check->isChecked();
  return response;
}

void QtWindowServer::beginAlertSheet(Alert& alert, Window& window, std::function<void(int)> done) {
  QLineEdit* field = nullptr;
  QCheckBox* check = nullptr;
  QList<QPushButton*> buttons;
  QWidget* parent = nativeParentOf(window);
  QDialog* dialog = makeAlertDialog(alert, parent, &field, &check, &buttons);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  Alert* target = &alert;
  QObject::connect(dialog, &QDialog::finished, dialog, [target, field, check, done = std::move(done)](int result) {
    if (field) target->accessoryText = field->text();
    if (check) target->suppressionButtonChecked = check->isChecked();
    if (done) done(responseOf(result, *target));
  });
  dialog->open();
}

std::optional<QList<QUrl>> QtWindowServer::runOpenPanel(OpenPanel& panel) {
  // A panel of a window is that window's child: the desktop keeps it over the window and gives
  // the window the keyboard back when it closes. The window may go while the panel runs, taking
  // its children with it, so the dialog is held through a guard.
  const std::shared_ptr<Window> parentWindow = panel.parentWindow.lock();
  QWidget* parent = parentWindow ? nativeParentOf(*parentWindow) : nullptr;
  std::unique_ptr<QFileDialog> owned = std::make_unique<QFileDialog>(parent);
  const QPointer<QFileDialog> guard = owned.get();
  QFileDialog& dialog = *owned;
  // The dialog has no place for a message of its own: it names the dialog when no title does.
  dialog.setWindowTitle(panel.title.isEmpty() ? panel.message : panel.title);
  QCheckBox* accessory = nullptr;
  if (!panel.accessoryCheckBoxTitle.isEmpty()) {
    // The desktop's own dialogs take no extra controls: Qt's dialog carries the check box under
    // its file list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    accessory = new QCheckBox(panel.accessoryCheckBoxTitle, &dialog);
    accessory->setObjectName(QStringLiteral("openPanelAccessoryCheckBox"));
    accessory->setChecked(panel.accessoryCheckBoxChecked);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignHCenter);
    }
  }
  if (!panel.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, panel.prompt);
  if (panel.canChooseDirectories && !panel.canChooseFiles) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!panel.allowedFileExtensions.isEmpty()) {
    QStringList patterns;
    for (const QString& ext : panel.allowedFileExtensions) patterns << QStringLiteral("*.") + ext;
    dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
  }
  if (panel.directoryURL.isValid()) dialog.setDirectoryUrl(panel.directoryURL);
  const int level = std::max(panel.level, parentWindow ? parentWindow->level() : WindowLevel::normal);
  if (level > WindowLevel::normal) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (!guard) {
    (void)owned.release();  // deleted with its parent
    return std::nullopt;
  }
  if (accessory) panel.accessoryCheckBoxChecked = accessory->isChecked();
  if (!accepted) return std::nullopt;
  return dialog.selectedUrls();
}

void QtWindowServer::showToolTip(const QString& text, QPointF screenLocation, const QRectF& area, Window& window) {
  // The desktop's own tag; given the view's rectangle it also goes when the pointer leaves it.
  QToolTip::showText(screenLocation.toPoint(), text, nativeParentOf(window), area.toAlignedRect());
}

void QtWindowServer::hideToolTip() { QToolTip::hideText(); }

std::optional<QColor> QtWindowServer::runColorPanel(ColorPanel& panel) {
  QColorDialog dialog;
  if (!panel.title.isEmpty()) dialog.setWindowTitle(panel.title);
  // The alpha option first: a colour set before it loses its alpha.
  dialog.setOption(QColorDialog::ShowAlphaChannel, panel.showsAlpha);
  dialog.setCurrentColor(panel.color.isValid() ? panel.color : QColor(Qt::white));
  if (panel.onChange) {
    QObject::connect(&dialog, &QColorDialog::currentColorChanged, [&panel](const QColor& color) { panel.onChange(color); });
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedColor();
}

std::optional<QUrl> QtWindowServer::runSavePanel(SavePanel& panel) {
  QFileDialog dialog;
  dialog.setWindowTitle(panel.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!panel.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, panel.prompt);
  if (!panel.allowedFileExtensions.isEmpty()) dialog.setDefaultSuffix(panel.allowedFileExtensions.first());
  if (panel.directoryURL.isValid()) dialog.setDirectoryUrl(panel.directoryURL);
  dialog.selectFile(panel.nameFieldStringValue);
  if (panel.level > WindowLevel::normal) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const DialogPanelPeer peer(panel, dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
  return dialog.selectedUrls().first();
}

int QtWindowServer::runDragSession(View& source, const DragItem& item, const Event&, int allowed) {
  QWidget* widget = source.window() ? nativeParentOf(*source.window()) : nullptr;
  if (!widget) return DragOperation::none;
  auto* data = new QMimeData;
  if (!item.text.isEmpty()) data->setText(item.text);
  if (!item.fileURLs.isEmpty()) data->setUrls(item.fileURLs);
  QDrag drag(widget);  // QDrag owns the data; deleted with the drag
  drag.setMimeData(data);
  if (!item.image.isNull()) {
    drag.setPixmap(QPixmap::fromImage(item.image));
    drag.setHotSpot(QPoint(item.image.width() / 2, item.image.height() / 2));
  }
  Qt::DropActions actions;
  if (allowed & DragOperation::copy) actions |= Qt::CopyAction;
  if (allowed & DragOperation::move) actions |= Qt::MoveAction;
  if (allowed & (DragOperation::link | DragOperation::generic)) actions |= Qt::LinkAction;
  switch (drag.exec(actions ? actions : Qt::CopyAction)) {
    case Qt::CopyAction: return DragOperation::copy;
    case Qt::MoveAction: return DragOperation::move;
    case Qt::LinkAction: return DragOperation::link;
    default: return DragOperation::none;
  }
}

bool QtWindowServer::beginDraggingSession(View& source, const QList<DraggingItem>& items, const Event& event,
                                          DraggingSource& owner) {
  QWidget* widget = source.window() ? nativeParentOf(*source.window()) : nullptr;
  if (!widget || items.isEmpty()) return false;
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const DraggingItem& item : items) urls.append(item.fileURL);
  data->setUrls(urls);
  QDrag drag(widget);
  drag.setMimeData(data);

  // The desktop's drag shows one picture: the items drawn into it as they stack, the first on top.
  QRectF united;
  double scale = 1;
  for (const DraggingItem& item : items) {
    united = united.isNull() ? item.frame : united.united(item.frame);
    if (!item.contents.isNull() && item.frame.width() > 0) {
      scale = std::max(scale, item.contents.width() / item.frame.width());
    }
  }
  if (!united.isEmpty()) {
    QImage picture((united.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.scale(scale, scale);
      for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (!it->contents.isNull()) painter.drawImage(it->frame.translated(-united.topLeft()), it->contents);
      }
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(scale);
    drag.setPixmap(pixmap);
    const QPointF pointer = source.convertPointFrom(event.locationInWindow, nullptr) - united.topLeft();
    drag.setHotSpot(pointer.toPoint());
  }

  // The drag's own loop runs the timers: the pointer is followed from one.
  QTimer follow;
  QPointF last = QCursor::pos();
  QObject::connect(&follow, &QTimer::timeout, [&owner, &last] {
    const QPointF now = QCursor::pos();
    if (now == last) return;
    last = now;
    owner.draggingSessionMoved(now);
  });
  follow.start(16);
  const int offered = owner.draggingSourceOperationMask();
  Qt::DropActions actions;
  if (offered & DragOperation::copy) actions |= Qt::CopyAction;
  if (offered & DragOperation::move) actions |= Qt::MoveAction;
  if (offered & (DragOperation::link | DragOperation::generic)) actions |= Qt::LinkAction;
  int operation = DragOperation::none;
  switch (drag.exec(actions ? actions : Qt::CopyAction)) {
    case Qt::CopyAction: operation = DragOperation::copy; break;
    case Qt::MoveAction: operation = DragOperation::move; break;
    case Qt::LinkAction: operation = DragOperation::link; break;
    default: break;
  }
  follow.stop();
  owner.draggingSessionEnded(QCursor::pos(), operation);
  return true;
}

Pasteboard& QtWindowServer::generalPasteboard() { return impl_->clipboard; }

void QtWindowServer::setCursor(CursorShape shape) {
  const QCursor cursor(qtCursor(shape));
  if (impl_->overrideCursor) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    impl_->overrideCursor = true;
  }
}

void QtWindowServer::setCursorHidden(bool hidden) {
  if (hidden) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

bool QtWindowServer::statusItemsAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<StatusItemPeer> QtWindowServer::createStatusItemPeer(StatusItem& item) {
  return std::make_unique<TrayPeer>(item);
}

bool QtWindowServer::knowsWindowPositions() const {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool QtWindowServer::windowsMoveOffMainThread() const {
  const X11Library& x11 = X11Library::shared();
  return x11.available() && x11.compositingManagerRunning();
}

}  // namespace kit
