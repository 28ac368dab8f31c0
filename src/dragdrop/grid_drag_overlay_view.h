#pragma once
// The transparent layer over a grid page that draws the lifted icon of one drag overlay at its
// home slot plus its drag offset, scaled and faded by the departure, and reports its own place
// in the window back into the model (unless the favourites row is being revealed, which moves
// the grid only for a moment). It never takes clicks. The owner supplies the icon view; the look
// flags of the model (half size, no delete badge) are that view's to draw. Main thread only.

#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/group_drag_count_badge.h"
#include "kit/view.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <functional>
#include <memory>

class GroupDragFlights;
class GroupDragFlightsView;

class GridDragOverlayView : public kit::View {
 public:
  // The icon view for the lifted tile at `slot`: `previous` is the view made last time (for the
  // same tile), to be updated and returned, or null.
  using Content =
      std::function<kit::ViewPtr(const AppInfo& app, int slot, const DragOverlayModel& model, const kit::ViewPtr& previous)>;

  struct Grid {
    int pageIndex = 0;
    double cellWidth = 0;
    double columnStride = 0;
    double rowStride = 0;
    int columns = 0;
    bool ignorePageFilter = false;  // draw whatever page the model names
    friend bool operator==(const Grid&, const Grid&) = default;
  };

  // What a group drag adds around the lifted icon of its anchor: the flying icons of the other
  // members behind it and the count badge at its top-right corner.
  struct GroupDecoration {
    GroupDragFlights* flights = nullptr;
    // The number of tiles the group drag led by `anchor` carries; none when it leads none.
    std::function<std::optional<int>(const QUuid& anchor)> memberCount;
    // The icon's square in the icon view's own coordinates.
    std::function<QRectF(const kit::View& iconView)> iconFrame;
    // The icons of up to two other members, stacked behind an anchor whose flights are not shown
    // (the flights belong to another anchor); none: no stack.
    std::function<QList<QImage>(const QUuid& anchor)> stackIcons{};
  };

  GridDragOverlayView(DragOverlayModel& model, Grid grid, Content content, std::function<bool()> isRevealActive = {});
  ~GridDragOverlayView() override;

  const Grid& grid() const { return grid_; }
  void setGrid(const Grid& grid);
  // The icon view now shown, if any.
  const kit::ViewPtr& iconView() const { return icon_; }

  void setGroupDecoration(GroupDecoration decoration);
  // The group's flying icons and its count badge while they are shown, else null.
  const std::shared_ptr<GroupDragFlightsView>& flightsView() const { return flightsView_; }
  // The plain stack of other members' icons behind an anchor without flights, else null.
  const kit::ViewPtr& stackView() const { return stackView_; }
  // The scale and opacity the decoration takes from the lifted icon: its departure and its
  // half-size look.
  double decorationScale() const;
  double decorationOpacity() const;
  const kit::ViewPtr& countBadge() const { return badge_; }
  // The text of the count badge shown, empty without one.
  const QString& countBadgeText() const { return badgeText_; }

  // Writes the layer's geometry into the model when it changed (the owner calls it after the
  // layer moved without a change of size, as a sliding page does).
  void reportGeometry();

  View* hitTest(QPointF) override { return nullptr; }
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;

 private:
  DragOverlayModel& model_;
  Grid grid_;
  Content content_;
  std::function<bool()> isRevealActive_;
  kit::ViewPtr icon_;
  std::optional<QUuid> iconAppId_;
  std::optional<DragOverlayModel::HostGeometry> lastReported_;
  QMetaObject::Connection modelConnection_;
  QMetaObject::Connection pressConnection_;

  void updateGroupDecoration(const AppInfo& app, QRectF iconInSelf);
  void updateStack(const QList<QImage>& icons, QRectF icon, QPointF trailing);
  void removeGroupDecoration();
  GroupDecoration decoration_;
  std::shared_ptr<GroupDragFlightsView> flightsView_;
  kit::ViewPtr stackView_;
  QList<qint64> stackKeys_;
  QPointF stackTrailing_;
  kit::ViewPtr badge_;
  QString badgeText_;
  double badgeRenderedDiameter_ = 0;
  std::optional<QPointF> lastDragOffset_;
  std::unique_ptr<GroupDragStackTrail> trail_;
  QMetaObject::Connection flightsConnection_;
};
