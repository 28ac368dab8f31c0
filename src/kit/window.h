#pragma once
// A window: a rectangle on screen with a level, a style, a tree of views and a key and main
// status, listed by the application in creation order. Frames are in the screens' global
// coordinates (points, y down) and describe the content area: kit windows draw their content
// under any title bar (full-size content), so frame and content rectangle coincide.
// Create windows with Window::create; the application keeps them until they are closed with
// `releasedWhenClosed` set. Main thread only.

#include "kit/dragging_info.h"
#include "kit/screens.h"
#include "kit/window_server.h"

#include <QColor>
#include <QRegion>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {

class Alert;
class Application;
class View;
using ViewPtr = std::shared_ptr<View>;

// Window levels; the values are the platform's.
namespace WindowLevel {
inline constexpr int normal = 0, floating = 3, modalPanel = 8, mainMenu = 24, status = 25, popUpMenu = 101,
                     dragging = 500, screenSaver = 1000;
}

// Style bits; the values are the platform's.
using StyleMask = quint32;
namespace WindowStyle {
inline constexpr StyleMask borderless = 0, titled = 0x1, closable = 0x2, miniaturizable = 0x4, resizable = 0x8,
                           fullSizeContentView = 0x8000;
}

// Collection behaviour bits (kept as state: the desktop has no Spaces to apply them to).
namespace CollectionBehavior {
inline constexpr quint32 canJoinAllSpaces = 0x1, moveToActiveSpace = 0x2, managed = 0x4, transient = 0x8,
                         stationary = 0x10, fullScreenPrimary = 0x80, fullScreenAuxiliary = 0x100;
}

namespace WindowNotification {
inline const QString didBecomeKey = QStringLiteral("WindowDidBecomeKey");
inline const QString didResignKey = QStringLiteral("WindowDidResignKey");
inline const QString didBecomeMain = QStringLiteral("WindowDidBecomeMain");
inline const QString didResignMain = QStringLiteral("WindowDidResignMain");
inline const QString didMove = QStringLiteral("WindowDidMove");
inline const QString didResize = QStringLiteral("WindowDidResize");
inline const QString didChangeScreen = QStringLiteral("WindowDidChangeScreen");
inline const QString willClose = QStringLiteral("WindowWillClose");
// The window came on screen or went off it (occlusionVisible changed).
inline const QString didChangeOcclusionState = QStringLiteral("WindowDidChangeOcclusionState");
}  // namespace WindowNotification

class Window;

class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  // A close by the close button or performClose; false keeps the window.
  virtual bool windowShouldClose(Window&) { return true; }
  virtual void windowWillClose(Window&) {}
  virtual void windowDidBecomeKey(Window&) {}
  virtual void windowDidResignKey(Window&) {}
  virtual void windowDidMove(Window&) {}
  virtual void windowDidResize(Window&) {}
  virtual void windowDidChangeScreen(Window&) {}
};

class Window : public std::enable_shared_from_this<Window> {
  struct Private {};

 public:
  static std::shared_ptr<Window> create(const QRectF& frame, StyleMask style = WindowStyle::titled);
  Window(Private, const QRectF& frame, StyleMask style);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // --- Identity
  const QString& identifier() const { return identifier_; }
  void setIdentifier(const QString& identifier) { identifier_ = identifier; }
  const QString& title() const { return title_; }
  void setTitle(const QString& title);
  // The platform's number; 0 until the window was first ordered in.
  int windowNumber() const { return number_; }
  // "<Window 0x…: number, title, frame>", for log lines.
  QString description() const;

  // --- Geometry
  QRectF frame() const { return frame_; }
  // Moves and resizes the window; tells the delegate and observers when something changed.
  void setFrame(const QRectF& frame, bool display = true);
  void setFrameOrigin(QPointF origin);
  // Centres the window horizontally on its screen, a little above the middle vertically.
  void center();
  QSizeF minSize() const { return minSize_; }
  void setMinSize(QSizeF size);
  // The screen holding most of the window, else the main screen; none without screens.
  std::optional<ScreenInfo> screen() const;

