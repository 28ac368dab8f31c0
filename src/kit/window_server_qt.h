#pragma once
// The qt backend's window server: kit windows are top-level QWidgets (frameless and
// stay-on-top as their style and level ask) that draw their layer tree with the compositor and
// host native controls; menus, alerts and panels are Qt Widgets dialogs; the tray is
// QSystemTrayIcon; the clipboard is QClipboard. On X11 it also watches the pointer and keyboard
// outside the program for global monitors and follows the active window of other programs
// (_NET_ACTIVE_WINDOW); elsewhere those report nothing.
// Create it after the QApplication, on the main thread.

#include "kit/window_server.h"

#include <Qt>
#include <memory>

class QWidget;

namespace kit {

class Clock;
enum class CursorShape;

// The Qt pointer shape of a kit cursor.
Qt::CursorShape qtCursorShape(CursorShape shape);

// The widget a qt backend window draws into and hosts native controls (text fields) in; null for
// a window of another backend.
QWidget* nativeParentOf(const Window& window);

// Held by a native control hosted in a window's widget while one of its handlers runs: a window
// released meanwhile keeps its widget, with the control, until the handler has returned.
class HostedHandlerScope {
 public:
  explicit HostedHandlerScope(QWidget* host);
  ~HostedHandlerScope();
  HostedHandlerScope(const HostedHandlerScope&) = delete;
  HostedHandlerScope& operator=(const HostedHandlerScope&) = delete;

 private:
  QWidget* host_;
};

class QtWindowServer final : public WindowServer {
 public:
  explicit QtWindowServer(Clock& clock);
  ~QtWindowServer() override;

  std::unique_ptr<WindowPeer> createWindowPeer(Window& window) override;
  ModifierFlags currentModifierFlags() const override;
  int pressedMouseButtons() const override;
  double doubleClickInterval() const override;
  EventMask globalEventsAvailable() const override;
  void watchGlobalEvents(EventMask mask) override;
  void activateApplication() override;
  void hideApplication() override {}
  void unhideApplication() override {}
  void terminateApplication() override;
  void exitProcess(int status) override;
  void setApplicationIcon(const QImage& image) override;
  std::optional<RunningApplication> frontmostApplication() const override;
  RunningApplication currentApplication() const override;
  bool openURL(const QUrl& url) override;
  bool hasURLHandler(const QString& scheme) const override;
  void mainMenuChanged(Menu* menu) override;
  void setMenuBarHeld(bool held) override;
  bool hasGlobalMenuBar() const override;
  MenuItem* popUpMenu(Menu& menu, QPointF screenLocation) override;
  int runAlert(Alert& alert) override;
  void beginAlertSheet(Alert& alert, Window& window, std::function<void(int)> done) override;
  std::optional<QList<QUrl>> runOpenPanel(OpenPanel& panel) override;
  std::optional<QColor> runColorPanel(ColorPanel& panel) override;
  void showToolTip(const QString& text, QPointF screenLocation, const QRectF& area, Window& window) override;
  void hideToolTip() override;
  std::optional<QUrl> runSavePanel(SavePanel& panel) override;
  int runDragSession(View& source, const DragItem& item, const Event& event, int allowed) override;
  bool beginDraggingSession(View& source, const QList<DraggingItem>& items, const Event& event,
                            DraggingSource& owner) override;
  QImage symbolImage(const QString& symbolName, int side) const override;
  Pasteboard& generalPasteboard() override;
  void setCursor(CursorShape shape) override;
  void setCursorHidden(bool hidden) override;
  bool statusItemsAvailable() const override;
  bool windowsMoveOffMainThread() const override;
  bool knowsWindowPositions() const override;
  std::unique_ptr<StatusItemPeer> createStatusItemPeer(StatusItem& item) override;

 private:
  void publishMenuBar();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
