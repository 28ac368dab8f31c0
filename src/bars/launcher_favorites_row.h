#pragma once
// LauncherFavoritesRow: the favourites row of the compact launcher-style window, one line of at
// most seven application tiles above the applications, with a thin separator under it. It shows
// the store's slots as tiles of current applications, publishes its geometry to the drop target
// so that a tile dragged from the grid can land between two favourites, and draws the insertion
// mark there. Its tiles reorder by a sideways drag (neighbours slide aside), enter edit mode on a
// long press, wobble and carry a "minus" badge in edit mode, and leave with a poof. Main thread.

#include "bars/favorite_apps_store.h"
#include "catalogue/app_info.h"
#include "dock/favorites_row_drop_target.h"
#include "grid/app_tile_context_menu.h"
#include "grid/grid_column_bar.h"
#include "grid/grid_layout_info.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QHash>
#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Window;
}
class NonDraggableAppButton;
class JiggleAnimationModifier;
class TileDeleteBadgeView;

class LauncherFavoritesRow : public GridColumnBar {
 public:
  // What the row reads and calls outside the store and the drop target; empty members answer
  // as an idle program would (no apps, no edit mode, no poof).
  struct Environment {
    std::function<QList<AppInfo>()> allAvailableApps;
    // Observes the catalogue's apps and the end of an inline rename; returns the connections.
    std::function<std::vector<QMetaObject::Connection>(std::function<void()> appsChanged,
                                                       std::function<void()> renameEnded)>
        observeCatalogue;
    std::function<bool()> isJiggleModeActive;
    std::function<bool()> isDragDropModeActive;
    std::function<bool()> clickAndHoldToEnterDragDropMode;
    std::function<void(bool)> setMouseDragDropMode;
    // The poof at a point of the screen, `size` points square, at the window's level.
    std::function<void(kit::Window&, QPointF screenPoint, double size)> playPoof;
    std::function<kit::Window*()> findMainWindow;
    // Registers the row's area as one whose wheel events never page the grid.
    std::function<void(const std::shared_ptr<kit::View>&)> registerScrollRegion;
    TileEnvironment tiles;
  };

  struct Config {
    double topInset = 24;
    double bottomInset = 14;
    bool separatorFollowsReveal = true;
    bool interactive = true;  // the copy shown while the height animation hides the row is not
  };

  LauncherFavoritesRow(Config config, Environment environment, FavoriteAppsStore& store,
                       FavoritesRowDropTarget& dropTarget);
  ~LauncherFavoritesRow() override;

  // The height the row needs: the tile area and the separator, less its padding of 10.
  static double height(const LayoutInfo& layout, double topInset = 24, double bottomInset = 14) {
    return topInset + layout.rowHeight + bottomInset - 9;
  }

  void setLayoutInfo(const LayoutInfo& layout);
  const LayoutInfo& layoutInfo() const { return layout_; }
  void setSelectedIndex(std::optional<int> index);

  // --- State (the row's own)
  const QList<AppInfo>& favorites() const { return favorites_; }
  const std::optional<QString>& removingPath() const { return removingPath_; }
  std::optional<int> draggedIndex() const { return draggedIndex_; }
  double dragDistance() const { return dragDistance_; }
  const QUuid& instanceId() const { return instanceId_; }
  const QHash<QString, QRectF>& tileFrames() const { return tileFramesByPath_; }
  NonDraggableAppButton* tile(const QString& path) const;

  void refreshFavorites();
  void publishDropGeometry();
  void rowFrameChanged(const QRectF& frame);
  void rowAppeared();
  void rowDisappeared();

  // --- Tiles: reorder, long press, removal
  void reorderChanged(int index, double translationX);
  void reorderEnded();
  // A drag the system cancelled without an end: nothing moves.
  void reorderCancelled();
  void longPressEnded();
  void removeWithPoof(const AppInfo& app);
  std::optional<int> reorderTargetIndex() const;
  double tileOffset(int index) const;

  // The arithmetic of a reorder drag: the target index and each tile's offset.
  static std::optional<int> reorderTarget(std::optional<int> draggedIndex, double dragDistance, double stride,
                                          int count);
  static double tileOffset(int index, std::optional<int> draggedIndex, double dragDistance, double stride,
                           int count);
  // Where the insertion mark stands: its x in the row.
  static double insertionMarkX(const LayoutInfo& layout, int hoverIndex) {
    return layout.hPadding - layout.columnSpacing / 2 + hoverIndex * (layout.cellWidth + layout.columnSpacing) - 1.5;
  }
  static constexpr double kRemovalDuration = 7.0 / 75.0;

  kit::View* insertionMark() const { return mark_.get(); }
  kit::View* separator() const { return separator_.get(); }

  // GridColumnBar: the grid's layout at the row's width and its keyboard selection in the row.
  double barHeight(const PagedGridView& grid, double width) const override;
  void gridDidUpdate(PagedGridView& grid) override;

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  struct TileSlot;
  void rebuildTiles();
  void placeTiles(bool animated);
  void reportFrames();
  FavoriteTileActions actionsFor(const AppInfo& app);

  Config config_;
  Environment env_;
  FavoriteAppsStore& store_;
  FavoritesRowDropTarget& dropTarget_;
  LayoutInfo layout_;
  std::optional<int> selectedIndex_;
  std::optional<QString> removingPath_;
  QHash<QString, QRectF> tileFramesByPath_;
  QList<AppInfo> favorites_;
  std::optional<int> draggedIndex_;
  double dragDistance_ = 0;
  QUuid instanceId_ = QUuid::createUuid();
  std::optional<QRectF> lastFrame_;
  std::optional<int> lastTarget_;
  std::map<QString, std::unique_ptr<TileSlot>> tiles_;
  kit::ViewPtr tileArea_;
  kit::ViewPtr mark_;
  kit::ViewPtr separator_;
  kit::ViewPtr scrollMarker_;
  std::vector<QMetaObject::Connection> connections_;
  std::vector<kit::ObserverToken> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool onScreen_ = false;
};
