#include "bars/bookmark_button.h"

#include "bars/folder_bar_drop_targets.h"
#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/standard_output.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>

namespace {

QFont labelFont() {
  QFont font;
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

BookmarkButton::BookmarkButton(Folder folder, std::function<void()> onTap, bool isSelected, Environment environment)
    : folder_(std::move(folder)), onTap_(std::move(onTap)), isSelected_(isSelected), env_(std::move(environment)) {
  if (!env_.targets) env_.targets = &FolderBarDropTargets::shared();
  if (!env_.printLine) env_.printLine = [](const QString& line) { kit::printLine(line); };
  marker_ = std::make_shared<FolderBarButtonMarker>(folder_.id, *env_.targets);
  addSubview(marker_);
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) { handleTap(); };
  addGestureRecognizer(tap);
  targetedConnection_ = QObject::connect(env_.targets, &FolderBarDropTargets::targetedFolderChanged, [this] {
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.2);
    setNeedsDisplay();
    kit::Transaction::commit();
  });
  setNeedsDisplay();
}

BookmarkButton::~BookmarkButton() {
  *alive_ = false;
  QObject::disconnect(targetedConnection_);
}

void BookmarkButton::setInputs(const Folder& folder, std::function<void()> onTap, bool isSelected) {
  const bool redraw = folder.name != folder_.name || isSelected != isSelected_;
  if (folder.id != folder_.id) marker_->setFolderId(folder.id);
  folder_ = folder;
  onTap_ = std::move(onTap);
  isSelected_ = isSelected;
  if (redraw) setNeedsDisplay();
}

std::optional<int> BookmarkButton::folderIndex() const {
  if (!env_.catalogue) return std::nullopt;
  const QList<Folder>& folders = env_.catalogue->folders();
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].id == folder_.id) return i;
  }
  return std::nullopt;
}

Folder BookmarkButton::currentFolder() const {
  const auto index = folderIndex();
  return index ? env_.catalogue->folders()[*index] : folder_;
}

QString BookmarkButton::displayName() const { return currentFolder().name; }

bool BookmarkButton::isTargeted() const { return env_.targets->targetedFolderId() == folder_.id; }

QColor BookmarkButton::fillColor() const {
  const bool dark = env_.prefersDark && env_.prefersDark();
  if (isTargeted()) return QColor::fromRgbF(0, 0.478, 1, dark ? 0.4 : 0.2);
  if (isSelected_) return dark ? QColor::fromRgbF(1, 1, 1, 0.225) : QColor::fromRgbF(0, 0, 0, 0.4);
  if (env_.settings && env_.settings->backgroundStyle() == BackgroundStyle::appleLaunchpadBlur) {
    return QColor::fromRgbF(0, 0, 0, 0.05);
  }
  return dark ? QColor::fromRgbF(0.5, 0.5, 0.5, 0.6) : QColor::fromRgbF(0, 0, 0, 0.05);
}

double BookmarkButton::preferredWidth(const QString& name) {
  return std::max(120.0, std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(name)) + 48);
}

void BookmarkButton::setPressed(bool pressed) {
  isPressed_ = pressed;
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(0.1);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  const QPointF c = bounds().center();
  QTransform t;
  t.translate(c.x(), c.y());
  t.scale(pressed ? 0.95 : 1, pressed ? 0.95 : 1);
  t.translate(-c.x(), -c.y());
  layer()->setTransform(pressed ? t : QTransform());
  kit::Transaction::commit();
}

void BookmarkButton::handleTap() {
  setPressed(true);
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(0.1, [weak] {
    const auto self = std::static_pointer_cast<BookmarkButton>(weak.lock());
    if (!self) return;
    self->setPressed(false);
    if (self->onTap_) self->onTap_();
  });
}

bool BookmarkButton::handleDrop(bool hasFileURL) {
  (void)hasFileURL;  // the launcher-style list's own drag is not built: no pending application
  const bool compact = env_.settings && env_.settings->compactMode();
  if (!compact || !env_.isDragDropModeActive || !env_.isDragDropModeActive()) {
    env_.printLine(QStringLiteral("📋 Drop ignored - not in compact mode or drag & drop mode not active"));
    return false;
  }
  const AppInfo* dragged = nullptr;
  if (env_.catalogue && env_.catalogue->draggedAppId) {
    for (const AppInfo& app : env_.catalogue->apps()) {
      if (app.id == *env_.catalogue->draggedAppId) dragged = &app;
    }
  }
  if (!dragged) {
    env_.printLine(QStringLiteral("📋 Drop ignored - no dragged app found"));
    return false;
  }
  const AppInfo app = *dragged;
  env_.printLine(QStringLiteral("📋 Dropping app '%1' onto folder '%2'").arg(app.name, folder_.name));
  // Only a move that happened is reported as taken: a folder removed meanwhile refuses it.
  if (!moveIntoFolder(*env_.catalogue, app, folder_.id)) return false;
  env_.printLine(QStringLiteral("📋 Successfully added app '%1' to folder '%2'").arg(app.name, folder_.name));
  return true;
}

