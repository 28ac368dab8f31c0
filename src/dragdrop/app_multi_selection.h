#pragma once
// The one model of which tiles the user has selected for a bulk action or a group drag, in the
// main grid or in one folder: Ctrl-clicks, list ranges, the rubber band, the press that clears
// the selection on release, the tile whose context menu is open, the tiles departing before a
// bulk action and the running group drag. Main thread only; tile views observe its signals.

#include "catalogue/app_info.h"
#include "grid/tile_menu_services.h"
#include "kit/event.h"
#include "kit/event_monitor.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppFileActions;
class AppGridPageStore;
class AppManager;
class SettingsManager;
class SelectionRectangleView;

namespace kit {
class Clock;
class MainQueue;
class Menu;
class MenuItem;
class NotificationCenter;
class View;
class Window;
struct DragValue;
}  // namespace kit

// What the model reaches beyond its own level, and the platform pieces tests replace. Empty
// entries answer as an idle program would; null pointers mean the shared objects.
struct AppMultiSelectionEnvironment {
  AppManager* catalogue = nullptr;
  AppGridPageStore* pageStore = nullptr;
  SettingsManager* settings = nullptr;
  kit::Clock* clock = nullptr;
  kit::MainQueue* mainQueue = nullptr;
  kit::NotificationCenter* notificationCenter = nullptr;

  // The event being handled and the key window (empty: the kit application's).
  std::function<const kit::Event*()> currentEvent;
  std::function<kit::Window*()> keyWindow;
  // Local monitors (empty: the kit application's).
  std::function<kit::MonitorToken(kit::EventMask, kit::LocalEventHandler)> addLocalMonitor;
  std::function<void(kit::MonitorToken)> removeMonitor;

  // Global input: the media time before which a background click does not close the window;
  // edit (jiggle) mode and drag-and-drop mode; a tile press being tracked.
  std::function<void(double mediaTime)> setSuppressBackgroundCloseUntil;
  std::function<bool()> isJiggleModeActive;
  std::function<bool()> isDragDropModeActive;
  std::function<bool()> isTilePressTracked;

  // Group drag flights: a reset when the group drag ends (pending steps invalidated, no flights).
  std::function<void()> resetGroupDragFlights;

  // The favourites row: an "Add to Favorites" item with the given title for the apps, or none.
  std::function<std::shared_ptr<kit::MenuItem>(const QList<AppInfo>& apps, const QString& title)> favoritesMenuItem;
  // One undo step before a layout change (empty: the shared undo history's).
  std::function<void()> recordUndoStep;
  // Show in Finder, Get Info and Quick Look of the bulk menu (none: they do nothing).
  std::shared_ptr<AppFileActions> fileActions;
};

class AppMultiSelection : public QObject {
  Q_OBJECT
 public:
  // Where a selection lives: the main grid (no folder) or one folder.
  struct Scope {
    std::optional<QUuid> folderId;
    static Scope mainGrid() { return {}; }
    static Scope folder(const QUuid& id) { return {id}; }
    bool isMainGrid() const { return !folderId; }
    friend bool operator==(const Scope&, const Scope&) = default;
  };

  // The running drag of several selected tiles: the dragged tile (anchor) and the members that
  // travel with it, in scope order.
  struct GroupDrag {
    QUuid anchorId;
    QString anchorPath;
    QSet<QUuid> memberIds;
    QStringList memberPaths;
    std::optional<QUuid> sourceFolderId;
    int originalIndex = 0;
    QList<QImage> stackIcons;  // compared by their bytes
    bool containsFolder = false;
    friend bool operator==(const GroupDrag&, const GroupDrag&) = default;
  };

  // One tile of the band's hit test and its frame.
  struct TileFrame {
    QUuid id;
    QRectF frame;
  };

  static constexpr double kDefaultGroupHidingAnimation = 0.15;  // ease-in-out seconds
  static constexpr double kTapSuppression = 0.3;
  static constexpr double kHeldPressCloseSuppression = 3600;

