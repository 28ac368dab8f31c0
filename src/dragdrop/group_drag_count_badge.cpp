/*
 * Works out the count text, badge size and stacked icon offsets, and keeps a capped lag whose
 * changes are reported through a callback.
 */
#include "dragdrop/group_drag_count_badge.h"

#include "kit/main_queue.h"

#include <algorithm>
#include <cmath>

QString groupDragCountText(int memberCount) {
  if (memberCount <= 0) return QStringLiteral("1");
  if (memberCount >= 100) return QStringLiteral("99+");
  return QString::number(memberCount);
}

double groupDragBadgeDiameter(double iconSize) { return std::max(13.0, 0.387 * iconSize); }

const GroupDragStackIcon& groupDragStackIcon(int index) {
  static const GroupDragStackIcon icons[] = {{10, QPointF(0.13, 0.04), 0.6}, {-9, QPointF(-0.11, 0.08), 1.0}};
  return icons[std::clamp(index, 0, 1)];
}

QPointF groupDragStackIconOffset(int index, QPointF trailing, double iconSize) {
  const GroupDragStackIcon& icon = groupDragStackIcon(index);
  return trailing * icon.trailingShare + icon.offsetInIconSizes * iconSize;
}

GroupDragStackTrail::GroupDragStackTrail(kit::MainQueue& queue, std::function<void(QPointF, bool)> changed)
    : queue_(queue), changed_(std::move(changed)) {}

void GroupDragStackTrail::dragOffsetChanged(QPointF oldOffset, QPointF newOffset) {
  // From rest, a move of 40 points right gives a lag of -20, which the cap scales to -14 with its
  // direction kept.
  QPointF lag = trailing_ - (newOffset - oldOffset) / 2;
  const double length = std::hypot(lag.x(), lag.y());
  if (length > kMaximumLag) lag *= kMaximumLag / length;
  trailing_ = lag;
  if (changed_) changed_(trailing_, false);
  // Outdates the settles queued by earlier moves.
  const int token = ++token_;
  std::weak_ptr<int> alive = alive_;
  queue_.after(kSettleDelay, [alive, this, token] {
    // The weak pointer is tested first because `token_` must not be read once the object is gone.
    if (!alive.lock() || token != token_) return;
    trailing_ = QPointF();
    if (changed_) changed_(trailing_, true);
  });
}
