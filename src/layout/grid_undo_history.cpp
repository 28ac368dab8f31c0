/*
 * Records whole-layout snapshots and puts them back. A change enters through beginChange, which
 * holds a snapshot until commitPending compares it with the layout present on a later turn and
 * files or drops it. Undo and redo meet in performStep, which tries the edited text field's own
 * manager first and then exchanges the present layout for the newest stacked one. applySnapshot
 * restores at once or, when the visible page would vanish, leaves the restore to a timed
 * departure; isRestoring_ stays set meanwhile and holds off recording, resets and further grid
 * steps. pageOfChange and its helpers pick the page that shows the difference.
 */
#include "layout/grid_undo_history.h"

#include "kit/animation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/menu.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QPointer>
#include <limits>

namespace {

// The post is queued, so observers run after the caller has finished, not in the middle of a
// restore.
void postMainPageSwitch(int page) {
  kit::mainQueue().async([page] { kit::notificationCenter().post(QStringLiteral("MainPageSwitch"), QVariant(page)); });
}

// Unlike the main grid's notification, the page travels in the info map under "page" and the
// object stays empty.
void postFolderPageSwitch(int page) {
  kit::mainQueue().async([page] {
    kit::notificationCenter().post(QStringLiteral("FolderPageSwitch"), QVariant(), {{QStringLiteral("page"), page}});
  });
}

// With the page count of the target layout as fromPage, this gives the tiles on pages that are
// about to vanish: five pages shown and three in the target yield the tiles of pages 3 and 4,
// counted from zero. A fromPage past the end yields an empty set.
QSet<QUuid> idsOf(const QList<QList<AppInfo>>& pages, qsizetype fromPage) {
  QSet<QUuid> ids;
  for (qsizetype page = fromPage; page < pages.size(); ++page) {
    for (const AppInfo& tile : pages[page]) ids.insert(tile.id);
  }
  return ids;
}

}  // namespace

void GridUndoHistory::Environment::depart(const QSet<QUuid>& ids, std::function<void()> pageSwitch,
                                          std::function<void()> work) const {
  if (departThenPerform) {
    departThenPerform(ids, std::move(pageSwitch), std::move(work));
    return;
  }
  // The fallback ignores the ids, as no tiles are animated here; the work runs about 0.62 s after
  // the call.
  kit::mainQueue().after(0.12, [pageSwitch = std::move(pageSwitch), work = std::move(work)] {
    if (pageSwitch) pageSwitch();
    // The inner closure takes its own copy of the work because the outer one may be gone when the
    // second delay ends.
    kit::mainQueue().after(0.5, [work] {
      if (work) work();
    });
  });
}

GridUndoHistory& GridUndoHistory::shared() {
  // The instance is created on first use and never deleted, so its destructor does not run at
  // program exit.
  static GridUndoHistory* instance = [] {
    Environment environment;
    environment.setFoldersListSortOption = [](FoldersListSortOption option) {
      SettingsManager::shared().setFoldersListSortOption(option);
    };
    auto* history = new GridUndoHistory(AppManager::shared(), std::move(environment));
    history->connectCatalogueHooks();
    return history;
  }();
  return *instance;
}

GridUndoHistory::GridUndoHistory(AppManager& catalogue, Environment environment)
    : catalogue_(catalogue), env_(std::move(environment)) {
  // Queued and registered callbacks in this class hold a QPointer, which turns null once the
  // history is destroyed, instead of a bare this.
  QPointer<GridUndoHistory> self(this);
  // Availability depends on things this class gets no signal for, such as the key window or a
  // drag, so it is worked out again on every application update.
  updateObserver_ = kit::notificationCenter().addObserver(kit::AppNotification::didUpdate, [self](const kit::Notification&) {
    if (self) self->refreshAvailability();
  });
}

GridUndoHistory::~GridUndoHistory() {
  // The notification centre is reached only while a backend still exists, as the history may be
  // destroyed after it.
  if (kit::hasBackend()) kit::notificationCenter().removeObserver(updateObserver_);
}

