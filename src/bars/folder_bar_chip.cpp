/*
 * Draws a folder's button and keeps it in step with three outside sources. The catalogue gives the
 * current name and position, looked up by the folder's id; the reorder controller gives a sideways
 * offset, which joins the press scale in one transform; the spring look gives a factor that
 * multiplies the bar's opacity. The menu's move and remove actions change the catalogue first and
 * then post a notification.
 */
#include "bars/folder_bar_chip.h"

#include "bars/folder_bar_drop_targets.h"
#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/spring_folder_look.h"
#include "grid/tile_badges.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QFont labelFont() {
  QFont font;
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

FolderBarChip::FolderBarChip(Folder folder, Environment environment)
    : env_(std::move(environment)), folder_(std::move(folder)) {
  if (!env_.targets) env_.targets = &FolderBarDropTargets::shared();
  if (!env_.reorder) env_.reorder = &FolderBarReorder::shared();
  // The chip is no QObject, so the connection has no receiver whose end would cut it; the lambda
  // holds a bare `this`, and the destructor has to disconnect.
  reorderConnection_ = QObject::connect(env_.reorder, &FolderBarReorder::changed, [this] { followReorder(); });
  // The blink's steps come inside their own animation, which the dim takes.
  if (env_.springLook) springObservation_ = env_.springLook->observe([this] { applyOpacity(); });
  kit::Transaction::withoutActions([this] { applyOpacity(); });
  setNeedsDisplay();
}

FolderBarChip::~FolderBarChip() { QObject::disconnect(reorderConnection_); }

void FolderBarChip::setFolder(const Folder& folder) {
  const bool redraw = folder.name != folder_.name || folder.id != folder_.id;
  const bool newId = folder.id != folder_.id;
  folder_ = folder;
  if (newId && reorderMarker_ && reorderBar_) reorderMarker_->configure(folder_.id, *reorderBar_, reorderMarker_->visibleInset());
  // A chip that takes over another folder shows that folder's blink factor at once, without a fade
  // between two unrelated folders.
  if (newId) kit::Transaction::withoutActions([this] { applyOpacity(); });
  if (redraw) setNeedsDisplay();
}

// Empty without a catalogue or when the folder is not in it; callers rely on a filled result to
// mean that env_.catalogue is set.
std::optional<int> FolderBarChip::folderIndex() const {
  if (!env_.catalogue) return std::nullopt;
  const QList<Folder>& folders = env_.catalogue->folders();
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].id == folder_.id) return i;
  }
  return std::nullopt;
}

Folder FolderBarChip::currentFolder() const {
  const auto index = folderIndex();
  return index ? env_.catalogue->folders()[*index] : folder_;
}

bool FolderBarChip::isLauncherLook() const {
  return env_.settings && env_.settings->compactMode() && env_.settings->macOSLauncherStyle();
}

// Rounded up so that drawLabel, which elides at the width minus 48, doesn't cut a name that just
// fits. A text of 90.2 gives 91 + 48 = 139; one of 60.3 gives 109 and is raised to 120.
double FolderBarChip::preferredWidth(const QString& name) {
  return std::max(120.0, std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(name)) + 48);
}

// --- Reordering

void FolderBarChip::setReorderable(std::optional<FolderBarReorder::Bar> bar, double visibleInset) {
  reorderBar_ = bar;
  if (!bar) {
    if (reorderMarker_) reorderMarker_->removeFromSuperview();
    reorderMarker_.reset();
  } else {
    if (!reorderMarker_) {
      reorderMarker_ = std::make_shared<FolderBarReorderMarker>(*env_.reorder);
      addSubview(reorderMarker_);
      reorderMarker_->setFrame(bounds());
    }
    reorderMarker_->configure(folder_.id, *bar, visibleInset);
  }
  followReorder();
}

