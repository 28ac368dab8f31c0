/*
 * Runs one folder button: its delayed tap, its drop handling, its colours and the frame it reports
 * to the shared registries. A drop passes through draggingEntered() and performDragOperation() to
 * handleDrop(), which either hands it to the list transfers or moves the catalogue's dragged app
 * into the folder. Highlighting joins two sources, the button's own drag state and the folder id
 * held by the drop targets. Layout publishes the frame, and leaving the window withdraws it from
 * the drop targets.
 */
#include "bars/bookmark_button.h"

#include "bars/folder_bar_drop_targets.h"
#include "bars/folder_bar_glide.h"
#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/dragging_info.h"
#include "kit/gesture.h"
#include "kit/main_queue.h"
#include "kit/pasteboard_drag.h"
#include "kit/standard_output.h"
#include "kit/transaction.h"
#include "listview/launcher_list_transfers.h"
#include "settings/settings_manager.h"

BookmarkButton::BookmarkButton(Folder folder, std::function<void()> onTap, bool isSelected, Environment environment)
    : FolderBarChip(std::move(folder), std::move(environment)), onTap_(std::move(onTap)), isSelected_(isSelected) {
  if (!env_.printLine) env_.printLine = [](const QString& line) { kit::printLine(line); };
  // The `folder` parameter has already been moved into the base class, so the id is read back from
  // there. The drop targets must be present, as they are dereferenced here without a test.
  marker_ = std::make_shared<FolderBarButtonMarker>(this->folder().id, *env_.targets);
  addSubview(marker_);
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) { handleTap(); };
  addGestureRecognizer(tap);
  registerForDraggedTypes({kit::PasteboardType::string, kit::PasteboardType::fileURL});
  targetedConnection_ = QObject::connect(env_.targets, &FolderBarDropTargets::targetedFolderChanged, [this] {
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.2);
    setNeedsDisplay();
    kit::Transaction::commit();
  });
}

// The connection has no receiver object to end it and its lambda holds a bare `this`, so it must
// be cut before the button goes.
BookmarkButton::~BookmarkButton() { QObject::disconnect(targetedConnection_); }

void BookmarkButton::setInputs(const Folder& folder, std::function<void()> onTap, bool isSelected) {
  // The ids have to be compared before setFolder() replaces the old folder, or the marker would
  // keep the previous id.
  if (folder.id != this->folder().id) marker_->setFolderId(folder.id);
  if (isSelected != isSelected_) setNeedsDisplay();
  setFolder(folder);
  onTap_ = std::move(onTap);
  isSelected_ = isSelected;
}

bool BookmarkButton::isTargeted() const {
  return isDropTargeted_ || env_.targets->targetedFolderId() == folder().id;
}

void BookmarkButton::setDropTargeted(bool targeted) {
  if (targeted == isDropTargeted_) return;
  isDropTargeted_ = targeted;
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(0.2);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  setNeedsDisplay();
  kit::Transaction::commit();
}

int BookmarkButton::draggingEntered(const kit::DraggingInfo& info) {
  // A drag from another program also clears any highlight left on.
  setDropTargeted(info.isFromThisProcess);
  return info.isFromThisProcess ? kit::DragOperation::move : kit::DragOperation::none;
}

void BookmarkButton::draggingExited() { setDropTargeted(false); }

bool BookmarkButton::performDragOperation(const kit::DraggingInfo& info) {
  setDropTargeted(false);
  if (!info.isFromThisProcess) return false;
  return handleDrop(!info.fileURLs.isEmpty());
}

QColor BookmarkButton::fillColor() const {
  const bool dark = prefersDark();
  // The order is the priority: a targeted button shows blue even when selected, and a selected one
  // ignores the background style.
  if (isTargeted()) return QColor::fromRgbF(0, 0.478, 1, dark ? 0.4 : 0.2);
  if (isSelected_) return dark ? QColor::fromRgbF(1, 1, 1, 0.225) : QColor::fromRgbF(0, 0, 0, 0.4);
  if (env_.settings && env_.settings->backgroundStyle() == BackgroundStyle::appleLaunchpadBlur) {
    return QColor::fromRgbF(0, 0, 0, 0.05);
  }
  return dark ? QColor::fromRgbF(0.5, 0.5, 0.5, 0.6) : QColor::fromRgbF(0, 0, 0, 0.05);
}

void BookmarkButton::setPressed(bool pressed) {
  isPressed_ = pressed;
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(0.1);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  setPressScale(pressed ? 0.95 : 1);
  kit::Transaction::commit();
}

void BookmarkButton::handleTap() {
  setPressed(true);
  // The button may be removed during the 0.1 s wait, in which case the tap is dropped. onTap_ is
  // read only when the wait ends, so a handler set meanwhile by setInputs() is the one called.
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(0.1, [weak] {
    const auto self = std::static_pointer_cast<BookmarkButton>(weak.lock());
    if (!self) return;
    self->setPressed(false);
    if (self->onTap_) self->onTap_();
  });
}

bool BookmarkButton::handleDrop(bool hasFileURL) {
  // A list drag is settled first and doesn't depend on compact mode or drag-and-drop mode. Without
  // a file URL or the transfers object, the drop falls through to the grid's rules.
  if (launcherListDragApp() && hasFileURL && env_.listTransfers) return env_.listTransfers->dropDragOnFolder(currentFolder());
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
  // The copy keeps the app's name readable for the last message, whatever the move does to the
  // catalogue's list.
  const AppInfo app = *dragged;
  env_.printLine(QStringLiteral("📋 Dropping app '%1' onto folder '%2'").arg(app.name, folder().name));
  // Only a move that happened is reported as taken: a folder removed meanwhile refuses it.
  if (!env_.catalogue->moveAppIntoFolder(app, folder().id)) return false;
  env_.printLine(QStringLiteral("📋 Successfully added app '%1' to folder '%2'").arg(app.name, folder().name));
  return true;
}

void BookmarkButton::recordFrame() {
  if (!window()) return;
  const QRectF frame = convertRectTo(bounds(), nullptr);
  // Repeated layout passes with the same frame stop here, so the registries are written only when
  // the button has moved or changed size.
  if (reportedFrame_ == frame) return;
  reportedFrame_ = frame;
  env_.targets->setFrame(env_.targets->frames, folder().id, frame);
  // While the row glides back after a close, its places stay as the glide recorded them.
  FolderBarGlide& glide = FolderBarGlide::shared();
  if (!glide.isMainBarGliding) glide.mainFrames.insert(folder().id, frame);
}

void BookmarkButton::layout() {
  marker_->setFrame(bounds());
  FolderBarChip::layout();
  recordFrame();
}

void BookmarkButton::viewDidMoveToWindow() {
  if (window()) {
    setNeedsLayout();
    return;
  }
  // The registry entry is removed just below, so the remembered frame must go too; otherwise a
  // button returning to the same place would look unchanged and never be registered again.
  reportedFrame_.reset();
  env_.targets->removeFrame(env_.targets->frames, folder().id);
}

void BookmarkButton::draw(QPainter& painter) {
  drawChip(painter, fillColor(), QColor::fromRgbF(1, 1, 1, 0.2), 0.5);
  // The selection ring comes after the chip and before the label, so the 3-point line covers the
  // thin border but not the text.
  if (isSelected_) {
    painter.setPen(QPen(accentColor(), 3));
    painter.drawPath(chipShape());
  }
  drawLabel(painter);
}