void GridUndoHistory::connectCatalogueHooks() {
  QPointer<GridUndoHistory> self(this);
  // Assigning replaces whatever hook was set before, so the history connected last is the one that
  // records.
  catalogue_.hooks().undoBeginChange = [self] {
    if (self) self->beginChange();
  };
  catalogue_.hooks().undoReset = [self] {
    if (self) self->reset();
  };
}

// --- recording -----------------------------------------------------------------------------------

void GridUndoHistory::beginChange() {
  // While a snapshot is pending, further calls are ignored: several edits in one turn keep the
  // earliest state and become a single step. Changes made by a restore, or before the first load
  // has completed, are not recorded.
  if (isRestoring_ || pendingSnapshot_ || !catalogue_.hasCompletedInitialAppLoad()) return;
  pendingSnapshot_ = captureSnapshot();
  QPointer<GridUndoHistory> self(this);
  // Committing waits for the queue so that the caller can finish its change first; comparing right
  // here would find no difference.
  kit::mainQueue().async([self] {
    if (self) self->commitPending();
  });
}

void GridUndoHistory::commitPending() {
  if (!pendingSnapshot_) return;
  Snapshot pending = std::move(*pendingSnapshot_);
  // A moved-from optional still counts as filled, so it must be emptied explicitly or beginChange
  // would refuse every later change.
  pendingSnapshot_.reset();
  const Snapshot present = captureSnapshot();
  // An operation that left the signature as it was adds no step and keeps the redo stack intact.
  if (pending.signature == present.signature) return;
  undoStack_.append(std::move(pending));
  // The oldest steps go first: an eleventh entry removes the one at index 0.
  if (undoStack_.size() > maxSteps) undoStack_.remove(0, undoStack_.size() - maxSteps);
  // The redo states continued from the arrangement before this change and no longer follow from
  // the present one.
  redoStack_.clear();
  refreshAvailability();
}

void GridUndoHistory::reset() {
  if (isRestoring_) return;
  // A commit already queued then finds nothing pending and returns without adding a step.
  pendingSnapshot_.reset();
  undoStack_.clear();
  redoStack_.clear();
  refreshAvailability();
}

// Not a pure read: the page store is started and brought in line with the catalogue before its
// layouts are copied, so that pages and tiles in one snapshot belong together. Without a store
// both layout maps stay empty.
GridUndoHistory::Snapshot GridUndoHistory::captureSnapshot() {
  Snapshot snapshot;
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue_)) {
    store->start();
    store->syncFromAppManager();
    snapshot.store.main = store->mainLayouts();
    snapshot.store.folders = store->folderLayouts();
  }
  snapshot.hiddenApps = catalogue_.loadHiddenApps();
  snapshot.favorites.rowSlots = env_.slotsNow();
  snapshot.favorites.removedKeys = env_.removedKeysNow();
  // A stored value that matches no known option is captured as newestFirst.
  snapshot.foldersSortOption = optionFromRaw<FoldersListSortOption>(catalogue_.settings().foldersListSortOption())
                                   .value_or(FoldersListSortOption::newestFirst);
  snapshot.signature = layoutSignature(catalogue_.apps(), catalogue_.folders(), snapshot.hiddenApps,
                                       snapshot.store.main, snapshot.store.folders, snapshot.favorites.rowSlots,
                                       snapshot.foldersSortOption);
  snapshot.apps = catalogue_.apps();
  snapshot.folders = catalogue_.folders();
  return snapshot;
}

// --- the Edit commands ---------------------------------------------------------------------------

kit::View* GridUndoHistory::editingTextView() const {
  kit::Window* key = kit::backend().application().keyWindow();
  if (!key) return nullptr;
  auto* field = dynamic_cast<kit::TextField*>(key->firstResponder());
  if (!field) return nullptr;
  // Text fields of other windows (the settings window) always keep their own undo.
  if (!env_.isMainWindow || !env_.isMainWindow(*key)) return field;
  // In the main window an empty field that is neither the folder name nor part of a rename does
  // not count as being edited, so Undo reaches the layout even while that field has the focus.
  const bool folderName = env_.isFolderNameField && env_.isFolderNameField(*field);
  if (catalogue_.renamingAppId || folderName || !field->text().isEmpty()) return field;
  return nullptr;
}

