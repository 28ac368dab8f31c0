/*
 * Paints a folder tab and lets applications dragged from the list be dropped on it. The drag
 * highlight is not stored in the tab: draggingEntered() writes the folder's id to the shared
 * registry, the registry's signal makes the tabs redraw, and fillColor() reads the id back. Frames
 * go the other way, from layout() through recordFrame() to the registry and the glide. The
 * registry pointer is used without a null check and must be set, while the catalogue, list
 * transfers and settings may be absent.
 */
#include "bars/unified_folder_tab_button.h"

#include "bars/folder_bar_drop_targets.h"
#include "bars/folder_bar_glide.h"
#include "catalogue/app_manager.h"
#include "kit/dragging_info.h"
#include "kit/gesture.h"
#include "kit/pasteboard_drag.h"
#include "kit/transaction.h"
#include "listview/launcher_list_transfers.h"
#include "settings/settings_manager.h"

UnifiedFolderTabButton::UnifiedFolderTabButton(Folder folder, bool isKeyboardSelected, bool isCurrentFolder,
                                               std::function<void()> onTap, Environment environment)
    : FolderBarChip(std::move(folder), std::move(environment)),
      isKeyboardSelected_(isKeyboardSelected),
      isCurrentFolder_(isCurrentFolder),
      onTap_(std::move(onTap)) {
  auto tap = std::make_shared<kit::TapGesture>(1);
  // The action is read at click time, so setInputs() can replace it without a new gesture.
  tap->onEnded = [this](QPointF) {
    if (onTap_) onTap_();
  };
  addGestureRecognizer(tap);
  registerForDraggedTypes({kit::PasteboardType::fileURL});
  // Each tab listens for any change of target, so the tab that loses the highlight fades while the
  // new one lights up.
  targetedConnection_ = QObject::connect(env_.targets, &FolderBarDropTargets::targetedFolderChanged, [this] {
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.2);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    setNeedsDisplay();
    kit::Transaction::commit();
  });
}

// The lambda has no receiver object, so Qt would go on calling it after the tab's destruction.
UnifiedFolderTabButton::~UnifiedFolderTabButton() { QObject::disconnect(targetedConnection_); }

void UnifiedFolderTabButton::setInputs(const Folder& folder, bool isKeyboardSelected, bool isCurrentFolder,
                                       std::function<void()> onTap) {
  // The comparison must come before the assignments below, or a change would never be noticed.
  if (isKeyboardSelected != isKeyboardSelected_ || isCurrentFolder != isCurrentFolder_) setNeedsDisplay();
  isKeyboardSelected_ = isKeyboardSelected;
  isCurrentFolder_ = isCurrentFolder;
  onTap_ = std::move(onTap);
  setFolder(folder);
}

bool UnifiedFolderTabButton::isOpenFolder() const {
  // The catalogue is asked at the moment of the drag rather than trusting isCurrentFolder_, which
  // is as old as the last setInputs(). Without a catalogue no folder counts as open.
  const std::optional<Folder> open = env_.catalogue ? env_.catalogue->currentlyOpenFolder() : std::nullopt;
  return open && open->id == folder().id;
}

bool UnifiedFolderTabButton::takesListDrag(const kit::DraggingInfo& info) const {
  return env_.listTransfers && info.isFromThisProcess && launcherListDragApp().has_value() && !isOpenFolder();
}

int UnifiedFolderTabButton::draggingEntered(const kit::DraggingInfo& info) {
  if (!takesListDrag(info)) return kit::DragOperation::none;
  env_.targets->setTargetedFolder(folder().id);
  return kit::DragOperation::move;
}

void UnifiedFolderTabButton::draggingExited() {
  // If the next tab was entered before this one was left, the registry already names that tab, and
  // its highlight must stay.
  if (env_.targets->targetedFolderId() == folder().id) env_.targets->setTargetedFolder(std::nullopt);
}

bool UnifiedFolderTabButton::performDragOperation(const kit::DraggingInfo& info) {
  // The highlight is cleared first, so it goes away even when the drop is refused below.
  draggingExited();
  if (!takesListDrag(info) || !env_.catalogue) return false;
  // The tab's copy of the folder may be out of date, so the current record is looked up by id. If
  // the folder no longer exists, the drop fails.
  const std::optional<Folder> current = AppManager::findFolder(folder().id, env_.catalogue->folders());
  return current && env_.listTransfers->dropDragOnFolder(*current);
}

