#pragma once
// The decoration of a group drag's anchor: the count of dragged tiles in a badge at the icon's
// top-right corner, and the small stack of the other members' icons that lags a little behind
// the pointer and springs back once it stops.

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

namespace kit {
class MainQueue;
}

// "1" for no members, the number up to 99, "99+" from 100 on.
QString groupDragCountText(int memberCount);
// The badge's diameter for an icon of `iconSize` points: 0.387 of it, at least 13.
double groupDragBadgeDiameter(double iconSize);

// One icon of the stack under the anchor (index 0 on top, at most two).
struct GroupDragStackIcon {
  double rotationDegrees;
  QPointF offsetInIconSizes;
  double trailingShare;
};
const GroupDragStackIcon& groupDragStackIcon(int index);
// Where a stacked icon sits: its share of the trailing plus its own offset.
QPointF groupDragStackIconOffset(int index, QPointF trailing, double iconSize);

// The stack's lag: each move of the drag pulls it back by half the move, never beyond 14
// points, and the newest move alone lets it settle 0.06 s later.
class GroupDragStackTrail {
 public:
  static constexpr double kMaximumLag = 14;
  static constexpr double kSettleDelay = 0.06;

  // `changed` runs when the lag moves (the spring of a move, or the settle back to zero).
  explicit GroupDragStackTrail(kit::MainQueue& queue, std::function<void(QPointF trailing, bool settling)> changed = {});
  QPointF trailing() const { return trailing_; }
  void dragOffsetChanged(QPointF oldOffset, QPointF newOffset);

 private:
  kit::MainQueue& queue_;
  std::function<void(QPointF, bool)> changed_;
  QPointF trailing_;
  int token_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
