/*
 * Builds and places the tiles of one folder page and answers the folder's questions about removing
 * and animating them. FolderPageGrid::apply matches new cells to existing children by identity,
 * gives each tile a config from folderAppButtonConfig, then sets the frames through placeCells,
 * animated or not. The tile's callbacks lead back to the FolderDetailView, whose drag state and
 * suppress flags in turn decide through reflowAnimationDuration whether the next change animates.
 */
#include "folders/folder_page_grid.h"

#include "folders/folder_detail_view.h"
#include "grid/grid_orders.h"
#include "kit/animation.h"
#include "kit/transaction.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

// While a drag inside the folder reflows the tiles, the moves take a little longer.
constexpr double kDragReflowDuration = 0.26;
constexpr double kReflowDuration = 0.2;

FolderTileLayout tileLayout(const FolderLayoutInfo& l) {
  return {l.baseRowSpacing, l.spacing, l.columnSpacing, l.cellWidth, l.iconSize, l.fontSize, l.rowHeight,
          l.iconTextSpacing};
}

}  // namespace

FolderPageGridLayout folderGridLayout(const FolderLayoutInfo& layout) {
  return {kFolderColumns, layout.cellWidth, layout.rowHeight, layout.columnSpacing, layout.spacing};
}

QRectF folderGridCellFrame(int slot, const FolderLayoutInfo& layout, double width) {
  return folderGridLayout(layout).cellFrame(slot, QRectF(0, 0, width, 0));
}

// The height is asked for as full rows of cells: 2 rows are 14 cells, and a negative count is
// taken as none.
double folderGridHeight(int rows, const FolderLayoutInfo& layout) {
  return folderGridLayout(layout).sizeThatFits(std::nullopt, std::max(rows, 0) * kFolderColumns).height();
}

FolderAppButton::Config folderAppButtonConfig(FolderDetailView& owner, int pageIndex, int slotIndex,
                                              const AppInfo& app, const FolderLayoutInfo& layout) {
  // Derived from the owner's cachedPages, so those must already describe the page being
  // configured; selection and the launch animation below are matched against this index, not
  // against the slot.
  const int appIndex = GridOrders::flatAppIndex(pageIndex, slotIndex, owner.cachedPages);
  FolderAppButton::Config c;
  c.app = app;
  c.appIndex = appIndex;
  // The tile may call these after the folder view is gone (its removal runs once its animation has
  // played, and an undo may close the folder meanwhile): then they do nothing.
  FolderDetailView* view = &owner;
  const std::weak_ptr<int> alive = owner.lifetime();
  c.onAppRemove = [view, alive](const AppInfo& removed) {
    if (alive.lock()) view->removeApp(removed);
  };
  // Launching an application from a folder closes the folder.
  c.onAppLaunch = [view, alive] {
    if (alive.lock()) view->closeFolder();
  };
  c.draggedAppId = [view, alive]() -> std::optional<QUuid> {
    if (!alive.lock()) return std::nullopt;
    return view->folderDragManager.draggedAppId();
  };
  c.dragManager = &owner.folderDragManager;
  c.folderApps = owner.cachedFolderApps;
  c.layout = tileLayout(layout);
  c.isSelected = owner.selectedAppIndex && *owner.selectedAppIndex == appIndex;
  c.shouldAnimate = owner.animatingAppIndex && *owner.animatingAppIndex == appIndex;
  c.shouldRemove = false;
  // Follows the settled page rather than currentPage, which can differ from it until the page
  // settles.
  c.isOnCurrentPage = pageIndex == owner.settledFolderPage;
  c.deferHeavyInteractions = owner.deferHeavyFolderIconWork;
  c.isOverlay = false;
  c.pageIndex = pageIndex;
  c.slotIndex = slotIndex;
  return c;
}

// --- FolderDetailView ----------------------------------------------------------------------------

void FolderDetailView::removeApp(const AppInfo& app) {
  if (services().isDragDropModeActive && services().isDragDropModeActive()) {
    // The reflow the removal itself causes while the icons jiggle is not animated; the next
    // change, after the main queue has turned, animates again.
    suppressNextFolderReflowAnimation = true;
    nextTurn([this] { suppressNextFolderReflowAnimation = false; });
  }
  // Must come after the flag is set: a grid update made inside this callback reads it through
  // reflowAnimationDuration.
  if (onAppRemove) onAppRemove(app);
}

// Each test below can only withhold the badge, and a missing drag-and-drop service counts as the
// mode being off.
bool FolderDetailView::showsDeleteBadge(const AppInfo& app) const {
  if (!(services().isDragDropModeActive && services().isDragDropModeActive())) return false;
  if (app.isEmptyIcon) return false;
  if (app.path.startsWith(QStringLiteral("folder_"))) return false;
  // The program never offers to delete itself, nor the system's browser.
  if (app.name == QStringLiteral("Tilefold")) return false;
  if (QFileInfo(QUrl::fromLocalFile(app.path).path()).fileName() == QStringLiteral("Safari.app")) return false;
  for (const char* prefix : {"/System/Applications", "/System/Applications/Utilities", "/System/Library/CoreServices",
                             "/System/Library/PreferencePanes"}) {
    if (app.path.startsWith(QLatin1String(prefix))) return false;
  }
  return true;
}

