/*
 * Draws one tile of the list as a row of layers (plate, ring, icon, corner marks, name) and turns
 * mouse events on it into taps, drags out of the window or reorder calls. The list pushes a full
 * set of inputs through setInputs; update then matches the rename field and the bulk menu view to
 * them and repaints through refreshLayers. The icon, marks and name each keep a text key of what
 * they were drawn from, so repeated refreshes cost little while nothing visible has changed. Hover
 * and menu target changes take a shorter path that repaints the plate and ring alone. The hovered
 * id lives in the shared menu target, so a row clears it only while it still holds that row's own
 * id.
 */
#include "listview/launcher_app_list_row.h"

#include "catalogue/app_manager.h"
#include "dock/app_notification_manager.h"
#include "dock/dock_drag_controller.h"
#include "grid/app_preview_grid_classic.h"
#include "grid/app_tile_context_menu.h"
#include "grid/icon_cache.h"
#include "grid/tile_badges.h"
#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "listview/launcher_list_menu_target.h"
#include "listview/launcher_list_transfers.h"
#include "settings/settings_manager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The name's font: its size is in logical pixels, as the grid's titles are, whatever the
// screen's density (a point size would be scaled by the screen's 96 dots per inch, a third too
// large).
QFont nameFont() {
  QFont font;
  font.setPixelSize(qRound(LauncherAppListRow::kNameFontSize));
  return font;
}

}  // namespace

// An unselected row gets the default corners, whatever its neighbours are. A selected row squares
// the side where it meets another selected row: with joinsAbove alone the two top radii are 0 and
// the two bottom ones keep the full corner radius.
LauncherRowCorners launcherRowCorners(bool isSelected, bool joinsAbove, bool joinsBelow) {
  const double r = LauncherAppListRow::kCornerRadius;
  if (!isSelected) return {};
  const double top = joinsAbove ? 0 : r;
  const double bottom = joinsBelow ? 0 : r;
  return {top, top, bottom, bottom};
}