  // --- Level, style and look
  int level() const { return level_; }
  void setLevel(int level);
  StyleMask styleMask() const { return style_; }
  void setStyleMask(StyleMask style);
  quint32 collectionBehavior() const { return collectionBehavior_; }
  void setCollectionBehavior(quint32 behavior) { collectionBehavior_ = behavior; }
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool shadow);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& color);
  bool ignoresMouseEvents() const { return ignoresMouse_; }
  void setIgnoresMouseEvents(bool ignores) { ignoresMouse_ = ignores; }
  bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
  void setAcceptsMouseMovedEvents(bool accepts) { acceptsMouseMoved_ = accepts; }
  bool releasedWhenClosed() const { return releasedWhenClosed_; }
  void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }
  bool canHide() const { return canHide_; }
  void setCanHide(bool canHide) { canHide_ = canHide; }
  // The window manager's full-screen state (on X11 EWMH's _NET_WM_STATE_FULLSCREEN): the window
  // is stacked above the desktop's panels and docks while it has the focus. The frame stays as
  // set; only windows that already cover their screen should ask for it.
  bool isFullScreenState() const { return fullScreen_; }
  void setFullScreenState(bool fullScreen);
  // Parts of the window (window coordinates) under which the desktop blurs what lies behind the
  // window, where its window manager offers that; each owner (a visual-effect view) keeps its own
  // rectangle, none removes it. The region is the union of them.
  void setBlurBehindRect(const void* owner, std::optional<QRectF> rect);
  // The same for a region of any shape (a view with rounded corners).
  void setBlurBehindRegion(const void* owner, std::optional<QRegion> region);
  QRegion blurBehindRegion() const;

  // --- Ordering, key and main
  bool isVisible() const { return visible_; }
  // Whether some of the window is on screen: ordered in, and not taken off the screen by the
  // platform (minimised, on another desktop). A change posts didChangeOcclusionState.
  bool occlusionVisible() const { return visible_ && exposed_; }
  void orderFront();
  // Orders in even when the application is not active.
  void orderFrontRegardless();
  // Orders the window in just below `other` (a visible window): in front, then `other` again.
  void orderBelow(Window& other);
  void makeKeyAndOrderFront();
  void makeKeyWindow();
  // The window follows the pointer until the button is released (a drag by its background).
  void performWindowDrag();
  void makeMainWindow();
  void orderOut();
  bool isKeyWindow() const;
  bool isMainWindow() const;
  // By default titled windows may become key and main and borderless ones may not; a policy
  // replaces that rule.
  bool canBecomeKeyWindow() const;
  bool canBecomeMainWindow() const;
  void setKeyStatusPolicy(std::function<bool(const Window&)> canBecomeKey);
  // Orders the window out, tells the delegate and observers; the application forgets it when
  // it is released when closed.
  void close();
  // As the close button: asks the delegate first.
  void performClose();

  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }  // not owned
  WindowDelegate* delegate() const { return delegate_; }

  // --- Views
  View* contentView() const { return content_.get(); }
  void setContentView(ViewPtr view);
  // The view that gets key events (null: the window itself).
  View* firstResponder() const { return firstResponder_; }
  // Asks the current responder to resign and the new one to accept; false when either refuses.
  bool makeFirstResponder(View* view);
  // Lays out and redraws what asked for it (the platform calls it before each frame).
  void displayIfNeeded();
  // While flushing is disabled (the calls nest), the window's drawing does not reach the screen:
  // a window that shows nothing yet (its content held back, fully clear) costs no frames, and
  // the platform readies its drawing memory meanwhile so that the first frame after the last
  // enable comes quickly. Enabling asks for a frame.
  void disableFlushWindow();
  void enableFlushWindow();
  bool isFlushWindowDisabled() const { return flushDisabled_ > 0; }
  void setViewsNeedDisplay();
  // The pointer in the window's coordinates.
  QPointF mouseLocationOutsideOfEventStream() const;
  QPointF convertPointFromScreen(QPointF point) const { return point - frame_.topLeft(); }
  QPointF convertPointToScreen(QPointF point) const { return point + frame_.topLeft(); }

  // --- Sheets
  // Attaches `sheet` to this window; `done` gets the response given to endSheet.
  void beginSheet(std::shared_ptr<Window> sheet, std::function<void(int)> done = {});
  void endSheet(Window* sheet, int response = 0);
  Window* attachedSheet() const { return sheet_.get(); }
  bool hasAttachedSheet() const { return sheet_ || alertSheet_; }
  Window* sheetParent() const { return sheetParent_; }

  // --- Events
  // Dispatches an event of this window to its views (after the application's monitors).
  void sendEvent(const Event& event);
  // Offers a key-down to the views' key equivalents, then to the main menu.
  bool performKeyEquivalent(const Event& event);
  // Ends the gestures of the press at `pressLocation` (window coordinates) as if the button had
  // been released at the pointer, without an event from the platform: a drag handed to another
  // tracker (a modal drag session, a drag that follows the pointer by itself) otherwise never
  // sees its release. Nothing without a press location or while no press is being tracked.
  void endHostingViewDrag(std::optional<QPointF> pressLocation);

  // --- Drags over the window (the platform reports them): the drop target under the pointer
  // is told of entering, moving and leaving; the answer is the operation it offers.
  int draggingMoved(const DraggingInfo& info);
  void draggingLeft();
  bool performDrop(const DraggingInfo& info);

  // --- The platform's side
  WindowPeer* peer() const { return peer_.get(); }
  // The user or the window manager moved or resized the window; also how the platform confirms
  // a frame the program set.
  void platformFrameChanged(const QRectF& frame);
  // The frame the platform last confirmed (none before the first): a frame set by the program
  // shows on screen once the platform has applied it, which may take a few frames.
  std::optional<QRectF> confirmedFrame() const { return confirmedFrame_; }
  // The close button was pressed.
  void platformCloseRequested() { performClose(); }
  // The platform put the ordered-in window on screen or took it off (on the Qt backend: its
  // exposure); reports while the window is ordered out are ignored, ordering in counts as shown.
  void platformExposureChanged(bool exposed);
  // Another connection sets the window's alpha off the main thread from now on
  // (WindowAlphaWriter): the window records the values it shows (platformAlphaChanged) and its
  // platform half sends no alpha of its own, until the next setAlphaValue or endPlatformAlpha
  // hands the alpha back to it.
  void beginPlatformAlpha() { alphaSetElsewhere_ = true; }
  void platformAlphaChanged(double alpha);
  // The other connection is done, `alpha` being the last value it set.
  void endPlatformAlpha(double alpha);
  bool isAlphaSetElsewhere() const { return alphaSetElsewhere_; }
  // The platform moved the keyboard focus into or out of this window.
  void platformFocusChanged(bool focused);
  // The pointer left the window: tracking areas report their exits.
  void platformPointerLeft();
  // Used by Alert for alerts shown as sheets.
  void setAlertSheet(Alert* alert) { alertSheet_ = alert; }
  // Used by views entering or leaving this window.
  void viewWillLeave(View* view);
  // The help tags of the window's views.
  class ToolTipTracker& toolTips() const { return *toolTips_; }
  void setNeedsDisplay();

 private:
  friend class Application;
  void postNotification(const QString& name);
  void becomeKey();
  void resignKey();
  void becomeMain();
  void resignMain();
  void dispatchMouse(const Event& event);
  void dispatchKey(const Event& event);
  void dispatchToHitView(const Event& event);
  void updateTracking(const Event& event);
  void applyFrame(const QRectF& frame, bool fromPlatform);
  void checkScreen();
  void checkOcclusion();

  QString identifier_;
  QString title_;
  int number_ = 0;
  QRectF frame_;
  std::optional<QRectF> confirmedFrame_;
  QSizeF minSize_;
  int level_ = WindowLevel::normal;
  StyleMask style_;
  quint32 collectionBehavior_ = 0;
  double alpha_ = 1.0;
  bool alphaSetElsewhere_ = false;
  int flushDisabled_ = 0;
  bool hasShadow_ = true;
  std::vector<std::pair<const void*, QRegion>> blurBehind_;
  bool opaque_ = true;
  QColor background_ = QColor(236, 236, 236);
  bool ignoresMouse_ = false;
  bool acceptsMouseMoved_ = false;
  bool releasedWhenClosed_ = true;
  bool canHide_ = true;
  bool fullScreen_ = false;
  bool visible_ = false;
  bool exposed_ = true;
  bool postedOcclusionVisible_ = false;
  std::function<bool(const Window&)> keyPolicy_;
  WindowDelegate* delegate_ = nullptr;
  ViewPtr content_;
  View* firstResponder_ = nullptr;
  std::weak_ptr<View> mouseDownView_;
  std::vector<std::pair<std::weak_ptr<View>, int>> hovered_;  // tracking areas the pointer is in
  std::unique_ptr<class GestureArena> arena_;
  std::shared_ptr<Window> sheet_;
  std::function<void(int)> sheetDone_;
  Window* sheetParent_ = nullptr;
  Alert* alertSheet_ = nullptr;
  std::optional<int> lastScreenNumber_;
  std::unique_ptr<WindowPeer> peer_;
  std::weak_ptr<View> dropTarget_;
  std::unique_ptr<class ToolTipTracker> toolTips_;
};

}  // namespace kit

Q_DECLARE_METATYPE(kit::Window*)