// No value means the tiles jump to their places. The three conditions are independent, so clearing
// one flag does not bring the animation back while another still holds.
std::optional<double> FolderDetailView::reflowAnimationDuration() const {
  if (suppressInitialGridAnimations || suppressNextFolderReflowAnimation || folderDragManager.isDragging()) {
    return std::nullopt;
  }
  return kReflowDuration;
}

// --- FolderPageGrid ------------------------------------------------------------------------------

FolderPageGrid::FolderPageGrid(FolderDetailView& owner) : owner_(owner) {}

std::optional<double> FolderPageGrid::cellsAnimationDuration() const {
  const FolderViewServices& services = owner_.services();
  // Asked before reflowAnimationDuration, which returns nothing while a drag is running; in the
  // other order the reflow under a drag preview would lose its animation.
  if (services.folderDragPreviewHoldsOriginalLayout && services.folderDragPreviewHoldsOriginalLayout()) {
    return kDragReflowDuration;
  }
  return owner_.reflowAnimationDuration();
}

kit::View* FolderPageGrid::cellView(const QString& identity) const { return children_.value(identity).get(); }

// Identities must be unique within a page, since one child is kept for each. The comparisons with
// identities_ and layout_ have to be made before these are overwritten, and placeCells needs both
// already updated.
void FolderPageGrid::apply(const QList<GridPageCell>& cells, const FolderLayoutInfo& layout, int pageIndex) {
  QStringList identities;
  identities.reserve(cells.size());
  for (const GridPageCell& cell : cells) identities << cell.identity();
  const bool reordered = identities != identities_;

  // Tiles whose identity left the page go; new identities get a tile or a clear place.
  QHash<QString, kit::ViewPtr> kept;
  for (int slot = 0; slot < cells.size(); ++slot) {
    const GridPageCell& cell = cells[slot];
    const QString& id = identities[slot];
    // Taking the child out leaves in children_ just those whose identity is gone, which the loop
    // further down removes from the view.
    kit::ViewPtr child = children_.take(id);
    if (cell.item) {
      const FolderAppButton::Config config = folderAppButtonConfig(owner_, pageIndex, slot, *cell.item, layout);
      // The cast also fails for a null child, so a new identity and a clear place that has become
      // an app both end in a new tile; the old clear view is removed first.
      if (auto* tile = dynamic_cast<FolderAppButton*>(child.get())) {
        tile->setConfig(config);
      } else {
        if (child) child->removeFromSuperview();
        TileEnvironment environment;
        environment.catalogue = &owner_.appManager();
        environment.settings = &owner_.settings();
        environment.launch = &owner_.tileLaunch();
        environment.tiles = owner_.services().tiles;
        child = std::make_shared<FolderAppButton>(config, environment);
        addSubview(child);
      }
    } else if (!child) {
      child = std::make_shared<kit::View>();
      addSubview(child);
    }
    kept.insert(id, child);
  }
  for (const kit::ViewPtr& gone : std::as_const(children_)) gone->removeFromSuperview();
  children_ = std::move(kept);
  cells_ = cells;
  pageIndex_ = pageIndex;
  const bool relaid = layout != layout_;
  layout_ = layout;
  identities_ = std::move(identities);

  // Only a change of the identities animates; changes of a tile's content never move the grid.
  const std::optional<double> duration = reordered && !relaid ? cellsAnimationDuration() : std::nullopt;
  if (duration) {
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(*duration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    placeCells();
  } else {
    kit::Transaction::withoutActions([this] { placeCells(); });
  }
}

// Uses the current width, so frames set before the grid has its size are corrected by the next
// layout().
void FolderPageGrid::placeCells() {
  const double width = bounds().width();
  for (int slot = 0; slot < cells_.size(); ++slot) {
    if (const kit::ViewPtr& child = children_.value(identities_[slot])) {
      child->setFrame(folderGridCellFrame(slot, layout_, width));
    }
  }
}

kit::View* FolderPageGrid::hitTest(QPointF point) {
  kit::View* hit = kit::View::hitTest(point);
  if (hit == this) return nullptr;
  // Tiles and views nested deeper pass; a direct child that is no tile is a clear place and lets
  // the click through, like the grid itself.
  return dynamic_cast<FolderAppButton*>(hit) || (hit && hit->superview() != this) ? hit : nullptr;
}

void FolderPageGrid::layout() {
  // Actions are off so that a resize does not pick up an animation from a surrounding transaction.
  kit::Transaction::withoutActions([this] { placeCells(); });
}
