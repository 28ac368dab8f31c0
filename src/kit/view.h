#pragma once
// A view: a rectangle in a window's tree that owns a layer, lays out its children, draws, hit
// tests and handles input. Views are retained: a subclass keeps its state in members, subscribes
// to what it reads, and re-derives its children and layer properties in update(); children that
// stand for model items live in a map keyed by identity.
//
// Geometry: `frame` is in the superview's coordinates, `bounds` is (0, 0, size); y grows
// downwards. The view's layer mirrors the frame and sits in the superview's layer, ordered as the
// subviews are; code may add layers of its own to the view's layer. Views are shared
// (ViewPtr); a superview holds its subviews. Main thread only.

#include "kit/dragging_info.h"
#include "kit/event.h"
#include "kit/layer.h"

#include <QPainter>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class GestureRecognizer;
class UndoManager;
class Window;
class View;
using ViewPtr = std::shared_ptr<View>;
enum class CursorShape;

// A region of a view that reports the pointer entering, leaving and moving; options are the
// platform's bits.
struct TrackingArea {
  enum Option : quint32 {
    mouseEnteredAndExited = 0x01,
    mouseMoved = 0x02,
    cursorUpdate = 0x04,
    activeWhenFirstResponder = 0x10,
    activeInKeyWindow = 0x20,
    activeInActiveApp = 0x40,
    activeAlways = 0x80,
    assumeInside = 0x100,
    inVisibleRect = 0x200,  // the rectangle is always the view's bounds
    enabledDuringMouseDrag = 0x400,
  };
  QRectF rect;
  quint32 options = mouseEnteredAndExited | activeAlways | inVisibleRect;
  int tag = 0;  // free for the owner
};

