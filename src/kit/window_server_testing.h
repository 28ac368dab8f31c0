#pragma once
// The test backend's window server: windows kept in memory with what was done to them, input
// state the test sets, scripted answers for menus, alerts and panels, a clipboard in memory,
// and a recorded log of activations, URLs opened and cursors. Events are injected with the
// helpers below, which route them as the desktop would (to the window under the pointer, to the
// key window for keys).

#include "kit/pasteboard.h"
#include "kit/pasteboard_drag.h"
#include "kit/window_server.h"

#include <QSet>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>

namespace kit {

class SimulatedScreens;
class VirtualClock;
class Window;

class TestWindowServer final : public WindowServer {
 public:
  TestWindowServer(SimulatedScreens& screens, VirtualClock& clock);
  ~TestWindowServer() override;

  // --- What the windows' peers saw
  struct PeerRecord {
    int orderFronts = 0;
    int orderOuts = 0;
    int makeKeys = 0;
    int systemMoves = 0;
    int displayRequests = 0;
    bool fullScreenState = false;  // as the window manager was last told
    int fullScreenChanges = 0;
    bool flushDisabled = false;  // the window's drawing is kept off the screen
    // The window's alpha as the desktop shows it: the last one its peer sent, or one another
    // connection set since (WindowAlphaWriter). Like Qt, the peer sends an alpha only when it
    // differs from the one it sent last, unless the window took its alpha back from another
    // connection since.
    double shownAlpha = 1;
    int alphaSends = 0;          // alphas the peer sent (the main thread)
    int alphaSetsElsewhere = 0;  // alphas another connection set
  };
  PeerRecord peerRecord(const Window& window) const;
  // Another connection sets the window's alpha (a simulated WindowAlphaWriter); any thread the
  // test steps.
  void setAlphaElsewhere(const Window& window, double alpha);
  // How long the desktop takes to confirm a frame the program set (0: at once).
  void setFrameConfirmationDelay(double seconds) { frameConfirmationDelay_ = seconds; }

  // --- Input
  void setModifierFlags(ModifierFlags flags) { modifiers_ = flags; }
  void setPressedMouseButtons(int buttons) { buttons_ = buttons; }
  // Sends a mouse event at a point on screen to the window there (or `window`, when given), as
  // the desktop would; the pointer moves there. Click counts follow the double-click interval on
  // the virtual clock.
  void mouse(EventType type, QPointF screenPoint, Window* window = nullptr);
  void click(QPointF screenPoint, Window* window = nullptr);
  // A key event for the key window (or none, when there is none).
  void key(EventType type, quint16 keyCode, ModifierFlags flags = 0);
  void typeKey(quint16 keyCode, ModifierFlags flags = 0);  // down and up
  // A key held down: its key-down, `repeats` auto-repeated key-downs, then its key-up.
  void holdKey(quint16 keyCode, ModifierFlags flags, int repeats);
  void scroll(QPointF screenPoint, double dx, double dy, bool precise, int phase = 0, int momentumPhase = 0);
  // Completes an event (window, number, locations, flags) and sends it through the application.
  void send(Event event, Window* window);

  // --- Events of other programs
  void setGlobalEventsAvailable(EventMask mask) { globalAvailable_ = mask; }
  EventMask watchedGlobalEvents() const { return watched_; }
  // Delivered to the global monitors when their kind is watched.
  void injectGlobalEvent(const Event& event);

  // --- Other programs
  void setFrontmostApplication(std::optional<RunningApplication> app) { frontmost_ = std::move(app); }
  // Another program takes the focus: it becomes frontmost and the application deactivates.
  void activateOtherApplication(const RunningApplication& app);
  const QList<QUrl>& openedURLs() const { return opened_; }
  int activationRequests() const { return activations_; }
  bool terminated() const { return terminated_; }
  // The status the process was asked to exit with; the test goes on running.
  std::optional<int> exitStatus() const { return exitStatus_; }
  bool applicationHidden() const { return hidden_; }