// Tells whether the surroundings permit a layout step, whatever the stacks hold. performStep asks
// again at the moment of the command, since the published canUndo and canRedo may be older than
// the present state.
bool GridUndoHistory::isGridUndoAvailable() const {
  kit::Window* key = kit::backend().application().keyWindow();
  if (!key || !env_.isMainWindow || !env_.isMainWindow(*key) || !key->isVisible()) return false;
  if (key->hasAttachedSheet() || isRestoring_ || catalogue_.isDragging) return false;
  if (env_.isFolderBarReordering() || catalogue_.renamingAppId || env_.isPreviewingDrag()) return false;
  return true;
}

void GridUndoHistory::refreshAvailability() {
  const bool available = isGridUndoAvailable();
  kit::View* text = editingTextView();
  kit::UndoManager* manager = text ? text->undoManager() : nullptr;
  // Either source is enough: a field with nothing to undo does not disable the item while a layout
  // step is available. performStep falls through in the same way.
  const bool undo = (manager && manager->canUndo()) || (available && !undoStack_.isEmpty());
  const bool redo = (manager && manager->canRedo()) || (available && !redoStack_.isEmpty());
  // Signals go out only when a value flips, which keeps the frequent refreshes quiet.
  if (undo != canUndo_) {
    canUndo_ = undo;
    emit canUndoChanged(undo);
  }
  if (redo != canRedo_) {
    canRedo_ = redo;
    emit canRedoChanged(redo);
  }
}

void GridUndoHistory::undo() { performStep(Direction::undo); }
void GridUndoHistory::redo() { performStep(Direction::redo); }

void GridUndoHistory::performStep(Direction direction) {
  const bool isUndo = direction == Direction::undo;
  kit::View* text = editingTextView();
  if (kit::UndoManager* manager = text ? text->undoManager() : nullptr) {
    // A text manager with nothing to do in this direction lets the command pass on to the layout
    // history.
    if (isUndo ? manager->canUndo() : manager->canRedo()) {
      if (isUndo) {
        manager->undo();
      } else {
        manager->redo();
      }
      refreshAvailability();
      return;
    }
  }
  Stack& from = isUndo ? undoStack_ : redoStack_;
  Stack& to = isUndo ? redoStack_ : undoStack_;
  if (isGridUndoAvailable() && !from.isEmpty()) {
    // The present state goes onto the opposite stack before anything is restored, so the reverse
    // command can return to it. Each step moves one entry across, so the two stacks together never
    // outgrow maxSteps and need no trimming here.
    const Snapshot target = from.takeLast();
    to.append(captureSnapshot());
    applySnapshot(target);
  }
  // After a timed departure has begun, isRestoring_ is still set and this reports the grid as
  // unavailable; finishRestore refreshes again once the work is done.
  refreshAvailability();
}

// --- restoring -----------------------------------------------------------------------------------

void GridUndoHistory::finishRestore() {
  isRestoring_ = false;
  refreshAvailability();
}

void GridUndoHistory::restore(const Snapshot& target) {
  AppManager::SnapshotRestoreSteps steps;
  steps.setFoldersListSortOption = env_.setFoldersListSortOption;
  steps.restoreFavorites = env_.restoreFavorites;
  catalogue_.restoreLayoutSnapshot(target, steps);
}