void FolderBarChip::followReorder() {
  const double offset = reorderBar_ ? env_.reorder->offset(folder_.id) : 0;
  const bool dragged = env_.reorder->draggedFolderId() == folder_.id;
  kit::Transaction::Scope scope;
  // Set before the early return, because a drag can start or end while the offset stays the same,
  // and the dragged chip must lie above its neighbours.
  layer()->setZPosition(dragged ? 1 : 0);
  if (offset == reorderOffset_) return;
  reorderOffset_ = offset;
  if (dragged && !env_.reorder->isSettling()) {
    // The dragged button follows the pointer.
    kit::Transaction::setDisableActions(true);
  } else {
    kit::Transaction::setAnimationDuration(FolderBarReorder::kSettleDuration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  }
  applyTransform();
}

void FolderBarChip::setPressScale(double scale) {
  pressScale_ = scale;
  applyTransform();
}

// Qt applies the last call to a point first: the centre is moved to the origin, the scale applied,
// the centre moved back, and the unscaled reorder offset added. With width 120, scale 0.9 and
// offset 30, the left edge goes 0, -60, -54, 6, 36, and the centre ends at 90.
void FolderBarChip::applyTransform() {
  const QPointF c = bounds().center();
  QTransform t;
  t.translate(reorderOffset_, 0);
  if (pressScale_ != 1) {
    t.translate(c.x(), c.y());
    t.scale(pressScale_, pressScale_);
    t.translate(-c.x(), -c.y());
  }
  layer()->setTransform(t);
}

// --- Opacity

void FolderBarChip::setBarOpacity(double opacity) {
  barOpacity_ = opacity;
  applyOpacity();
}

double FolderBarChip::springOpacity() const { return env_.springLook ? env_.springLook->opacity(folder_.id) : 1.0; }

void FolderBarChip::applyOpacity() { layer()->setOpacity(barOpacity_ * springOpacity()); }

// --- The folder menu

bool FolderBarChip::canMoveLeft() const {
  const auto index = folderIndex();
  return index && *index > 0;
}

bool FolderBarChip::canMoveRight() const {
  const auto index = folderIndex();
  return index && *index < env_.catalogue->folders().size() - 1;
}

void FolderBarChip::editFolder() {
  kit::notificationCenter().post(GridNotification::openSettingsWithFolderEdit, QVariant(),
                                 QVariantMap{{QStringLiteral("folder"), QVariant::fromValue(folder_)}});
}

// Right means later in the catalogue's list, hence the move down. The post follows the move so
// that its receivers find the new order.
void FolderBarChip::moveRight() {
  if (env_.catalogue) env_.catalogue->moveFolderDown(folder_.id);
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
}

void FolderBarChip::moveLeft() {
  if (env_.catalogue) env_.catalogue->moveFolderUp(folder_.id);
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
}

void FolderBarChip::removeFolder() {
  if (env_.resetUndo) env_.resetUndo();
  if (env_.catalogue) {
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.5);
    env_.catalogue->deleteFolder(folder_);
    kit::Transaction::commit();
  }
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
  if (env_.catalogue) env_.catalogue->refreshApps(true, false);
}

void FolderBarChip::layout() {
  if (reorderMarker_) reorderMarker_->setFrame(bounds());
  FolderBarContextMenuModifier menu;
  menu.cornerRadius = isLauncherLook() ? 8 : 12;
  menu.canMoveLeft = canMoveLeft();
  menu.canMoveRight = canMoveRight();
  std::weak_ptr<kit::View> weak = weak_from_this();
  // A menu action may fire after the chip is gone, so it holds the chip weakly and then does
  // nothing. While it runs, the locked pointer keeps the chip alive, even if removing the folder
  // makes the bar drop it.
  const auto call = [weak](void (FolderBarChip::*action)()) {
    return [weak, action] {
      if (const auto self = std::static_pointer_cast<FolderBarChip>(weak.lock())) (self.get()->*action)();
    };
  };
  menu.onEdit = call(&FolderBarChip::editFolder);
  menu.onMoveRight = call(&FolderBarChip::moveRight);
  menu.onMoveLeft = call(&FolderBarChip::moveLeft);
  menu.onRemove = call(&FolderBarChip::removeFolder);
  menu.apply(*this, menuState_);
}

// --- Drawing

QPainterPath FolderBarChip::chipShape() const {
  QPainterPath shape;
  // The quarter-point inset keeps a border of 0.5, centred on the path, just inside the bounds.
  shape.addRoundedRect(bounds().adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
  return shape;
}

void FolderBarChip::drawChip(QPainter& painter, const QColor& fill, const QColor& border, double borderWidth) const {
  const QPainterPath shape = chipShape();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, fill);
  // A pen of width 0 would still draw a hairline in Qt, so without a border drawPath is skipped
  // altogether.
  if (borderWidth > 0) {
    painter.setPen(QPen(border, borderWidth));
    painter.drawPath(shape);
  }
}

TilefoldLabelColor FolderBarChip::labelColor() const {
  // The tiles' title colour and shadow, as the settings choose them; white text without settings.
  const SettingsManager* settings = env_.settings;
  const bool white = settings ? settings->effectiveTextColorStyle() : true;
  const bool shadows = settings ? settings->effectiveShowAppTitleShadows() : true;
  return TilefoldLabelColor::make(shadows, white, false);
}

void FolderBarChip::drawLabel(QPainter& painter) const {
  painter.setFont(labelFont());
  const QFontMetricsF metrics(labelFont());
  // The 48 equals the box's two margins of 24, so a chip of 120 leaves 72 for the text; the max
  // stops a very narrow chip from passing a negative width.
  const QString text = metrics.elidedText(displayName(), Qt::ElideRight, std::max(0.0, bounds().width() - 48));
  const QRectF box = bounds().adjusted(24, 0, -24, 0);
  const TilefoldLabelColor color = labelColor();
  if (color.shadow.color.alpha() > 0) {
    painter.setPen(color.shadow.color);
    painter.drawText(box.translated(color.shadow.offset), Qt::AlignCenter, text);
  }
  painter.setPen(color.foreground);
  painter.drawText(box, Qt::AlignCenter, text);
}
