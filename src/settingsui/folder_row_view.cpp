/*
 * Draws a folder as a list row and as the picture that follows a drag, and manages the row's two
 * buttons. Both views paint through drawNameAndIcon(), which leaves the icon to
 * drawFolderIconPreview(); whether a caption is passed decides between one line of text and two.
 * Two independent flags, deleting and dragging, feed showsButtons(), and updateButtons() has to
 * run after either changes for the buttons to follow.
 */
#include "settingsui/folder_row_view.h"

#include "grid/app_preview_grid_classic.h"
#include "kit/localized.h"
#include "kit/transaction.h"
#include "settingsui/settings_buttons.h"

#include <QPainterPath>

namespace {

constexpr double kMargin = 20;
constexpr double kIcon = 32;

void drawNameAndIcon(QPainter& painter, const QRectF& bounds, const Folder& folder, const QString& caption) {
  const kit::ControlStyle style = kit::ControlStyle::current();
  const QRectF icon(kMargin, (bounds.height() - kIcon) / 2, kIcon, kIcon);
  drawFolderIconPreview(painter, icon, folder);
  const double x = icon.right() + 8;
  // The text ends 80 points before the right edge, leaving that end to the buttons. With x = 20 +
  // 32 + 8 = 60, a 400-point row gives 260; a very narrow row gives 0 instead of a negative width.
  const double width = std::max(0.0, bounds.width() - x - kMargin - 60);
  painter.setFont(kit::ControlStyle::body());
  painter.setPen(style.label());
  if (caption.isEmpty()) {
    painter.drawText(QRectF(x, 0, width, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, folder.name);
    return;
  }
  const double nameHeight = kit::ControlStyle::measure(folder.name, kit::ControlStyle::body()).height();
  const double captionHeight = kit::ControlStyle::measure(caption, kit::ControlStyle::caption()).height();
  // Centres name, 2-point gap and caption as one block: heights of 16 and 13 in a 44-point row put
  // the top at 6.5.
  const double top = (bounds.height() - nameHeight - 2 - captionHeight) / 2;
  painter.drawText(QRectF(x, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, folder.name);
  painter.setFont(kit::ControlStyle::caption());
  painter.setPen(style.secondaryLabel());
  painter.drawText(QRectF(x, top + nameHeight + 2, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, caption);
}

}  // namespace

void drawFolderIconPreview(QPainter& painter, const QRectF& rect, const Folder& folder) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(rect, 6, 6);
  painter.setClipPath(clip);
  if (!folder.icon.isNull()) {
    // Fits the whole image without distortion, so a 64 x 32 icon in a 32 x 32 rectangle becomes 32
    // x 16, centred by the next statement.
    const QSizeF fitted = QSizeF(folder.icon.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2, fitted.width(),
                             fitted.height()),
                      folder.icon);
  } else {
    painter.fillPath(clip, QColor(128, 128, 128, 70));
  }
  const double side = 25.5;
  // Centres the square of miniatures; in a 32-point icon that leaves 3.25 points on each side.
  const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
  for (const auto& cell : AppPreviewGridClassic::cells(folder.apps, {}, side, true)) {
    if (!cell.app || cell.app->icon.isNull()) continue;
    painter.setOpacity(cell.opacity);
    painter.drawImage(cell.frame.translated(origin), cell.app->icon);
  }
  // Also undoes the clip and the opacity of the last miniature, which would otherwise affect the
  // name drawn next.
  painter.restore();
}

FolderRowView::FolderRowView(Folder folder, std::function<void()> onEdit, std::function<void()> onDelete)
    : folder_(std::move(folder)) {
  edit_ = kit::View::make<SettingsButton>(SettingsButton::Kind::symbol, QString(), std::move(onEdit), QStringLiteral("square.and.pencil"));
  edit_->setTint(QColor(0, 122, 255));
  edit_->setFixedSize(QSizeF(24, 24));
  delete_ = kit::View::make<SettingsButton>(SettingsButton::Kind::symbol, QString(), std::move(onDelete), QStringLiteral("trash"));
  delete_->setTint(QColor(255, 59, 48));
  addSubview(edit_);
  addSubview(delete_);
  setNeedsDisplay();
}

void FolderRowView::setFolder(const Folder& folder) {
  folder_ = folder;
  setNeedsDisplay();
}

// Both flags must be clear, so a drag that ends during the fade does not bring the buttons back.
bool FolderRowView::showsButtons() const { return !isBeingDeleted_ && !isDragging_; }

QString FolderRowView::countText() const {
  const int n = static_cast<int>(folder_.apps.size());
  if (n == 1) return kit::localized("FoldersTab", "%1 app", "App count in folder").arg(n);
  return kit::localized("FoldersTab", "%1 apps", "Apps count in folder").arg(n);
}

void FolderRowView::setBeingDeleted(bool deleting) {
  // An unchanged value returns early and starts no second fade.
  if (deleting == isBeingDeleted_) return;
  // Set before the animation block, which reads the flag for both the opacity and the buttons.
  isBeingDeleted_ = deleting;
  animateEaseInOut(0.12, [this] {
    layer()->setOpacity(isBeingDeleted_ ? 0 : 1);
    updateButtons();
  });
}

void FolderRowView::setDragging(bool dragging) {
  if (dragging == isDragging_) return;
  isDragging_ = dragging;
  updateButtons();
}

void FolderRowView::updateButtons() {
  edit_->setHidden(!showsButtons());
  delete_->setHidden(!showsButtons());
}

void FolderRowView::layout() {
  const double h = bounds().height();
  const QSizeF trash = delete_->sizeThatFits(0);
  // Placed from the right edge inwards: in a 400-point row with a 24-point trash button, trashX is
  // 356 and the edit button starts at 314.
  const double trashX = bounds().width() - kMargin - trash.width();
  delete_->setFrame(QRectF(trashX, (h - trash.height()) / 2, trash.width(), trash.height()));
  // The edit button sits 10 points left of its place in the row.
  edit_->setFrame(QRectF(trashX - 8 - 24 - 10, (h - 24) / 2, 24, 24));
}

void FolderRowView::draw(QPainter& painter) { drawNameAndIcon(painter, bounds(), folder_, countText()); }

FolderRowDragPreview::FolderRowDragPreview(Folder folder) : folder_(std::move(folder)) { setNeedsDisplay(); }

// The empty caption selects the single, vertically centred line with the name alone.
void FolderRowDragPreview::draw(QPainter& painter) { drawNameAndIcon(painter, bounds(), folder_, QString()); }