void GridUndoHistory::applySnapshot(const Snapshot& target) {
  // Taken before anything changes, as the reference for finding the page where the restore made a
  // difference.
  const Snapshot before = captureSnapshot();
  std::optional<QUuid> openFolder;
  if (catalogue_.currentlyOpenFolder()) openFolder = catalogue_.currentlyOpenFolder()->id;
  // Must be set before the first change, or the catalogue's hooks could record the restore as a
  // new edit or clear the stacks. On the departure routes only finishRestore clears it, so the
  // work handed to depart has to run.
  isRestoring_ = true;

  if (env_.clearSelection) env_.clearSelection();
  for (const PagerMotion* pager : {&env_.mainGridPager, &env_.folderPager}) {
    // A pager is stopped only if it reports motion and both its callbacks are filled in.
    if (pager->isMoving && pager->isMoving() && pager->resetMotion) pager->resetMotion(true);
  }

  AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue_);
  QPointer<GridUndoHistory> self(this);
  const QSet<QString> changed = changedCustomNames(before, target);

  // The page shown now will not exist after the restore: its tiles leave first, the grid moves
  // to the page of the change, and the restore follows without animation.
  if (store && openFolder && AppManager::findFolder(*openFolder, target.folders)) {
    const auto targetLayout = target.store.folderLayoutForCurrentMode(*openFolder, *store);
    // Pages count from zero: with three target pages, a current page of 3 is already gone, while 2
    // remains and takes the ordinary route below.
    if (targetLayout && !targetLayout->pages.isEmpty() && catalogue_.currentFolderPage >= targetLayout->pages.size()) {
      const int last = static_cast<int>(targetLayout->pages.size()) - 1;
      // The page where the change shows is preferred; without one, the last target page is used,
      // and the result never exceeds it.
      const int page = std::min(
          pageOfChange(before.store.folderLayoutForCurrentMode(*openFolder, *store), targetLayout->pages, changed)
              .value_or(last),
          last);
      const auto shown = store->pagedApps(catalogue_.visibleAppsInFolder(*openFolder),
                                          store->currentFolderLayout(*openFolder));
      // target is captured by value because it belongs to the caller and is gone by the time the
      // work runs. The page switch has already moved to the change, so this route does not call
      // revealChangedPage.
      env_.depart(
          idsOf(shown, targetLayout->pages.size()), [page] { postFolderPageSwitch(page); },
          [self, target] {
            if (!self) return;
            self->restore(target);
            self->finishRestore();
          });
      return;
    }
  }
  if (store && !openFolder) {
    const auto targetLayout = target.store.mainLayoutForCurrentMode(*store);
    const int current = catalogue_.pageState().currentPage();
    // The second bound requires the current page to exist in the grid as shown; otherwise there
    // are no tiles to send away and revealChangedPage corrects the page after an ordinary restore.
    if (targetLayout && !targetLayout->pages.isEmpty() && current >= targetLayout->pages.size() &&
        current < catalogue_.pages().size()) {
      const int last = static_cast<int>(targetLayout->pages.size()) - 1;
      const int page =
          std::min(pageOfChange(before.store.mainLayoutForCurrentMode(*store), targetLayout->pages, changed)
                       .value_or(last),
                   last);
      env_.depart(
          idsOf(catalogue_.pages(), targetLayout->pages.size()), [page] { postMainPageSwitch(page); },
          [self, target, before, openFolder] {
            if (!self) return;
            // The order matters: the page is revealed from the restored layout, and recording
            // opens again only after both.
            self->restore(target);
            self->revealChangedPage(before, openFolder);
            self->finishRestore();
          });
      return;
    }
  }

  {
    // The scope ends before revealChangedPage, so the 0.25 s animation settings cover the restore
    // alone.
    kit::Transaction::Scope transaction;
    kit::Transaction::setAnimationDuration(0.25);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    restore(target);
  }
  revealChangedPage(before, openFolder);
  // No refresh is needed here, as performStep does one right after this returns.
  isRestoring_ = false;
}

// --- the page of a change ------------------------------------------------------------------------

QHash<QString, QString> GridUndoHistory::customNamesByPath(const Snapshot& snapshot) {
  QHash<QString, QString> names;
  // A missing custom name is stored as an empty string, so gaining or losing a name counts as a
  // difference too.
  for (const AppInfo& tile : snapshot.apps) names.insert(tile.path, tile.customName.value_or(QString()));
  for (const Folder& folder : snapshot.folders) {
    for (const AppInfo& tile : folder.apps) names.insert(tile.path, tile.customName.value_or(QString()));
  }
  return names;
}