bool UnifiedFolderTabButton::isDropTargeted() const { return env_.targets->targetedFolderId() == folder().id; }

QColor UnifiedFolderTabButton::fillColor() const {
  const bool dark = prefersDark();
  const bool whiteText = !env_.settings || env_.settings->textColorStyle() == TextColorStyle::white;
  // The order of these tests sets the precedence: drag target, current folder, keyboard selection,
  // resting tab. A tab that is both current and selected keeps the accent fill, and its selection
  // shows in the ring alone.
  if (isDropTargeted()) return QColor::fromRgbF(0, 0.478, 1, dark ? 0.4 : 0.2);
  QColor accent = accentColor();
  if (isCurrentFolder_) {
    accent.setAlphaF(whiteText ? (dark ? 0.82 : 0.68) : (dark ? 0.35 : 0.22));
    return accent;
  }
  if (isKeyboardSelected_) return dark ? QColor::fromRgbF(1, 1, 1, 0.225) : QColor::fromRgbF(0, 0, 0, 0.19);
  if (env_.settings && env_.settings->backgroundStyle() == BackgroundStyle::appleLaunchpadBlur) {
    return QColor::fromRgbF(0, 0, 0, 0.05);
  }
  return dark ? QColor::fromRgbF(0.5, 0.5, 0.5, 0.6) : QColor::fromRgbF(0, 0, 0, 0.05);
}

std::pair<QColor, double> UnifiedFolderTabButton::border() const {
  if (!isCurrentFolder_) return {QColor::fromRgbF(1, 1, 1, 0.2), 0.5};
  const bool whiteText = !env_.settings || env_.settings->textColorStyle() == TextColorStyle::white;
  // White text comes with a strong accent fill that needs no outline. Other text styles get a
  // faint fill, so the accent outline below marks the tab's edge.
  if (whiteText) return {Qt::transparent, 0};
  QColor accent = accentColor();
  accent.setAlphaF(prefersDark() ? 0.7 : 0.55);
  return {accent, 1};
}

UnifiedFolderTabButton::Ring UnifiedFolderTabButton::ring() const {
  if (!isKeyboardSelected_) return Ring::none;
  return isCurrentFolder_ ? Ring::dashed : Ring::solid;
}

kit::View* UnifiedFolderTabButton::hitTest(QPointF point) {
  return hitTestable_ ? FolderBarChip::hitTest(point) : nullptr;
}

void UnifiedFolderTabButton::recordFrame() {
  if (!window()) return;
  const QRectF frame = convertRectTo(bounds(), nullptr);
  // Repeated layouts and scrolls report nothing new. The stored frame is cleared when the tab
  // leaves its window, so a tab returning to the same place reports again.
  if (reportedFrame_ == frame) return;
  reportedFrame_ = frame;
  env_.targets->setFrame(env_.targets->unifiedFrames, folder().id, frame);
  FolderBarGlide::shared().unifiedFrames.insert(folder().id, frame);
}

void UnifiedFolderTabButton::layout() {
  FolderBarChip::layout();
  recordFrame();
}

void UnifiedFolderTabButton::viewDidMoveToWindow() {
  if (window()) {
    setNeedsLayout();
    return;
  }
  // The glide keeps the tab's last place, for the glide back into the main row.
  reportedFrame_.reset();
  env_.targets->removeFrame(env_.targets->unifiedFrames, folder().id);
}

void UnifiedFolderTabButton::draw(QPainter& painter) {
  const auto [borderColor, borderWidth] = border();
  drawChip(painter, fillColor(), borderColor, borderWidth);
  const Ring r = ring();
  if (r != Ring::none) {
    QPen pen(accentColor(), 3, Qt::SolidLine, r == Ring::dashed ? Qt::RoundCap : Qt::FlatCap, Qt::MiterJoin);
    // The round caps add 1.5 at each end, so a dash of 5 looks 8 long with gaps of 2.
    if (r == Ring::dashed) pen.setDashPattern({5.0 / 3, 5.0 / 3});  // 5 on, 5 off, in pen widths
    painter.setPen(pen);
    painter.drawPath(chipShape());
  }
  // The label is drawn last so that neither the fill nor the ring covers it.
  drawLabel(painter);
}