bool BookmarkButton::moveIntoFolder(AppManager& catalogue, const AppInfo& app, const QUuid& folderId) {
  // The catalogue's move refuses a folder tile and a folder it does not know, without a word.
  const bool known = std::any_of(catalogue.folders().cbegin(), catalogue.folders().cend(),
                                 [&](const Folder& f) { return f.id == folderId; });
  if (!known || app.isFolderTile()) return false;
  catalogue.moveAppIntoFolder(app, folderId);
  return true;
}

bool BookmarkButton::canMoveLeft() const {
  const auto index = folderIndex();
  return index && *index > 0;
}

bool BookmarkButton::canMoveRight() const {
  const auto index = folderIndex();
  return index && *index < env_.catalogue->folders().size() - 1;
}

void BookmarkButton::editFolder() {
  kit::notificationCenter().post(GridNotification::openSettingsWithFolderEdit, QVariant(),
                                 QVariantMap{{QStringLiteral("folder"), QVariant::fromValue(folder_)}});
}

void BookmarkButton::moveRight() {
  if (env_.catalogue) env_.catalogue->moveFolderDown(folder_.id);
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
}

void BookmarkButton::moveLeft() {
  if (env_.catalogue) env_.catalogue->moveFolderUp(folder_.id);
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
}

void BookmarkButton::removeFolder() {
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

void BookmarkButton::recordFrame() {
  if (!window()) return;
  const QRectF frame = convertRectTo(bounds(), nullptr);
  if (reportedFrame_ == frame) return;
  reportedFrame_ = frame;
  env_.targets->setFrame(env_.targets->frames, folder_.id, frame);
}

void BookmarkButton::layout() {
  marker_->setFrame(bounds());
  const bool launcher = env_.settings && env_.settings->compactMode() && env_.settings->macOSLauncherStyle();
  FolderBarContextMenuModifier menu;
  menu.cornerRadius = launcher ? 8 : 12;
  menu.canMoveLeft = canMoveLeft();
  menu.canMoveRight = canMoveRight();
  std::weak_ptr<kit::View> weak = weak_from_this();
  const auto call = [weak](void (BookmarkButton::*action)()) {
    return [weak, action] {
      if (const auto self = std::static_pointer_cast<BookmarkButton>(weak.lock())) (self.get()->*action)();
    };
  };
  menu.onEdit = call(&BookmarkButton::editFolder);
  menu.onMoveRight = call(&BookmarkButton::moveRight);
  menu.onMoveLeft = call(&BookmarkButton::moveLeft);
  menu.onRemove = call(&BookmarkButton::removeFolder);
  menu.apply(*this, menuState_);
  recordFrame();
}

void BookmarkButton::viewDidMoveToWindow() {
  if (window()) {
    setNeedsLayout();
    return;
  }
  reportedFrame_.reset();
  env_.targets->removeFrame(env_.targets->frames, folder_.id);
}

void BookmarkButton::draw(QPainter& painter) {
  const QRectF r = bounds().adjusted(0.25, 0.25, -0.25, -0.25);
  QPainterPath shape;
  shape.addRoundedRect(r, 12, 12);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, fillColor());
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2), 0.5));
  painter.drawPath(shape);
  if (isSelected_) {
    painter.setPen(QPen(QColor(0, 122, 255), 3));
    painter.drawPath(shape);
  }
  const bool dark = env_.prefersDark && env_.prefersDark();
  painter.setPen(dark ? Qt::white : QColor(0, 0, 0, 217));
  painter.setFont(labelFont());
  const QFontMetricsF metrics(labelFont());
  painter.drawText(bounds().adjusted(24, 0, -24, 0), Qt::AlignCenter,
                   metrics.elidedText(displayName(), Qt::ElideRight, std::max(0.0, bounds().width() - 48)));
}
