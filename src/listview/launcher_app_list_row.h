#pragma once
// One row of the launcher-style list: a 36-point icon with its badges, the name (or the rename
// field), and a rounded background that shows selection, preselection, hover and an open context
// menu. A click runs the row's action; a drag on the name reorders the list; a drag on the icon
// carries the item out of the list (onto folder chips, the header, the Dock or other programs).
// The row draws through layers (the plate and the ring as coloured rounded layers, the icon as
// its cached bitmap, the name as a bitmap of its own width), so a row costs its icon and its text
// and never a bitmap of the whole row. Main thread only.

#include "catalogue/app_info.h"
#include "grid/context_menu_installer.h"
#include "grid/tile_menu_services.h"
#include "kit/view.h"
#include "listview/launcher_list_selection.h"

#include <QList>
#include <QMetaObject>
#include <QPainterPath>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class AppNotificationManager;
class DockDragController;
class LauncherListMenuTarget;
class SettingsManager;

namespace kit {
class TextField;
}

// What a row needs to take part in reordering: the drag's changes (pointer y in the list's rows
// space) and its end.
struct LauncherListRowReorder {
  QString coordinateSpace = QStringLiteral("LauncherListRows");
  std::function<void(double y)> changed;
  std::function<void()> ended;
};

struct LauncherAppListRowInputs {
  AppInfo app;
  bool isSelected = false;
  bool isPreselected = false;
  bool isRenaming = false;
  bool joinsAbove = false;
  bool joinsBelow = false;
  std::optional<LauncherListRowReorder> reorder;
  bool isReorderDragged = false;
  std::function<bool()> selectionClick;
  std::function<QList<AppInfo>()> dragApps;
  std::optional<QList<TileMenuFolderChoice>> bulkMenuFolders;
  QSet<QUuid> menuSelectionIds;
  std::function<void()> action;
};

// The corner radii of a row's background: top-left, top-right, bottom-right, bottom-left.
struct LauncherRowCorners {
  double topLeft = 18, topRight = 18, bottomRight = 18, bottomLeft = 18;
  friend bool operator==(const LauncherRowCorners&, const LauncherRowCorners&) = default;
};
LauncherRowCorners launcherRowCorners(bool isSelected, bool joinsAbove, bool joinsBelow);
// A rounded rectangle with its own radius at each corner.
QPainterPath roundedRectPath(const QRectF& rect, const LauncherRowCorners& corners);
// The menu ring of a selected row: inset 2.5 points, or reaching 19.5 points beyond a joined
// edge, so that joined rows show one ring open where they meet (the row clips it).
QRectF launcherSelectedRingRect(const QRectF& row, bool joinsAbove, bool joinsBelow);
// The text of the count badge: none below 1, "99+" from 100 on.
std::optional<QString> launcherRowBadgeText(int count);

class LauncherAppListRow : public kit::View {
 public:
  static constexpr double kHeight = 56;
  static constexpr double kIconSize = 36;
  static constexpr double kLeading = 8.5;
  static constexpr double kTrailing = 12;
  static constexpr double kSpacing = 17.5;
  static constexpr double kNameFontSize = 17;
  static constexpr double kCornerRadius = 18;
  static constexpr double kBadgeDiameter = 20.898;
  static constexpr double kBadgeShift = 5.04;
  static constexpr double kDragThreshold = 4;

  // `notifications`: the counts read from the Dock (none: no count badges). `dockDrag`: the
  // controller the icon's drags leave through (none: the shared one). `tileMenus`: what the row's
  // menu asks of the multi-selection and the favourites row (none: no favourites offered).
  LauncherAppListRow(AppManager& catalogue, SettingsManager& settings, LauncherListMenuTarget& menuTarget,
                     std::shared_ptr<const LauncherListSelection> selection, const AppNotificationManager* notifications = nullptr,
                     DockDragController* dockDrag = nullptr, std::shared_ptr<TileMenuServices> tileMenus = {});
  ~LauncherAppListRow() override;

  const LauncherAppListRowInputs& inputs() const { return inputs_; }
  void setInputs(LauncherAppListRowInputs inputs);

  bool isHovered() const { return hovered_; }
  bool isMenuTargeted() const;
  int badgeCount() const;
  // The folder a folder item shows (none: drawn as an application).
  std::optional<Folder> shownFolder() const;
  QRectF iconFrame() const;
  QRectF nameFrame() const;
  QRectF badgeFrame() const;
  kit::TextField* renameField() const { return renameField_.get(); }

  // The single click anywhere on the row.
  void handleTap();
  // A change of the icon's drag, pressed at `press` in the icon's coordinates.
  void beginDragOut(QPointF press);
  // The icon's drag ended (the gesture is over).
  void endDragGesture();

  // Where the background and the ring are drawn (for tests): the fill colour (alpha 0: none).
  QColor backgroundColor() const;

  void update() override;
  void layout() override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;
  void mouseEntered(const kit::Event&, const kit::TrackingArea&) override;
  void mouseExited(const kit::Event&, const kit::TrackingArea&) override;
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event& event) override;
  void viewDidMoveToWindow() override;

 private:
  enum class Press { none, icon, name, row };
  void showRenameField();
  void hideRenameField();
  QColor labelColor() const;
  bool dark() const;
  double backingScale() const;
  // Brings the layers in line with the inputs, the hover and the menu; pictures are drawn again
  // only when what they show changed.
  void refreshLayers();
  void refreshPlate();
  void refreshIcon(double scale);
  void refreshName(double scale);

  AppManager& catalogue_;
  SettingsManager& settings_;
  LauncherListMenuTarget& menuTarget_;
  std::shared_ptr<const LauncherListSelection> selection_;
  const AppNotificationManager* notifications_;
  DockDragController* dockDrag_;
  std::shared_ptr<TileMenuServices> tileMenus_;
  LauncherAppListRowInputs inputs_;
  bool hovered_ = false;
  bool dragSessionStarted_ = false;
  bool dragGestureActive_ = false;
  bool reorderDragging_ = false;
  Press press_ = Press::none;
  QPointF pressPoint_;
  kit::LayerPtr plate_;
  kit::LayerPtr ring_;
  kit::LayerPtr icon_;
  kit::LayerPtr iconMarks_;  // the alias arrow and the count badge
  kit::LayerPtr name_;
  QString iconKey_;
  QString marksKey_;
  QString nameKey_;
  std::shared_ptr<kit::TextField> renameField_;
  QString renameDraft_;
  std::shared_ptr<PassThroughRightClickNSView> bulkMenuView_;
  QMetaObject::Connection menuTargetConnection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