  // --- Menus, alerts, panels
  // Chooses the item of a shown menu (null: dismiss); without a chooser menus are dismissed.
  void setMenuChooser(std::function<MenuItem*(Menu&)> chooser) { menuChooser_ = std::move(chooser); }
  // Titles of the menus shown, in order.
  const QStringList& shownMenus() const { return shownMenus_; }
  // Where on the screen the last menu was shown.
  QPointF lastMenuLocation() const { return lastMenuLocation_; }
  // Whether the desktop has a global menu bar that takes the main menu (none by default, as on
  // most Linux desktops).
  void setGlobalMenuBar(bool present) { globalMenuBar_ = present; }
  // Responses for the next alerts, in order; without one an alert answers its first button.
  void queueAlertResponse(int response) { alertResponses_.push_back(response); }
  struct ShownAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    bool asSheet = false;
    int level = 0;
  };
  const QList<ShownAlert>& shownAlerts() const { return shownAlerts_; }
  // Answers the alert sheet on `window`.
  bool answerAlertSheet(Window& window, int response);
  // The answer of the next open panel; `checkBox` is the state the user leaves its accessory check
  // box in (none: untouched).
  void queueOpenPanelResult(std::optional<QList<QUrl>> result, std::optional<bool> checkBox = std::nullopt) {
    openResults_.push_back({result.has_value(), result.value_or(QList<QUrl>()), checkBox});
  }
  struct ShownOpenPanel {
    QString message;
    QString prompt;
    QString accessoryCheckBoxTitle;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    QStringList allowedFileExtensions;
    QUrl directoryURL;
    Window* parent = nullptr;  // the window it was modal to
  };
  const QList<ShownOpenPanel>& shownOpenPanels() const { return shownOpenPanels_; }
  // The answer of the next colour panel (none: cancelled), after the user went through `changes`
  // (each reported to the panel, with the main queue's work run after it, as the desktop's modal
  // loop does); without an answer the panel is cancelled.
  void queueColorPanelResult(std::optional<QColor> result, QList<QColor> changes = {}) {
    colorResults_.push_back({std::move(result), std::move(changes)});
  }
  int colorPanelsShown() const { return colorPanelsShown_; }
  // The colour the last panel started with.
  QColor lastColorPanelStart() const { return lastColorPanelStart_; }
  // The answer of the next save panel, given after it has been on screen for `secondsShown` of
  // the virtual clock (the main queue's work due meanwhile runs while it is shown, as in the
  // desktop's modal loop).
  void queueSavePanelResult(std::optional<QUrl> result, double secondsShown = 0) {
    saveResults_.push_back({std::move(result), secondsShown});
  }
  int panelsShown() const { return panelsShown_; }
  struct ShownSavePanel {
    QString title;
    int level = 0;             // the level it appeared at
    QList<int> raisedAtLevels;  // one entry per raise while it was shown
  };
  const QList<ShownSavePanel>& shownSavePanels() const { return shownSavePanels_; }
  // The operation the next drag ends with (none: cancelled), and the items dragged so far.
  void setDragResult(int operation) { dragResult_ = operation; }
  const QList<DragItem>& draggedItems() const { return dragged_; }
  // The operations each drag offered, in order.
  const QList<int>& offeredDragOperations() const { return offeredDragOperations_; }
  // Dragging sessions: each one begun runs until the test ends it (one at a time, as on the
  // desktop); the test moves the pointer through it and ends it with a destination's operation.
  struct DraggingSessionRecord {
    QList<DraggingItem> items;
    int offeredOperations = 0;
    QPointF eventLocationOnScreen;
  };
  const QList<DraggingSessionRecord>& draggingSessions() const { return draggingSessions_; }
  bool isDraggingSessionRunning() const { return draggingOwner_ != nullptr; }
  void moveDraggingSession(QPointF screenPoint);
  // `operation` is masked by what the session offered.
  void endDraggingSession(QPointF screenPoint, int operation);

  // --- Symbol images: the ones the test gives, none for the rest
  void setSymbolImage(const QString& symbolName, const QImage& image) { symbolImages_[symbolName] = image; }

  // --- Help tags
  struct ShownToolTip {
    QString text;
    QPointF screenLocation;
    QRectF area;  // the view's rectangle in the window
    const Window* window = nullptr;
  };
  // The tag on screen now, and every tag shown so far in order.
  const std::optional<ShownToolTip>& visibleToolTip() const { return visibleToolTip_; }
  const QList<ShownToolTip>& shownToolTips() const { return shownToolTips_; }

  // --- Cursor and tray
  CursorShape cursor() const { return cursor_; }
  bool cursorHidden() const { return cursorHidden_; }
  void setStatusItemsAvailable(bool available) { trayAvailable_ = available; }

