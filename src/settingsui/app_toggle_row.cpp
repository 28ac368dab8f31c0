/*
 * Draws an application's icon and name directly and leaves only the check box to a subview. The
 * row stores no on or off state: the box has the owner's binding and the tint is asked for in each
 * draw, so the owner calls refresh after a change.
 */
#include "settingsui/app_toggle_row.h"

#include "kit/control_style.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/toggle_controls.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr double kIconSide = 20;
constexpr double kBoxSide = 18;
constexpr double kGap = 8;

}  // namespace

AppToggleRow::AppToggleRow(AppInfo app, AppsListIconCache& icons, double inset, Behaviour behaviour)
    : app_(std::move(app)), icons_(icons), inset_(inset), behaviour_(std::move(behaviour)) {
  box_ = kit::View::make<CheckBox>(behaviour_.isOn);
  addSubview(box_);
  setNeedsDisplay();
}

void AppToggleRow::refresh() {
  box_->update();
  setNeedsDisplay();
}

void AppToggleRow::layout() {
  // In a row 300 wide with an inset of 20 the box starts at 262 and ends at 280.
  box_->setFrame(QRectF(bounds().width() - inset_ - kBoxSide, (bounds().height() - kBoxSide) / 2, kBoxSide, kBoxSide));
}

void AppToggleRow::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (const std::optional<QColor> tint = behaviour_.tint ? behaviour_.tint() : std::nullopt) {
    QPainterPath clip;
    clip.addRoundedRect(bounds(), 4, 4);
    painter.fillPath(clip, *tint);
  }
  const QImage icon = icons_.iconForRow(app_.icon);
  const QRectF iconRect(inset_, (bounds().height() - kIconSide) / 2, kIconSide, kIconSide);
  if (!icon.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(iconRect, icon);
  }
  // The name ends a gap before the box.
  const double textLeft = iconRect.right() + kGap;
  // In the same row the text starts at 48 and is 206 wide, ending at 254, a gap before the box.
  // The lower bound of 0 keeps a very narrow row from giving a negative width.
  const QRectF text(textLeft, 0, std::max(0.0, bounds().width() - inset_ - kBoxSide - kGap - textLeft),
                    bounds().height());
  painter.setFont(kit::ControlStyle::body());
  painter.setPen(kit::ControlStyle::current().label());
  const QString name =
      QFontMetricsF(kit::ControlStyle::body()).elidedText(app_.displayName(), Qt::ElideRight, text.width());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
}

bool AppToggleRow::mouseDown(const kit::Event& event) {
  press_.press(event);
  return true;
}

bool AppToggleRow::mouseUp(const kit::Event& event) {
  if (press_.release(event) && behaviour_.toggle) {
    // The toggle may make the owner rebuild its list and drop this row, so the row holds itself
    // until the call returns.
    auto keep = shared_from_this();
    behaviour_.toggle();
  }
  return true;
}
