#pragma once
// The undo history of the launcher's arrangement: layout snapshots on an undo and a redo stack,
// ten steps deep. An editing operation calls beginChange just before it changes anything; the
// snapshot taken then becomes an undo step on the next turn of the main queue when the
// arrangement really changed. The Edit menu's Undo and Redo (GridUndoCommands) serve a text
// field being edited first and the layout history otherwise. One shared instance.

#include "catalogue/app_manager.h"
#include "layout/grid_page_layout.h"
#include "layout/layout_snapshot.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class MenuItem;
class UndoManager;
class View;
}  // namespace kit

class GridUndoHistory : public QObject {
  Q_OBJECT
 public:
  using Snapshot = AppManager::LayoutSnapshot;
  using Stack = QList<Snapshot>;
  static constexpr int maxSteps = 10;

  // The history of the shared catalogue; creating it wires the catalogue's undo hooks to it.
  static GridUndoHistory& shared();
  // A history over `catalogue` (its page layout store and editing seams). It does not wire the
  // catalogue's hooks: the caller decides.
  explicit GridUndoHistory(AppManager& catalogue);
  ~GridUndoHistory() override;

  // Routes the catalogue's undoBeginChange and undoReset hooks to this history.
  void connectCatalogueHooks();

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

  AppManager& catalogue_;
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
