#pragma once
// The platform's windowing half, behind the kit's windows, views, menus, alerts and application
// object: what differs between the real desktop (QtWindowServer) and the tests
// (TestWindowServer). System code does not call it; it uses kit::Window, kit::Application and
// friends, which call it.

#include "kit/event.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace kit {

class Alert;
struct DragItem;
struct DraggingItem;
class DraggingSource;
class View;
class Menu;
class MenuItem;
class ColorPanel;
class OpenPanel;
class Pasteboard;
class SavePanel;
class StatusItem;
class Window;
enum class CursorShape;

// Another program as the platform describes it.
struct RunningApplication {
  QString localizedName;
  QString bundleIdentifier;  // the desktop entry or window class where the platform has no bundles
  qint64 processIdentifier = 0;
  bool operator==(const RunningApplication&) const = default;
};

// The platform's half of one window: it shows what the kit window holds.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  // Title, level, style, alpha, shadow, minimum size or background changed: read them again.
  virtual void attributesChanged() = 0;
  // Only the alpha changed (a fade's step): the desktop applies it to what is on screen, so the
  // content need not be drawn again.
  virtual void alphaChanged() { attributesChanged(); }
  virtual void frameChanged() = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
  // Asks the platform for the keyboard focus.
  virtual void makeKey() = 0;
  // The layer tree or a view's drawing changed: draw again on the next frame.
  virtual void setNeedsDisplay() = 0;
  // Flushing was disabled or enabled again (Window::isFlushWindowDisabled).
  virtual void flushingChanged() {}
  // Hands the pointer's current press to the window manager, which moves the window until the
  // button is released (a window dragged by its background).
  virtual void startSystemMove() {}
  // Another connection has set the window's alpha since the peer last sent one
  // (WindowAlphaWriter): the next attributesChanged sends the window's alpha even where it
  // matches the one the peer sent last.
  virtual void alphaTakenBack() {}
};

// The platform's half of a tray icon.
class StatusItemPeer {
 public:
  virtual ~StatusItemPeer() = default;
  virtual void update() = 0;  // image, tool tip, menu or visibility changed
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // --- Windows
  virtual std::unique_ptr<WindowPeer> createWindowPeer(Window& window) = 0;

  // --- Input state now
  virtual ModifierFlags currentModifierFlags() const = 0;
  virtual int pressedMouseButtons() const = 0;  // bit 0 left, bit 1 right, bit 2 and up others
  virtual double doubleClickInterval() const = 0;
  // Kinds of events the platform can watch while they go to other programs.
  virtual EventMask globalEventsAvailable() const = 0;
  // Starts or stops watching; events arrive through Application::deliverGlobalEvent.
  virtual void watchGlobalEvents(EventMask mask) = 0;

  // --- The application
  virtual void activateApplication() = 0;
  virtual void hideApplication() = 0;
  virtual void unhideApplication() = 0;
  // Ends the event loop; the program exits when its main function returns.
  virtual void terminateApplication() = 0;
  // Ends the process at once with `status`, without returning or unwinding anything.
  virtual void exitProcess(int status) = 0;
  virtual void setApplicationIcon(const QImage& image) = 0;
  // The program that has the keyboard focus (possibly this one), when the platform says.
  virtual std::optional<RunningApplication> frontmostApplication() const = 0;
  virtual RunningApplication currentApplication() const = 0;
  virtual bool openURL(const QUrl& url) = 0;
  // Whether some program is registered to open addresses of the scheme ("https", ...). Opening
  // reports success once the desktop's opener starts, whether or not it finds a handler, so
  // callers with a fallback ask first.
  virtual bool hasURLHandler(const QString& scheme) const { return !scheme.isEmpty(); }

  // --- Menus, alerts, panels (modal: they return when the user is done)
  virtual void mainMenuChanged(Menu* menu) = 0;
  // While held, the main menu is not yet handed to the desktop (see Application::holdMenuBar).
  virtual void setMenuBarHeld(bool held) { (void)held; }
  // Whether the desktop shows the main menu in a global menu bar of its own.
  virtual bool hasGlobalMenuBar() const { return false; }
  // Shows `menu` at a point on screen; returns the chosen item, or null when dismissed.
  virtual MenuItem* popUpMenu(Menu& menu, QPointF screenLocation) = 0;
  // Returns the response (Alert::firstButtonReturn + index of the button).
  virtual int runAlert(Alert& alert) = 0;
  // Shows `alert` attached to `window`; calls `done` with the response later.
  virtual void beginAlertSheet(Alert& alert, Window& window, std::function<void(int)> done) = 0;
  // Chosen URLs, or none when cancelled.
  virtual std::optional<QList<QUrl>> runOpenPanel(OpenPanel& panel) = 0;
  virtual std::optional<QUrl> runSavePanel(SavePanel& panel) = 0;
  // The chosen colour, or none when cancelled.
  virtual std::optional<QColor> runColorPanel(ColorPanel& panel) = 0;
  // A modal drag of `item` out of `source`; returns the operation performed.
  virtual int runDragSession(View& source, const DragItem& item, const Event& event, int allowed) = 0;
  // A drag session of `items` out of `source` (in a window), reported to `owner` (DragSession::begin).
  virtual bool beginDraggingSession(View& source, const QList<DraggingItem>& items, const Event& event,
                                    DraggingSource& owner) = 0;

  // The image of a platform symbol ("trash", "folder.badge.plus") `side` pixels square, as the
  // desktop draws that meaning; none when it has no image of it.
  virtual QImage symbolImage(const QString& symbolName, int side) const = 0;

  // --- Help tags
  // Shows `text` near the pointer at `screenLocation`, for the view covering `area` (window
  // coordinates) of `window`; it replaces any tag on show.
  virtual void showToolTip(const QString& text, QPointF screenLocation, const QRectF& area, Window& window) = 0;
  virtual void hideToolTip() = 0;

  // --- Pasteboards, cursor, tray
  virtual Pasteboard& generalPasteboard() = 0;
  virtual void setCursor(CursorShape shape) = 0;
  virtual void setCursorHidden(bool hidden) = 0;
  // False where no tray host runs; status items then stay invisible.
  virtual bool statusItemsAvailable() const = 0;
  virtual std::unique_ptr<StatusItemPeer> createStatusItemPeer(StatusItem& item) = 0;
  // Whether a see-through window can be moved from a thread other than the main one and still be
  // drawn right (X11 with a compositing manager); elsewhere only the main thread moves things.
  virtual bool windowsMoveOffMainThread() const { return false; }
  // Whether a window's place on its screen is known (false on Wayland, where a window knows its
  // screen but not where on it it lies).
  virtual bool knowsWindowPositions() const { return true; }
};

}  // namespace kit