QSet<QString> GridUndoHistory::changedCustomNames(const Snapshot& before, const Snapshot& after) {
  const QHash<QString, QString> a = customNamesByPath(before);
  const QHash<QString, QString> b = customNamesByPath(after);
  QSet<QString> changed;
  for (auto it = a.cbegin(); it != a.cend(); ++it) {
    const auto other = b.constFind(it.key());
    if (other != b.cend() && *other != it.value()) changed.insert(it.key());
  }
  return changed;
}

std::optional<QStringList> GridUndoHistory::folderFingerprint(const QUuid& folderId, const Snapshot& snapshot) {
  const auto folder = AppManager::findFolder(folderId, snapshot.folders);
  if (!folder) return std::nullopt;
  // Flattens a folder's name, tiles and page layouts of every mode into one list that can be
  // compared as a whole. The "/" after each page makes its boundary count: pages [a, b] [c] give a
  // b / c /, while [a] [b, c] give a / b c /.
  QStringList lines{folder->name};
  for (const AppInfo& tile : folder->apps) lines.append(snapshotTileLine(tile));
  const auto layouts = snapshot.store.folders.constFind(folderId);
  for (AppGridPageStore::Mode mode : AppGridPageStore::allModes) {
    if (layouts == snapshot.store.folders.cend()) break;
    const auto layout = layouts->constFind(mode);
    if (layout == layouts->cend()) continue;
    for (const QStringList& page : layout->pages) {
      lines += page;
      lines.append(QStringLiteral("/"));
    }
  }
  return lines;
}

std::optional<int> GridUndoHistory::pageOfChange(const std::optional<GridPageLayout>& oldPages,
                                                 const QList<QStringList>& newPages, const QSet<QString>& changedKeys) {
  // The key that moved furthest, the first one met on equal distances.
  std::optional<int> movedPage;
  // Keys that changed page come first, then renamed keys, then the first page whose content
  // differs. Starting at -1 lets any measured distance win over none.
  long long farthest = -1;
  for (int page = 0; page < newPages.size(); ++page) {
    for (const QString& key : newPages[page]) {
      const auto old = oldPages ? oldPages->position(key) : std::nullopt;
      if (old && old->page == page) continue;
      // A key absent from the old layout outranks every move: a new tile on page 1 beats one that
      // went from page 0 to page 3. Without an old layout every key is new, so the first page
      // holding a key is chosen.
      const long long distance = old ? std::abs(old->page - page) : std::numeric_limits<long long>::max();
      if (distance > farthest) {
        farthest = distance;
        movedPage = page;
      }
    }
  }
  if (movedPage) return movedPage;

  if (!changedKeys.isEmpty()) {
    for (int page = 0; page < newPages.size(); ++page) {
      for (const QString& key : newPages[page]) {
        if (changedKeys.contains(key)) return page;
      }
    }
  }

  if (oldPages) {
    const qsizetype count = std::max(oldPages->pages.size(), newPages.size());
    for (qsizetype i = 0; i < count; ++i) {
      const QStringList a = i < oldPages->pages.size() ? oldPages->pages[i] : QStringList();
      const QStringList b = i < newPages.size() ? newPages[i] : QStringList();
      // Reached for removals and for reordering within a page. If the old layout had three pages
      // and the new one keeps the first two unchanged, the difference is at index 2 and is clamped
      // to page 1, the last that exists.
      if (a != b) return static_cast<int>(std::min<qsizetype>(i, std::max<qsizetype>(newPages.size() - 1, 0)));
    }
  }
  return std::nullopt;
}

