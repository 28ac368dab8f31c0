#pragma once
// One page of an open folder: its cells in seven fixed-width columns, each cell a folder tile or a
// clear place a drag preview opened. Cells are kept by identity, so a reorder moves the existing
// tiles (animated as the folder asks) instead of building them again. FolderDetailView's removal
// hook and delete-badge rule live in folder_page_grid.cpp. Main thread only.

#include "grid/folder_app_button.h"
#include "grid/folder_page_grid_layout.h"
#include "grid/grid_layout_metrics.h"
#include "grid/paged_grid_view.h"
#include "kit/view.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FolderDetailView;

inline constexpr int kFolderColumns = 7;

// The page grid of a folder page with the layout's metrics.
FolderPageGridLayout folderGridLayout(const FolderLayoutInfo& layout);
// The frame of the cell at `slot` in a grid `width` wide: the columns centred, rows from the top.
QRectF folderGridCellFrame(int slot, const FolderLayoutInfo& layout, double width);
// The height of `rows` rows of the layout.
double folderGridHeight(int rows, const FolderLayoutInfo& layout);

// What the tile of an app cell is given (the folder's state decides selection and the rest).
FolderAppButton::Config folderAppButtonConfig(FolderDetailView& owner, int pageIndex, int slotIndex,
                                              const AppInfo& app, const FolderLayoutInfo& layout);

class FolderPageGrid : public kit::View {
 public:
  explicit FolderPageGrid(FolderDetailView& owner);

  // Takes the page's cells; a change of their identities animates as the folder's reflow asks.
  void apply(const QList<GridPageCell>& cells, const FolderLayoutInfo& layout, int pageIndex);
  const QStringList& identities() const { return identities_; }
  // The child of a cell identity, or null.
  kit::View* cellView(const QString& identity) const;
  // The animation a change of the identities gets now (seconds of ease-in-out), none: none.
  std::optional<double> cellsAnimationDuration() const;

  void layout() override;
  // Only the tiles take clicks; gaps and empty space reach what lies behind the grid.
  View* hitTest(QPointF point) override;

 private:
  void placeCells();

  FolderDetailView& owner_;
  QList<GridPageCell> cells_;
  FolderLayoutInfo layout_;
  int pageIndex_ = 0;
  QStringList identities_;
  QHash<QString, kit::ViewPtr> children_;
};
