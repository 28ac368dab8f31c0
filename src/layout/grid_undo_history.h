#pragma once
// The undo history of the launcher's arrangement: layout snapshots on an undo and a redo stack,
// ten steps deep. An editing operation calls beginChange just before it changes anything; the
// snapshot taken then becomes an undo step on the next turn of the main queue when the
// arrangement really changed. The Edit menu's Undo and Redo (GridUndoCommands) serve a text
// field being edited first and the layout history otherwise. One shared instance.

#include "catalogue/app_manager.h"
#include "layout/favorites_undo_state.h"
#include "layout/grid_page_layout.h"
#include "layout/launcher_main_window.h"
#include "layout/layout_snapshot.h"
#include "settings/settings_options.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class MenuItem;
class UndoManager;
class View;
class Window;
}  // namespace kit

class GridUndoHistory : public QObject {
  Q_OBJECT
 public:
  using Snapshot = AppManager::LayoutSnapshot;
  using Stack = QList<Snapshot>;
  static constexpr int maxSteps = 10;

  // One pager's motion as the history sees it.
  struct PagerMotion {
    std::function<bool()> isMoving;         // phase not idle, or a slide in progress
    std::function<void(bool)> resetMotion;  // stops every slide, settle and tracking at once
  };

  // What the history asks of the pieces around the grid: the favourites row, the folders bar,
  // the multi-selection, the drag previews, the pagers, the shell's windows, the folder name field
  // and the settings object. An empty entry answers as an idle, absent piece would.
  struct Environment {
    // Favourites row (FavoriteAppsStore).
    std::function<QList<FavoriteSlot>()> favoriteSlots;
    std::function<QSet<QString>()> favoriteRemovedKeys;
    std::function<void(const QList<FavoriteSlot>&, const QSet<QString>&)> restoreFavorites;

    // Folders bar (FolderBarReorder): a press-and-drag reorder of folder buttons is under way.
    std::function<bool()> folderBarReorderActive;

    // Multi-selection (AppMultiSelection).
    std::function<void()> clearSelection;
    // Tiles leave with their animation, then the page switch, then the work; see depart().
    std::function<void(const QSet<QUuid>&, std::function<void()> pageSwitch, std::function<void()> work)>
        departThenPerform;

    // Drag previews (GridDragPreview of the main grid and of the folder): a drag is being previewed.
    std::function<bool()> dragPreviewActive;

    // Pagers (LaunchpadPager.mainGrid and LaunchpadPager.folder).
    PagerMotion mainGridPager;
    PagerMotion folderPager;

    // Shell: whether a window is the launcher's main window.
    std::function<bool(const kit::Window&)> isMainWindow = isLauncherMainWindow;
    // Folder opening: whether a text view is the folder name field (FolderNameTextField).
    std::function<bool(const kit::View&)> isFolderNameField;

    // Settings object: assigns the folder sort option (its observer stores it).
    std::function<void(FoldersListSortOption)> setFoldersListSortOption;

    // Calls that fall back to the idle answer when an entry is not filled in.
    QList<FavoriteSlot> slotsNow() const { return favoriteSlots ? favoriteSlots() : QList<FavoriteSlot>{}; }
    QSet<QString> removedKeysNow() const { return favoriteRemovedKeys ? favoriteRemovedKeys() : QSet<QString>{}; }
    bool isFolderBarReordering() const { return folderBarReorderActive && folderBarReorderActive(); }
    bool isPreviewingDrag() const { return dragPreviewActive && dragPreviewActive(); }
    // Without a multi-selection: the page switch after 0.12 s and the work 0.5 s after that, as
    // the departure does, so the restore keeps the same timing.
    void depart(const QSet<QUuid>& ids, std::function<void()> pageSwitch, std::function<void()> work) const;
  };

  // The history of the shared catalogue; creating it wires the catalogue's undo hooks to it. The
  // composition root completes its environment.
  static GridUndoHistory& shared();
  // A history over `catalogue` (its page layout store) that asks `environment` of the pieces
  // around the grid. It does not wire the catalogue's hooks: the caller decides.
  GridUndoHistory(AppManager& catalogue, Environment environment);
  ~GridUndoHistory() override;

  // Routes the catalogue's undoBeginChange and undoReset hooks to this history.
  void connectCatalogueHooks();
  Environment& environment() { return env_; }
  const Environment& environment() const { return env_; }

  bool canUndo() const { return canUndo_; }
  bool canRedo() const { return canRedo_; }
  const Stack& undoStack() const { return undoStack_; }
  const Stack& redoStack() const { return redoStack_; }
  bool hasPendingSnapshot() const { return pendingSnapshot_.has_value(); }
  bool isRestoring() const { return isRestoring_; }

  void beginChange();
  void reset();
  void commitPending();
  void refreshAvailability();
  bool isGridUndoAvailable() const;
  // The text view whose own undo comes first, or null.
  kit::View* editingTextView() const;
  void undo();
  void redo();
  Snapshot captureSnapshot();
  void applySnapshot(const Snapshot& target);

  // --- choosing the page that shows a change -----------------------------------------------
  static QHash<QString, QString> customNamesByPath(const Snapshot& snapshot);
  // None when the snapshot has no folder with that id.
  static std::optional<QStringList> folderFingerprint(const QUuid& folderId, const Snapshot& snapshot);
  static std::optional<int> pageOfChange(const std::optional<GridPageLayout>& oldPages,
                                         const QList<QStringList>& newPages, const QSet<QString>& changedKeys);
  // Paths whose custom names differ between two snapshots (present in both).
  static QSet<QString> changedCustomNames(const Snapshot& before, const Snapshot& after);
  void revealChangedPage(const Snapshot& before, const std::optional<QUuid>& openFolderId);

 signals:
  void canUndoChanged(bool value);
  void canRedoChanged(bool value);

 private:
  enum class Direction { undo, redo };
  void performStep(Direction direction);
  void finishRestore();
  // Writes `target` back, the folder sort option and the favourites row through the environment.
  void restore(const Snapshot& target);

  AppManager& catalogue_;
  Environment env_;
  Stack undoStack_;
  Stack redoStack_;
  std::optional<Snapshot> pendingSnapshot_;
  bool isRestoring_ = false;
  bool canUndo_ = false;
  bool canRedo_ = false;
  quint64 updateObserver_ = 0;
};

// The Edit menu's "Undo" (Command-Z) and "Redo" (Shift-Command-Z), enabled by the history and
// acting through it. They replace the platform's own undo and redo items of the Edit menu.
class GridUndoCommands {
 public:
  explicit GridUndoCommands(GridUndoHistory& history);
  // Appends the two items to `editMenu`.
  void install(kit::Menu& editMenu);
  const std::shared_ptr<kit::MenuItem>& undoItem() const { return undo_; }
  const std::shared_ptr<kit::MenuItem>& redoItem() const { return redo_; }

 private:
  std::shared_ptr<kit::MenuItem> undo_;
  std::shared_ptr<kit::MenuItem> redo_;
};