void GridUndoHistory::revealChangedPage(const Snapshot& before, const std::optional<QUuid>& openFolderId) {
  const Snapshot after = captureSnapshot();
  const int last = std::max(static_cast<int>(catalogue_.pages().size()) - 1, 0);
  AppManagerPageState& pageState = catalogue_.pageState();
  // The pager may still stand on a page the restore removed; it is moved to the last one without
  // animation before any page switch is posted. With no pages at all, last is 0.
  if (pageState.currentPage() > last) {
    kit::Transaction::withoutActions([&] { pageState.setCurrentPage(last); });
  }
  AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue_);
  if (!store) return;
  const QSet<QString> changed = changedCustomNames(before, after);

  // An open folder that survived the restore keeps the attention to itself: the main grid is not
  // moved, even if it changed as well. If the folder is gone, the search goes on in the main grid.
  if (openFolderId && AppManager::findFolder(*openFolderId, after.folders)) {
    const auto old = folderFingerprint(*openFolderId, before);
    const auto now = folderFingerprint(*openFolderId, after);
    if (old && now && *old == *now) return;
    const auto layout = store->folderLayout(*openFolderId);
    if (!layout) return;
    const auto page = pageOfChange(before.store.folderLayoutForCurrentMode(*openFolderId, *store), layout->pages, changed);
    if (page && *page != catalogue_.currentFolderPage) postFolderPageSwitch(*page);
    return;
  }

  const GridPageLayout mainLayout = store->mainLayout();
  std::optional<int> page = pageOfChange(before.store.mainLayoutForCurrentMode(*store), mainLayout.pages, changed);
  // With no difference in the main grid, the change may lie inside a closed folder. The first
  // folder that is new or has another fingerprint decides, and the page holding its tile is shown.
  if (!page) {
    for (const Folder& folder : after.folders) {
      const auto old = folderFingerprint(folder.id, before);
      if (old && *old == *folderFingerprint(folder.id, after)) continue;
      const auto position = mainLayout.position(AppManager::folderTilePath(folder.id));
      if (!position) return;
      page = position->page;
      break;
    }
    if (!page) return;
  }
  const int target = std::min(*page, last);
  if (target != pageState.currentPage()) postMainPageSwitch(target);
}

// --- the menu items ------------------------------------------------------------------------------

GridUndoCommands::GridUndoCommands(GridUndoHistory& history) {
  // The menu items are shared and can outlive the history; their actions then do nothing and their
  // validators answer false.
  QPointer<GridUndoHistory> target(&history);
  undo_ = kit::MenuItem::create(kit::localized("GridUndoCommands", "Undo", "Edit menu item"),
                                [target](kit::MenuItem&) {
                                  if (target) target->undo();
                                },
                                QStringLiteral("z"), QStringLiteral("undo:"));
  redo_ = kit::MenuItem::create(kit::localized("GridUndoCommands", "Redo", "Edit menu item"),
                                [target](kit::MenuItem&) {
                                  if (target) target->redo();
                                },
                                QStringLiteral("Z"), QStringLiteral("redo:"));
  undo_->setValidator([target](const kit::MenuItem&) { return target && target->canUndo(); });
  redo_->setValidator([target](const kit::MenuItem&) { return target && target->canRedo(); });
  // The signals report later changes only, so the starting state has to be set by hand.
  undo_->setEnabled(history.canUndo());
  redo_->setEnabled(history.canRedo());
  // The connections last as long as the history; weak pointers keep them from holding the menu
  // items alive.
  std::weak_ptr<kit::MenuItem> undoItem = undo_;
  std::weak_ptr<kit::MenuItem> redoItem = redo_;
  QObject::connect(&history, &GridUndoHistory::canUndoChanged, [undoItem](bool value) {
    if (auto item = undoItem.lock()) item->setEnabled(value);
  });
  QObject::connect(&history, &GridUndoHistory::canRedoChanged, [redoItem](bool value) {
    if (auto item = redoItem.lock()) item->setEnabled(value);
  });
}

void GridUndoCommands::install(kit::Menu& editMenu) {
  editMenu.addItem(undo_);
  editMenu.addItem(redo_);
}