// Walks clockwise from the end of the top left corner, with one straight edge and one quarter arc
// per corner. Qt measures arc angles anticlockwise from three o'clock, hence the sweeps of -90.
// Radii are capped at half the shorter side so that opposite arcs cannot overlap: in a 40 by 20
// rectangle a radius of 18 becomes 10. A zero radius skips its arc and leaves a square corner.
QPainterPath roundedRectPath(const QRectF& rect, const LauncherRowCorners& c) {
  QPainterPath path;
  const double maxR = std::min(rect.width(), rect.height()) / 2;
  const double tl = std::min(c.topLeft, maxR), tr = std::min(c.topRight, maxR);
  const double br = std::min(c.bottomRight, maxR), bl = std::min(c.bottomLeft, maxR);
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  if (tr > 0) path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

// An open side is inset by 2.5 points, while a joined side is pushed out past the row so that its
// closing line falls where the row's mask cuts it off. For a row from 0 to 50 with no joins the
// ring runs from 2.5 to 47.5; with joinsBelow its bottom moves to 50 plus the corner radius plus
// 1.5.
QRectF launcherSelectedRingRect(const QRectF& row, bool joinsAbove, bool joinsBelow) {
  const double beyond = LauncherAppListRow::kCornerRadius + 1.5;  // the corner radius plus 4, less the inset
  const double top = joinsAbove ? row.top() - beyond : row.top() + 2.5;
  const double bottom = joinsBelow ? row.bottom() + beyond : row.bottom() - 2.5;
  return QRectF(row.left() + 2.5, top, row.width() - 5, bottom - top);
}

// Zero and negative counts give no badge at all rather than an empty one. 99 is still written out,
// and 100 is the first count shown as "99+".
std::optional<QString> launcherRowBadgeText(int count) {
  if (count < 1) return std::nullopt;
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

// The menu target must outlive the row, because the destructor still reads and writes it. The
// notifications and the dock drag controller may be null: the first then means no badges, the
// second the shared controller.
LauncherAppListRow::LauncherAppListRow(AppManager& catalogue, SettingsManager& settings,
                                       LauncherListMenuTarget& menuTarget, std::shared_ptr<const LauncherListSelection> selection,
                                       const AppNotificationManager* notifications, DockDragController* dockDrag,
                                       std::shared_ptr<TileMenuServices> tileMenus)
    : catalogue_(catalogue),
      settings_(settings),
      menuTarget_(menuTarget),
      selection_(std::move(selection)),
      notifications_(notifications),
      dockDrag_(dockDrag),
      tileMenus_(std::move(tileMenus)) {
  addTrackingArea(kit::TrackingArea{});
  // Parts are stacked in the order they are created, so the plate has to come first and the marks
  // after the icon they overlap. They start hidden and appear once a refresh finds something to
  // show.
  auto part = [this](const QString& name) {
    kit::LayerPtr l = kit::Layer::create(name);
    l->setActionsDisabled(true);
    l->setHidden(true);
    layer()->addSublayer(l);
    return l;
  };
  plate_ = part(QStringLiteral("rowPlate"));
  plate_->setCornerRadius(kCornerRadius);
  ring_ = part(QStringLiteral("rowMenuRing"));
  icon_ = part(QStringLiteral("rowIcon"));
  icon_->setContentsGravity(kit::ContentsGravity::Resize);
  iconMarks_ = part(QStringLiteral("rowIconMarks"));
  iconMarks_->setContentsGravity(kit::ContentsGravity::Resize);
  name_ = part(QStringLiteral("rowName"));
  name_->setContentsGravity(kit::ContentsGravity::Resize);
  std::weak_ptr<bool> alive = alive_;
  // The target can change through another row's menu, so this row listens in order to gain or lose
  // its ring without new inputs from the list.
  menuTargetConnection_ = QObject::connect(&menuTarget_, &LauncherListMenuTarget::appIdChanged, [this, alive] {
    if (!alive.expired()) refreshPlate();
  });
}

// A row can be destroyed under the pointer without a mouseExited, so the shared hovered id is
// cleared here. Both tests are needed: another row may have taken over the hover, and its id must
// stay.
LauncherAppListRow::~LauncherAppListRow() {
  QObject::disconnect(menuTargetConnection_);
  if (menuTarget_.hoveredAppId == inputs_.app.id && hovered_) menuTarget_.hoveredAppId.reset();
}

// Replaces the inputs as a whole and updates even if they are equal to the old ones; the picture
// keys keep that cheap.
void LauncherAppListRow::setInputs(LauncherAppListRowInputs inputs) {
  inputs_ = std::move(inputs);
  update();
}

bool LauncherAppListRow::dark() const { return settings_.isSystemAppearanceDark(); }

QColor LauncherAppListRow::labelColor() const { return dark() ? QColor(255, 255, 255) : QColor(0, 0, 0); }

// A menu opened on one row of a multi-selection marks the whole selection: the row matches by its
// own id or by finding the target among its menuSelectionIds.
bool LauncherAppListRow::isMenuTargeted() const {
  const auto& id = menuTarget_.appId();
  return id && (*id == inputs_.app.id || inputs_.menuSelectionIds.contains(*id));
}

// A folder tile carries its folder's id in its path after a seven-character prefix. Text that is
// not a valid id parses to a null QUuid and gives no folder. The folder is looked up again on
// every call, so callers see the catalogue's present contents.
std::optional<Folder> LauncherAppListRow::shownFolder() const {
  if (!inputs_.app.isFolderTile()) return std::nullopt;
  const QUuid id(inputs_.app.path.mid(7));
  if (id.isNull()) return std::nullopt;
  return AppManager::findFolder(id, catalogue_.folders());
}

// A folder tile whose folder cannot be found falls through to the count for the tile itself.
int LauncherAppListRow::badgeCount() const {
  if (!notifications_ || !settings_.showNotificationBadges()) return 0;
  if (const auto folder = shownFolder()) return notifications_->badgeCountForFolder(*folder);
  return notifications_->badgeCount(inputs_.app);
}

QRectF LauncherAppListRow::iconFrame() const {
  return QRectF(kLeading, (kHeight - kIconSize) / 2, kIconSize, kIconSize);
}

// This is the hit area for reorder drags, so it covers the text and not the rest of the line: a
// press in the empty space after a short name counts as a press on the row. A long name is limited
// to the room before the trailing margin.
QRectF LauncherAppListRow::nameFrame() const {
  const double x = kLeading + kIconSize + kSpacing;
  const QFont font = nameFont();
  const double available = std::max(0.0, bounds().width() - x - kTrailing);
  const double width = std::min(available, QFontMetricsF(font).horizontalAdvance(inputs_.app.displayName()) + 1);
  const double height = QFontMetricsF(font).height();
  return QRectF(x, (kHeight - height) / 2, width, height);
}

QRectF LauncherAppListRow::badgeFrame() const {
  const QRectF icon = iconFrame();
  // Against the icon's top trailing corner, then 5.04 points right and up.
  return QRectF(icon.right() - kBadgeDiameter + kBadgeShift, icon.top() - kBadgeShift, kBadgeDiameter, kBadgeDiameter);
}

// The states are ranked: selection gives the accent colour, preselection a 10% tint even under the
// pointer, and hover a 7% tint. Hover gives way to the menu ring and to the
// stopSearchCursorBlinking setting. Otherwise the alpha is 0, which refreshPlate takes as the sign
// to hide the plate.
QColor LauncherAppListRow::backgroundColor() const {
  if (inputs_.isSelected) return kit::controlAccentColor();
  QColor primary = labelColor();
  double alpha = 0;
  if (inputs_.isPreselected) alpha = 0.1;
  else if (hovered_ && !isMenuTargeted() && !settings_.stopSearchCursorBlinking()) alpha = 0.07;
  primary.setAlphaF(alpha);
  return primary;
}

// Can be run repeatedly: the rename field is created or removed only when isRenaming disagrees
// with its presence, so a field being typed in survives new inputs.
void LauncherAppListRow::update() {
  // Look changes are never animated (the list sets the row's opacity: leaving, reordered).
  if (inputs_.isRenaming && !renameField_) showRenameField();
  else if (!inputs_.isRenaming && renameField_) hideRenameField();
  // Installed again on every update so that the menu is built from the latest folder list. The
  // closures hold copies of the folders and the id and do not touch the row.
  if (inputs_.bulkMenuFolders) {
    StableAppKitContextMenuInstaller installer;
    const QList<TileMenuFolderChoice> folders = *inputs_.bulkMenuFolders;
    const QUuid id = inputs_.app.id;
    // The menu may outlive the row and its list: it keeps the selection it drives.
    const std::shared_ptr<const LauncherListSelection> selection = selection_;
    installer.buildMenu = [selection, folders](const std::shared_ptr<ContextMenuTarget>&) {
      // Without a menu builder the result is an empty menu, not a null one.
      return selection->makeBulkMenu ? selection->makeBulkMenu(folders) : kit::Menu::create();
    };
    installer.makeTarget = [] { return std::make_shared<ContextMenuTarget>(); };
    installer.onMenuOpen = [selection, id] {
      if (selection->setContextMenuAppId) selection->setContextMenuAppId(id);
    };
    installer.onMenuClose = [selection] {
      if (selection->clearContextMenuApp) selection->clearContextMenuApp();
    };
    installer.install(*this, bulkMenuView_);
  } else if (bulkMenuView_) {
    // With the bulk view gone, menuForEvent offers the single tile's menu again.
    bulkMenuView_->removeFromSuperview();
    bulkMenuView_.reset();
  }
  setNeedsLayout();
  refreshLayers();
}

// The layers are refreshed here too, because the row's width decides where the name is shortened
// and how far the plate reaches.
void LauncherAppListRow::layout() {
  if (renameField_) {
    const double x = kLeading + kIconSize + kSpacing;
    renameField_->setFrame(QRectF(x, 12, std::max(0.0, bounds().width() - x - kTrailing), kHeight - 24));
  }
  if (bulkMenuView_) bulkMenuView_->setFrame(bounds());
  refreshLayers();
}

// Falls back to 1 while the row has no window or screen; viewDidMoveToWindow draws the pictures
// again once the real scale is known.
double LauncherAppListRow::backingScale() const {
  if (const kit::Window* w = window()) {
    if (const auto screen = w->screen()) return screen->backingScale;
  }
  return 1;
}

void LauncherAppListRow::refreshLayers() {
  kit::Transaction::withoutActions([&] {
    // The plate is refreshed before the test for empty bounds, so a row without a size still hides
    // its plate and ring. The pictures wait for a real size.
    refreshPlate();
    if (bounds().isEmpty()) return;
    const double scale = backingScale();
    refreshIcon(scale);
    refreshName(scale);
  });
}

// Also called directly by hover and menu target changes, which is why it opens its own transaction
// without actions.
void LauncherAppListRow::refreshPlate() {
  kit::Transaction::withoutActions([&] {
    const QRectF row = bounds();
    // A selected row joined to its neighbours squares the joined edges: its plate and ring reach
    // past them and the row clips them.
    const bool joins = inputs_.isSelected && (inputs_.joinsAbove || inputs_.joinsBelow);
    layer()->setMasksToBounds(joins);
    // Extending the plate by one corner radius moves its rounded corners outside the row, where
    // the mask cuts them, so the joined edge looks square while the layer keeps a single radius.
    const double above = inputs_.isSelected && inputs_.joinsAbove ? kCornerRadius : 0;
    const double below = inputs_.isSelected && inputs_.joinsBelow ? kCornerRadius : 0;
    const QColor fill = backgroundColor();
    plate_->setHidden(fill.alpha() == 0 || row.isEmpty());
    plate_->setBackgroundColor(fill);
    plate_->setFrame(row.adjusted(0, -above, 0, below));

    const bool ring = isMenuTargeted() && !row.isEmpty();
    ring_->setHidden(!ring);
    if (!ring) return;
    if (inputs_.isSelected) {
      // A white line inside the accent plate, open where selected rows meet.
      ring_->setFrame(launcherSelectedRingRect(row, inputs_.joinsAbove, inputs_.joinsBelow));
      ring_->setCornerRadius(15.5);
      ring_->setBorderColor(Qt::white);
    } else {
      ring_->setFrame(row);
      ring_->setCornerRadius(kCornerRadius);
      ring_->setBorderColor(kit::controlAccentColor());
    }
    ring_->setBorderWidth(2);
  });
}

void LauncherAppListRow::refreshIcon(double scale) {
  // The icon: a folder's own image with its miniatures, else the application's cached bitmap.
  const QRectF icon = iconFrame();
  const std::optional<Folder> folder = shownFolder();
  QImage picture;
  QString key;
  if (folder) {
    // QImage's cacheKey changes when the image's contents change, so this key covers the tile's
    // image, the order and icons of the folder's apps, and the scale.
    key = QStringLiteral("folder:%1:%2").arg(inputs_.app.icon.cacheKey()).arg(scale);
    for (const AppInfo& app : folder->apps) key += QLatin1Char(':') + QString::number(app.icon.cacheKey());
    // With an unchanged key, picture stays null on purpose: the same comparison below then leaves
    // the layer's contents alone.
    if (key != iconKey_) {
      QImage image((icon.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      // The bitmap is sized in pixels but painted in points. At scale 2, a 36-point icon is a
      // 72-pixel image.
      painter.scale(scale, scale);
      const QRectF area(QPointF(), icon.size());
      if (!inputs_.app.icon.isNull()) painter.drawImage(area, inputs_.app.icon);
      const double side = 28.6875;
      // Centres the miniature grid in the icon: in a 36-point icon it begins 3.65625 points from
      // the left and top edges.
      const QPointF origin(area.center().x() - side / 2, area.center().y() - side / 2);
      for (const auto& cell : AppPreviewGridClassic::cells(folder->apps, {}, side, false)) {
        if (!cell.app || cell.app->icon.isNull() || cell.opacity <= 0) continue;
        painter.setOpacity(cell.opacity);
        painter.drawImage(cell.frame.translated(origin), cell.app->icon);
      }
      painter.end();
      picture = image;
    }
  } else {
    // The key comes from the bitmap that is returned, so a different cached picture for the same
    // path is noticed.
    picture = IconCache::sizedIcons().sizedIconOrSource(inputs_.app.path, inputs_.app.icon, kIconSize);
    key = QStringLiteral("app:%1").arg(picture.cacheKey());
  }
  if (key != iconKey_) {
    iconKey_ = key;
    icon_->setContents(picture);
    icon_->setHidden(picture.isNull());
  }
  icon_->setFrame(icon);

  // The alias arrow and the count badge, drawn over the icon's corner when either shows.
  const bool alias = AliasBadgeOverlay::shows(inputs_.app.isAlias, inputs_.app.isEmptyIcon, settings_.showAliasIcon()) &&
                     !AliasBadgeOverlay::image().isNull();
  const std::optional<QString> badge = launcherRowBadgeText(badgeCount());
  if (!alias && !badge) {
    // The key is cleared along with the contents. Otherwise the same marks coming back would match
    // the old key and the layer would be shown empty.
    iconMarks_->setHidden(true);
    iconMarks_->setContents(QImage());
    marksKey_.clear();
    return;
  }
  const double room = NotificationBadgeView::kShadowRoom;
  // Scaled by 1.4 about the unit point (0.140625, 0.8203125) of the icon.
  const QPointF anchor(icon.left() + 0.140625 * icon.width(), icon.top() + 0.8203125 * icon.height());
  // The anchor stays put while the edges move away from it. For a 36-point icon the anchor is
  // 5.0625 points in from the left, so the arrow starts 2.025 points left of the icon and is 50.4
  // points wide.
  const QRectF arrow((icon.left() - anchor.x()) * 1.4 + anchor.x(), (icon.top() - anchor.y()) * 1.4 + anchor.y(),
                     icon.width() * 1.4, icon.height() * 1.4);
  const QRectF badgeArea = badgeFrame().adjusted(-room, -room, room, room);
  // Uniting with a null rectangle leaves the other one as it is, so a single mark gets just its
  // own area. Rounding outwards to whole points keeps the layer's frame off fractional positions.
  const QRectF area = (alias ? arrow : QRectF()).united(badge ? badgeArea : QRectF()).toAlignedRect();
  // No geometry is needed in the key: the icon and badge frames are fixed within the row, so the
  // area follows from which marks show.
  const QString marks = QStringLiteral("%1:%2:%3").arg(alias).arg(badge.value_or(QString())).arg(scale);
  if (marks != marksKey_) {
    QImage image((area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // Moves the area's top left corner to the image's origin, so both marks can be painted in the
    // row's own coordinates.
    painter.translate(-area.topLeft());
    if (alias) painter.drawImage(arrow, AliasBadgeOverlay::image());
    if (badge) {
      NotificationBadgeView view{*badge, kBadgeDiameter, QColor(255, 0, 0, qRound(0.9 * 255)), 1.1};
      // The badge is rendered at twice its size or more, even on a screen of scale 1, and reduced
      // when painted.
      painter.drawImage(badgeArea, view.render(std::max(2.0, scale)));
    }
    painter.end();
    iconMarks_->setContents(image);
    marksKey_ = marks;
  }
  iconMarks_->setFrame(area);
  iconMarks_->setHidden(false);
}

void LauncherAppListRow::refreshName(double scale) {
  // While the field is open the drawn name is hidden and its key dropped. If the key stayed, the
  // early return below would leave the name hidden after the rename ended with the same text.
  if (renameField_) {
    name_->setHidden(true);
    nameKey_.clear();
    return;
  }
  const double x = kLeading + kIconSize + kSpacing;
  const double available = std::max(0.0, bounds().width() - x - kTrailing);
  const QColor colour = inputs_.isSelected ? QColor(Qt::white) : labelColor();
  // Measured, shortened and drawn again only when the name, its room, colour or scale changed.
  const QString key = QStringLiteral("%1\n%2:%3:%4")
                          .arg(inputs_.app.displayName(), colour.name(QColor::HexArgb))
                          .arg(available)
                          .arg(scale);
  if (key == nameKey_) return;
  nameKey_ = key;
  const QFont font = nameFont();
  const QFontMetricsF metrics(font);
  const QString text = metrics.elidedText(inputs_.app.displayName(), Qt::ElideRight, available);
  // Rounding up and adding 2 points leaves slack for the last glyph, within the available room: a
  // text 41.3 wide gets a frame of 44.
  const QRectF frame(x, (kHeight - metrics.height()) / 2,
                     std::min(available, std::ceil(metrics.horizontalAdvance(text)) + 2), metrics.height());
  name_->setHidden(text.isEmpty() || frame.isEmpty());
  if (name_->isHidden()) return;
  QImage image((frame.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  // The device pixel ratio lets the painter work in points, so the font keeps its logical size and
  // no separate painter scale is needed.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRectF(QPointF(), frame.size()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
  painter.end();
  name_->setContents(image);
  name_->setContentsScale(scale);
  name_->setFrame(frame);
}

// The order of the tests decides who gets the click. A rename open elsewhere is ended first
// without using the click up. The selection may then claim it by returning true, a held or
// suppressed press swallows it, and only what is left runs the row's action.
void LauncherAppListRow::handleTap() {
  if (inputs_.isRenaming) return;
  if (catalogue_.renamingAppId) catalogue_.endRenaming();
  if (inputs_.selectionClick && inputs_.selectionClick()) return;
  if (selection_->isDeselectPressHeld && selection_->isDeselectPressHeld()) return;
  if (selection_->isTapSuppressed && selection_->isTapSuppressed()) return;
  if (inputs_.action) inputs_.action();
}

// Called for every drag event once the gesture is active, with the press in the icon's
// coordinates. Folder tiles, empty icons and a row being renamed do not start a session.
void LauncherAppListRow::beginDragOut(QPointF press) {
  if (dragSessionStarted_ || inputs_.isRenaming || inputs_.app.isEmptyIcon || inputs_.app.isFolderTile()) return;
  // Set before the session starts, so later events of the same gesture do not start a second one,
  // nor try again after a refusal. endDragGesture clears it.
  dragSessionStarted_ = true;
  const QList<AppInfo> items = inputs_.dragApps ? inputs_.dragApps() : QList<AppInfo>{inputs_.app};
  if (items.size() > 1 && selection_->releaseDeselectPress) selection_->releaseDeselectPress();
  // Set before the session begins and taken back below if it is refused, so that no stale dragged
  // app is left behind.
  launcherListDragApp() = inputs_.app;
  DockDragController& controller = dockDrag_ ? *dockDrag_ : DockDragController::shared();
  // Screen points run down here: the icon's centre lies 18 − y below the press.
  const double half = kIconSize / 2;
  controller.setPressedIcon(
      DockDragController::PressedIcon{inputs_.app.id, kIconSize, QPointF(half - press.x(), half - press.y())});
  // The items carry the selection's order, which the session keeps for the favourites row; only
  // the rearranging mode keeps a list drag in.
  if (!controller.beginDragSession(inputs_.app, items, std::nullopt, true, false)) launcherListDragApp().reset();
}

void LauncherAppListRow::endDragGesture() {
  dragGestureActive_ = false;
  dragSessionStarted_ = false;
}

// A control press is declined before any press state is recorded. The icon, the name and the rest
// of the row are told apart here, once, and that choice holds for the whole gesture however far
// the pointer moves.
bool LauncherAppListRow::mouseDown(const kit::Event& event) {
  if (event.modifierFlags & kit::ModifierFlag::control) return false;
  pressPoint_ = locationOf(event);
  if (iconFrame().contains(pressPoint_)) press_ = Press::icon;
  else if (nameFrame().contains(pressPoint_)) press_ = Press::name;
  else press_ = Press::row;
  reorderDragging_ = false;
  return true;
}

bool LauncherAppListRow::mouseDragged(const kit::Event& event) {
  if (press_ == Press::none) return false;
  const QPointF p = locationOf(event);
  // The threshold is the straight distance from the press and matters only for starting: moves of
  // 3 and 4 points make 5. Once a drag is active, returning close to the press does not end it.
  const bool moved = std::hypot(p.x() - pressPoint_.x(), p.y() - pressPoint_.y()) >= kDragThreshold;
  if (press_ == Press::icon && (moved || dragGestureActive_)) {
    dragGestureActive_ = true;
    // Uses the point of the press, not the present pointer, so the icon is held where it was
    // grabbed.
    beginDragOut(pressPoint_ - iconFrame().topLeft());
  } else if (press_ == Press::name && inputs_.reorder && (moved || reorderDragging_)) {
    reorderDragging_ = true;
    if (!inputs_.isRenaming && inputs_.reorder->changed) {
      // The pointer in the list's rows space: the row's top there plus the point in the row.
      inputs_.reorder->changed(frame().top() + p.y());
    }
  }
  return true;
}

bool LauncherAppListRow::mouseUp(const kit::Event&) {
  // The press is cleared before any handler runs. An active drag gesture ends here without a tap,
  // even if beginDragOut refused to start a session. Movement that started neither kind of drag
  // still ends as a tap.
  const Press press = press_;
  press_ = Press::none;
  if (dragGestureActive_) {
    endDragGesture();
    return true;
  }
  if (reorderDragging_) {
    reorderDragging_ = false;
    // The handlers are tested again because new inputs may have arrived since the drag began.
    if (inputs_.reorder && inputs_.reorder->ended) inputs_.reorder->ended();
    return true;
  }
  if (press != Press::none) handleTap();
  return true;
}

void LauncherAppListRow::mouseEntered(const kit::Event&, const kit::TrackingArea&) {
  hovered_ = true;
  menuTarget_.hoveredAppId = inputs_.app.id;
  refreshPlate();
}

void LauncherAppListRow::mouseExited(const kit::Event&, const kit::TrackingArea&) {
  hovered_ = false;
  // The next row's mouseEntered may come before this exit; comparing ids keeps the newer hover.
  if (menuTarget_.hoveredAppId == inputs_.app.id) menuTarget_.hoveredAppId.reset();
  refreshPlate();
}

std::shared_ptr<kit::Menu> LauncherAppListRow::menuForEvent(const kit::Event&) {
  if (inputs_.bulkMenuFolders) return nullptr;  // the bulk menu's own view answers
  AppTileContextMenu menu;
  menu.app = inputs_.app;
  menu.allowsRename = true;
  menu.environment.catalogue = &catalogue_;
  menu.environment.settings = &settings_;
  menu.environment.menus = tileMenus_;
  return menu.makeMenu();
}

void LauncherAppListRow::viewDidMoveToWindow() {
  // Leaving the window may bring no mouseExited, so the hover is ended here as well.
  if (!window() && hovered_) {
    hovered_ = false;
    if (menuTarget_.hoveredAppId == inputs_.app.id) menuTarget_.hoveredAppId.reset();
  }
  // Pictures follow the backing scale of the window the row went into.
  if (window()) refreshLayers();
}

// The callbacks check the alive token before using the row, since they may run after it is gone.
// The draft starts as the displayed name, so submitting without typing commits that name.
void LauncherAppListRow::showRenameField() {
  auto field = kit::View::make<kit::TextField>();
  field->setBordered(false);
  const QFont font = nameFont();
  field->setFont(font);
  field->setTextColor(inputs_.isSelected ? QColor(Qt::white) : labelColor());
  field->setPlaceholder(QString());
  std::weak_ptr<bool> alive = alive_;
  field->onTextChanged = [this, alive](const QString& text) {
    if (alive.expired()) return;
    renameDraft_ = text;
    // The draft is also kept in the catalogue, so the text typed so far is not held by this row
    // alone.
    catalogue_.renamingDraft = text;
  };
  field->onSubmit = [this, alive] {
    if (!alive.expired()) catalogue_.commitRename(inputs_.app.id, renameDraft_);
  };
  field->onCancel = [this, alive] {
    if (!alive.expired()) catalogue_.endRenaming();
    return true;
  };
  field->onEndEditing = [this, alive] {
    if (!alive.expired() && renameField_) catalogue_.endRenaming();
  };
  renameDraft_ = inputs_.app.displayName();
  field->setText(renameDraft_);
  renameField_ = field;
  addSubview(field);
  // Focus is taken on a later turn of the main queue, after the field is in place. By then the row
  // or the field may be gone, so both are checked again.
  kit::mainQueue().async([this, alive] {
    if (alive.expired() || !renameField_) return;
    if (kit::Window* w = window()) w->makeFirstResponder(renameField_.get());
    renameField_->selectAll();
  });
}

// Needs an open field; update checks that. Moving the pointer out first makes renameField_ null,
// and dropping onEndEditing before focus is given up keeps this removal from being reported as the
// user ending the edit. The local pointer keeps the field alive to the end, which matters when one
// of its own callbacks led here.
void LauncherAppListRow::hideRenameField() {
  auto field = std::move(renameField_);
  field->onEndEditing = nullptr;
  if (kit::Window* w = window(); w && w->firstResponder() == field.get()) w->makeFirstResponder(nullptr);
  field->removeFromSuperview();
}