  // Created on first use over the shared objects; lives for the whole run.
  static AppMultiSelection& shared();
  explicit AppMultiSelection(AppMultiSelectionEnvironment environment = {});
  ~AppMultiSelection() override;
  AppMultiSelection(const AppMultiSelection&) = delete;
  AppMultiSelection& operator=(const AppMultiSelection&) = delete;

  AppMultiSelectionEnvironment& environment() { return env_; }

  // --- Published state
  const QSet<QUuid>& selectedIds() const { return selectedIds_; }
  const std::optional<QUuid>& contextMenuAppId() const { return contextMenuAppId_; }
  const QSet<QUuid>& departingIds() const { return departingIds_; }
  const Scope& scope() const { return scope_; }
  const std::optional<GroupDrag>& groupDrag() const { return groupDrag_; }
  // Setting a drag to none resets the flights; replacing one drag by another does not.
  void setGroupDrag(std::optional<GroupDrag> drag);
  const std::optional<QUuid>& listCursorId() const { return listCursorId_; }

  // --- Other state
  // Seconds of the ease-in-out with which group-drag followers hide and return (none: at once).
  std::optional<double> groupHidingAnimation = kDefaultGroupHidingAnimation;
  bool isGroupDragHandedOver = false;
  kit::Window* selectionWindow() const;
  bool hasMouseMonitor() const { return mouseMonitor_.has_value(); }
  bool isDeselectPressHeld() const { return isDeselectPressHeld_; }
  bool didSuppressBackgroundClose() const { return didSuppressBackgroundClose_; }
  const std::optional<QDateTime>& tapSuppressedUntil() const { return tapSuppressedUntil_; }
  bool isListSelection() const { return isListSelection_; }
  const std::optional<QUuid>& listAnchorId() const { return listAnchorId_; }
  // The main grid's visible tiles in the window content view's coordinates (installed by it).
  std::function<QList<TileFrame>()> mainGridWindowFrames = [] { return QList<TileFrame>{}; };

  // --- Selection
  void clearSelection();
  void setSelectedIds(const QSet<QUuid>& ids);
  void removeMouseMonitor();
  bool isHighlighted(const QUuid& id) const;
  QList<AppInfo> scopeApps() const;
  QList<AppInfo> selectedApps() const;
  QList<AppInfo> selectedNonEmptyApps() const;
  QList<AppInfo> selectedEmptyIcons() const;
  bool selectionContainsFolder() const;
  bool handleCommandClick(const AppInfo& tile, const Scope& scope);
  void beginListSelection(const QUuid& id, const Scope& scope);
  void selectAllInList(const QList<QUuid>& ordered, const Scope& scope);
  bool extendListSelection(int step, bool extend, const QList<QUuid>& ordered);
  bool handleListClick(const AppInfo& tile, const Scope& scope, const QList<QUuid>& ordered);
  void handleMonitoredMouse(const kit::Event& event);
  void releaseDeselectPress();
  void setContextMenuAppId(const QUuid& id);
  void clearContextMenuApp();
  bool prepareContextMenu(const QUuid& id);
  // The window was hidden, or the program went to the background: a held press will not see its
  // release here, so the suppression of background closes it set ends now.
  void endHeldPress();

  // --- Group drag (the start; the rest belongs to the drag)
  bool isGroupDragCandidate(const AppInfo& tile, const Scope& scope) const;
  void beginGroupDrag(const Scope& scope, const AppInfo& anchor);
  bool isGroupDragFollower(const QUuid& id) const;

  // --- Rubber band
  bool isBandRunning() const { return bandDragState_.has_value(); }
  const std::optional<QString>& bandOwner() const { return bandOwner_; }
  SelectionRectangleView* bandView() const { return bandView_.get(); }
  // The click-through layer over the window that carries the band (made once, kept).
  kit::View* bandOverlay() const { return bandOverlay_.get(); }
  void updateBandSelection(const kit::DragValue& value, const std::function<std::optional<Scope>()>& scopeProvider,
                           const QString& owner, const std::function<QList<TileFrame>()>& framesProvider,
                           bool contentCoordinates);
  void beginBand(const std::optional<Scope>& scope, const QString& owner, QPointF startLocation, QPointF translation);
  void updateBand(const QList<TileFrame>& frames, bool contentCoordinates, QPointF translation);
  void endBandSelection();
  void resetBand();