class View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const QRectF& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  template <typename T, typename... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  const LayerPtr& layer() const { return layer_; }
  // The view that owns `layer` as its own layer, if any.
  static View* owning(const Layer* layer);

  // --- Tree
  View* superview() const { return superview_; }
  const std::vector<ViewPtr>& subviews() const { return subviews_; }
  Window* window() const { return window_; }
  void addSubview(ViewPtr view);
  void insertSubview(ViewPtr view, size_t index);
  void removeFromSuperview();
  void removeAllSubviews();
  bool isDescendantOf(const View* view) const;  // true for the view itself
  // A view that floats above its siblings: views added or moved later go below it, so an overlay
  // over a window's content stays on top whatever the content view adds afterwards.
  bool floatsAboveSiblings() const { return floatsAbove_; }
  void setFloatsAboveSiblings(bool floats) { floatsAbove_ = floats; }

  // --- Geometry
  QRectF frame() const { return frame_; }
  void setFrame(const QRectF& frame);
  QRectF bounds() const { return QRectF(QPointF(), frame_.size()); }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // Hidden itself or below a hidden view.
  bool isHiddenOrHasHiddenAncestor() const;
  // Points and rectangles between this view and `other` (null: the window's coordinates).
  QPointF convertPointFrom(QPointF point, const View* other) const;
  QPointF convertPointTo(QPointF point, const View* other) const;
  QRectF convertRectFrom(const QRectF& rect, const View* other) const;
  QRectF convertRectTo(const QRectF& rect, const View* other) const;
  // The event's location in this view's coordinates.
  QPointF locationOf(const Event& event) const { return convertPointFrom(event.locationInWindow, nullptr); }

  // --- Layout, update and drawing
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and then its subviews, where asked for.
  void layoutSubtreeIfNeeded();
  // Sets children's frames from the bounds; runs when the size changed or layout was asked for.
  virtual void layout() {}
  // Re-derives children and layer properties from the view's state; run whenever that state or
  // something the view reads changes.
  virtual void update() {}
  // Draws the view's own content into its layer's contents, at the window's backing scale,
  // with the painter's origin at the bounds' top left. A view that overrides it draws when it
  // enters a window, when its size changes and after setNeedsDisplay; an override never calls
  // this one (reaching it is how the view learns that its class draws nothing).
  virtual void draw(QPainter&);
  void setNeedsDisplay();
  // Redraws now when display was asked for (the window does this before each frame).
  void displayIfNeeded();
  // Whether the view's class draws content of its own (overrides draw); views that do not
  // never get a contents image from the view, so code may set their layer's contents.
  bool drawsItself();

  // --- Window hooks
  virtual void viewWillMoveToWindow(Window*) {}
  virtual void viewDidMoveToWindow() {}

  // --- Hit testing and input
  // The deepest visible view containing `point` (in the superview's coordinates), or null.
  virtual View* hitTest(QPointF point);
  // Handlers answer whether they took the event; an event not taken goes to the superview.
  virtual bool mouseDown(const Event&) { return false; }
  virtual bool mouseDragged(const Event&) { return false; }
  virtual bool mouseUp(const Event&) { return false; }
  virtual bool rightMouseDown(const Event&) { return false; }
  virtual bool rightMouseUp(const Event&) { return false; }
  virtual bool otherMouseDown(const Event&) { return false; }
  virtual bool otherMouseUp(const Event&) { return false; }
  virtual bool mouseMoved(const Event&) { return false; }
  virtual void mouseEntered(const Event&, const TrackingArea&) {}
  virtual void mouseExited(const Event&, const TrackingArea&) {}
  virtual bool scrollWheel(const Event&) { return false; }
  virtual bool magnify(const Event&) { return false; }
  virtual bool pressureChange(const Event&) { return false; }
  virtual bool keyDown(const Event&) { return false; }
  virtual bool keyUp(const Event&) { return false; }
  virtual bool flagsChanged(const Event&) { return false; }
  // Key equivalents travel the whole tree before the main menu sees them.
  virtual bool performKeyEquivalent(const Event&) { return false; }
  // The context menu a right click (or a Control click) opens; none by default.
  virtual std::shared_ptr<class Menu> menuForEvent(const Event&) { return nullptr; }
  // Whether a click that activates the window also reaches the view.
  virtual bool acceptsFirstMouse(const Event&) { return true; }

  // --- Drop target: a view that registered dragged types is offered the drags over it (the
  // deepest registered view under the pointer); the answers are DragOperation bits.
  void registerForDraggedTypes(const QStringList& types) { draggedTypes_ = types; }
  const QStringList& registeredDraggedTypes() const { return draggedTypes_; }
  virtual int draggingEntered(const DraggingInfo&) { return 0; }
  virtual int draggingUpdated(const DraggingInfo& info) { return draggingEntered(info); }
  virtual void draggingExited() {}
  virtual bool performDragOperation(const DraggingInfo&) { return false; }

  // --- Tracking areas and cursor
  int addTrackingArea(const TrackingArea& area);  // returns an id
  void removeTrackingArea(int id);
  std::vector<std::pair<int, TrackingArea>> trackingAreas() const;
  // The area's rectangle in the view's coordinates now.
  QRectF rectOf(const TrackingArea& area) const;
  std::optional<CursorShape> cursor() const { return cursor_; }
  void setCursor(std::optional<CursorShape> cursor) { cursor_ = cursor; }
  // The help tag shown when the pointer rests on the view (empty: none; see ToolTipTracker).
  const QString& toolTip() const { return toolTip_; }
  void setToolTip(const QString& text) { toolTip_ = text; }

  // --- Responder
  virtual bool acceptsFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
  bool isFirstResponder() const;
  // The undo manager of a text view; null for other views.
  virtual UndoManager* undoManager() { return nullptr; }

  // --- Gestures
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

 protected:
  // Runs in every display pass of the window, after layout: views hosting native controls
  // place them here.
  virtual void syncNativeControls() {}

 private:
  // Asks the window for a frame unless nothing of this view can show now.
  void requestWindowDisplay();
  friend class Window;
  void attachLayer(const ViewPtr& view, size_t index);
  void setWindowRecursively(Window* window);
  void notifyWillMoveToWindow(Window* window);
  void notifyDidMoveToWindow();
  void displayTree();

  LayerPtr layer_;
  View* superview_ = nullptr;
  Window* window_ = nullptr;
  std::vector<ViewPtr> subviews_;
  QRectF frame_;
  bool hidden_ = false;
  bool floatsAbove_ = false;
  bool needsLayout_ = true;
  bool needsDisplay_ = false;
  // Whether the class overrides draw, learnt at the first display (see drawsItself).
  enum class Drawing : quint8 { unknown, yes, no };
  Drawing drawing_ = Drawing::unknown;
  std::vector<std::pair<int, TrackingArea>> trackingAreas_;
  int nextTrackingId_ = 1;
  std::optional<CursorShape> cursor_;
  QString toolTip_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  QStringList draggedTypes_;
};

}  // namespace kit