  // WindowServer
  std::unique_ptr<WindowPeer> createWindowPeer(Window& window) override;
  ModifierFlags currentModifierFlags() const override { return modifiers_; }
  int pressedMouseButtons() const override { return buttons_; }
  double doubleClickInterval() const override { return 0.5; }
  EventMask globalEventsAvailable() const override { return globalAvailable_; }
  void watchGlobalEvents(EventMask mask) override { watched_ = mask; }
  void activateApplication() override { ++activations_; }
  void hideApplication() override { hidden_ = true; }
  void unhideApplication() override { hidden_ = false; }
  void terminateApplication() override { terminated_ = true; }
  void exitProcess(int status) override { exitStatus_ = status; }
  void setApplicationIcon(const QImage&) override {}
  std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }
  RunningApplication currentApplication() const override;
  bool openURL(const QUrl& url) override;
  // Schemes with a handler: the web and files, and what a test registers.
  bool hasURLHandler(const QString& scheme) const override { return urlHandlers_.contains(scheme.toLower()); }
  void setURLHandler(const QString& scheme, bool registered) {
    if (registered) urlHandlers_.insert(scheme.toLower());
    else urlHandlers_.remove(scheme.toLower());
  }
  void mainMenuChanged(Menu*) override {}
  bool hasGlobalMenuBar() const override { return globalMenuBar_; }
  MenuItem* popUpMenu(Menu& menu, QPointF screenLocation) override;
  int runAlert(Alert& alert) override;
  void beginAlertSheet(Alert& alert, Window& window, std::function<void(int)> done) override;
  std::optional<QList<QUrl>> runOpenPanel(OpenPanel& panel) override;
  std::optional<QColor> runColorPanel(ColorPanel& panel) override;
  std::optional<QUrl> runSavePanel(SavePanel& panel) override;
  int runDragSession(View& source, const DragItem& item, const Event& event, int allowed) override;
  bool beginDraggingSession(View& source, const QList<DraggingItem>& items, const Event& event,
                            DraggingSource& owner) override;
  QImage symbolImage(const QString& symbolName, int side) const override;
  void showToolTip(const QString& text, QPointF screenLocation, const QRectF& area, Window& window) override;
  void hideToolTip() override { visibleToolTip_.reset(); }
  Pasteboard& generalPasteboard() override { return clipboard_; }
  void setCursor(CursorShape shape) override { cursor_ = shape; }
  void setCursorHidden(bool hidden) override { cursorHidden_ = hidden; }
  bool statusItemsAvailable() const override { return trayAvailable_; }
  std::unique_ptr<StatusItemPeer> createStatusItemPeer(StatusItem& item) override;

 private:
  class Peer;
  friend class Peer;

  SimulatedScreens& screens_;
  VirtualClock& clock_;
  ModifierFlags modifiers_ = 0;
  int buttons_ = 0;
  EventMask globalAvailable_;
  EventMask watched_ = 0;
  std::optional<RunningApplication> frontmost_;
  QList<QUrl> opened_;
  QSet<QString> urlHandlers_{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                             QStringLiteral("mailto")};
  int activations_ = 0;
  bool terminated_ = false;
  std::optional<int> exitStatus_;
  bool hidden_ = false;
  std::function<MenuItem*(Menu&)> menuChooser_;
  QStringList shownMenus_;
  QPointF lastMenuLocation_;
  bool globalMenuBar_ = false;
  std::deque<int> alertResponses_;
  QList<ShownAlert> shownAlerts_;
  std::map<const Window*, std::function<void(int)>> pendingSheets_;
  struct OpenPanelAnswer {
    bool chosen = false;
    QList<QUrl> urls;
    std::optional<bool> checkBox;
  };
  std::deque<OpenPanelAnswer> openResults_;
  QList<ShownOpenPanel> shownOpenPanels_;
  struct ColorAnswer {
    std::optional<QColor> color;
    QList<QColor> changes;
  };
  std::deque<ColorAnswer> colorResults_;
  int colorPanelsShown_ = 0;
  QColor lastColorPanelStart_;
  struct SaveAnswer {
    std::optional<QUrl> url;
    double secondsShown = 0;
  };
  std::deque<SaveAnswer> saveResults_;
  QList<ShownSavePanel> shownSavePanels_;
  int panelsShown_ = 0;
  int dragResult_ = 0;
  QList<DragItem> dragged_;
  QList<int> offeredDragOperations_;
  QList<DraggingSessionRecord> draggingSessions_;
  DraggingSource* draggingOwner_ = nullptr;
  std::map<QString, QImage> symbolImages_;
  std::optional<ShownToolTip> visibleToolTip_;
  QList<ShownToolTip> shownToolTips_;
  MemoryPasteboard clipboard_;
  CursorShape cursor_;
  bool cursorHidden_ = false;
  bool trayAvailable_ = true;
  // Shared with the peers: a released window may outlive the server on a pending queue item.
  std::shared_ptr<std::map<const Window*, PeerRecord>> records_ = std::make_shared<std::map<const Window*, PeerRecord>>();
  double frameConfirmationDelay_ = 0;
  double lastClickTime_ = -1;
  QPointF lastClickPoint_;
  int clickCount_ = 0;
};

}  // namespace kit