  // --- Bulk actions
  std::shared_ptr<kit::Menu> makeBulkMenu(const QList<TileMenuFolderChoice>& destinations, bool offersPageMoves);
  void departAndRun(const QList<AppInfo>& apps, double duration, std::function<void()> action);
  void departThenPerform(const QSet<QUuid>& ids, std::function<void()> first, std::function<void()> then);
  bool moveWholePageToPrevious(const QStringList& keys, const QSet<QUuid>& ids);
  QStringList selectedTileKeys() const;
  bool canMoveSelectionToPreviousPage() const;
  QList<AppInfo> deletableSelectedApps() const;
  void moveSelectionToAdjacentPage(bool forward);
  void createFolderFromSelection();
  void moveSelectionToFolder(const QUuid& destinationId);
  void removeSelectionFromFolder();
  void deleteSelectedApps();
  void hideSelectedApps();
  void showSelectionInFinder();
  void getInfoForSelection();
  void quickLookSelection();
  void removeSelectedEmptyIcons();
  void performMoveToFolder(const std::optional<QUuid>& sourceFolderId, const QList<AppInfo>& apps,
                           const QUuid& destinationId);
  void performRemoveFromFolder(const QList<AppInfo>& apps, const QUuid& folderId);
  void performHide(const QList<AppInfo>& apps);
  void finishBulkTrash(const QList<AppInfo>& apps, const std::optional<QUuid>& folderId);

 signals:
  void selectionChanged();
  void contextMenuAppChanged();
  void departingChanged();
  void groupDragChanged();
  void listCursorChanged();
  void bandChanged();

 private:
  AppManager& catalogue() const;
  AppGridPageStore& pageStore() const;
  SettingsManager& settings() const;
  kit::Clock& clock() const;
  kit::MainQueue& mainQueue() const;
  kit::NotificationCenter& notifications() const;
  const kit::Event* currentEvent() const;
  kit::Window* keyWindow() const;
  void setListCursor(const std::optional<QUuid>& id);
  void setDeparting(const QSet<QUuid>& ids);
  void setSuppressBackgroundCloseUntil(double mediaTime);
  void recordUndoStep();
  std::optional<QUuid> scopeFolderId() const { return scope_.folderId; }

  AppMultiSelectionEnvironment env_;
  QSet<QUuid> selectedIds_;
  std::optional<QUuid> contextMenuAppId_;
  QSet<QUuid> departingIds_;
  Scope scope_;
  std::optional<GroupDrag> groupDrag_;
  std::weak_ptr<kit::Window> selectionWindow_;
  std::optional<kit::MonitorToken> mouseMonitor_;
  bool isDeselectPressHeld_ = false;
  std::optional<QDateTime> tapSuppressedUntil_;
  bool isListSelection_ = false;
  std::optional<QUuid> listAnchorId_;
  std::optional<QUuid> listCursorId_;
  std::optional<QSet<QUuid>> listShiftBase_;
  std::shared_ptr<SelectionRectangleView> bandView_;
  std::weak_ptr<kit::View> bandContentView_;
  std::shared_ptr<kit::View> bandOverlay_;
  QPointF bandStartLocal_;
  QPointF bandStartInContent_;
  std::optional<bool> bandDragState_;
  std::optional<QSet<QUuid>> bandBaseSelection_;
  std::optional<QString> bandOwner_;
  bool didSuppressBackgroundClose_ = false;
  std::optional<quint64> resetObserver_;
  std::optional<quint64> resignObserver_;
  std::optional<quint64> listTransferObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Posts "MainPageSwitch" with the page as the object, and "FolderPageSwitch" with the page in
// the user info under "page".
void postMainPageSwitch(int page);
void postFolderPageSwitch(int page);
