/*
 * Holds a drag overlay in place over a folder page by working from frozen copies of the geometry
 * instead of the live values. A new drag, a page turn or a refresh token copies the measured
 * values and the model's page, and update() then creates, moves or removes the drawing layer from
 * those copies alone. The host's own frame arrives separately through layout and window changes,
 * and triggers a new freeze only while a drag still lacks a place.
 */
#include "dragdrop/folder_floating_drag_overlay_host.h"

#include "dragdrop/folder_drag_out_geometry.h"

namespace {

bool isMeasured(const QRectF& r) { return r.width() > 1 && r.height() > 1; }

}  // namespace

FolderFloatingDragOverlayHost::FolderFloatingDragOverlayHost(int columns, GridDragOverlayView::Content content,
                                                             DragOverlayModel& model, FolderDragOutGeometry& geometry)
    : columns_(columns), content_(std::move(content)), model_(model), geometry_(geometry) {
  // Starting from the model's present state keeps modelChanged() from taking a drag already under
  // way for a new one.
  lastAppId_ = model_.draggedAppId();
  lastPage_ = model_.pageIndex();
  modelConnection_ = QObject::connect(&model_, &DragOverlayModel::changed, [this] { modelChanged(); });
  tokenConnection_ = QObject::connect(&geometry_, &FolderDragOutGeometry::overlayHostRefreshTokenChanged, [this](int) {
    if (model_.draggedApp()) freezeAtModelPage();
  });
  // The refresh token is published once when the host first subscribes.
  if (model_.draggedApp()) freezeAtModelPage();
}

FolderFloatingDragOverlayHost::~FolderFloatingDragOverlayHost() {
  // The connections capture this without a context object, so Qt would not drop them by itself
  // when the host goes away.
  QObject::disconnect(modelConnection_);
  QObject::disconnect(tokenConnection_);
}

void FolderFloatingDragOverlayHost::setGroupDecoration(GridDragOverlayView::GroupDecoration decoration) {
  decoration_ = std::move(decoration);
  // Without an overlay the decoration waits in decoration_, and update() hands it over when it
  // creates one.
  if (overlay_) overlay_->setGroupDecoration(*decoration_);
}

void FolderFloatingDragOverlayHost::freeze() {
  if (isMeasured(latestLocalGlobal_)) frozenLocal_ = latestLocalGlobal_;
  if (isMeasured(geometry_.overlayHostGlobal)) frozenHost_ = geometry_.overlayHostGlobal;
  if (geometry_.cellWidth > 0) frozenCellWidth_ = geometry_.cellWidth;
  if (geometry_.columnStride > 0) frozenColumnStride_ = geometry_.columnStride;
  if (geometry_.rowStride > 0) frozenRowStride_ = geometry_.rowStride;
}

void FolderFloatingDragOverlayHost::freezeAtModelPage() {
  freeze();
  // The page is taken even if some measurements are lacking; update() then shows nothing until a
  // later freeze completes them.
  activePageIndex_ = model_.pageIndex();
  update();
}

void FolderFloatingDragOverlayHost::modelChanged() {
  const std::optional<QUuid> app = model_.draggedAppId();
  if (app != lastAppId_) {
    lastAppId_ = app;
    lastPage_ = model_.pageIndex();
    if (app) {
      freezeAtModelPage();
    } else {
      activePageIndex_.reset();  // the frozen values stay
      update();
    }
    return;
  }
  // Reached only when the same tile is still dragged, or still none; without a drag the page is
  // noted but nothing is frozen.
  if (model_.pageIndex() != lastPage_) {
    lastPage_ = model_.pageIndex();
    if (app) freezeAtModelPage();
  }
}

void FolderFloatingDragOverlayHost::noteOwnFrame() {
  const QRectF global = window() ? convertRectTo(bounds(), nullptr) : QRectF();
  // An unchanged frame ends here, so repeated layouts do not freeze again.
  if (global == latestLocalGlobal_) return;
  latestLocalGlobal_ = global;
  // A drag that began before the host was placed is shown once the host knows where it is.
  if (model_.draggedApp() && (!isMeasured(frozenLocal_) || !isMeasured(frozenHost_))) {
    freezeAtModelPage();
  }
}

void FolderFloatingDragOverlayHost::layout() {
  noteOwnFrame();
  update();
}

void FolderFloatingDragOverlayHost::viewDidMoveToWindow() {
  noteOwnFrame();
  update();
}

// Works from the frozen values only. A folder page frozen at (40, 100) with the host at (0, 20)
// puts the overlay at (40, 80) in the host's coordinates.
void FolderFloatingDragOverlayHost::update() {
  const bool complete = activePageIndex_ && isMeasured(frozenHost_) && isMeasured(frozenLocal_) &&
                        frozenCellWidth_ > 0 && frozenColumnStride_ > 0 && frozenRowStride_ > 0;
  if (!complete) {
    if (overlay_) overlay_->removeFromSuperview();
    overlay_.reset();
    return;
  }
  // The last value keeps the page filter on, so the overlay draws only while the model is on the
  // frozen page.
  const GridDragOverlayView::Grid grid{*activePageIndex_, frozenCellWidth_, frozenColumnStride_, frozenRowStride_,
                                       columns_, false};
  if (!overlay_) {
    overlay_ = std::make_shared<GridDragOverlayView>(model_, grid, content_);
    if (decoration_) overlay_->setGroupDecoration(*decoration_);
    addSubview(overlay_);
  } else {
    overlay_->setGrid(grid);
  }
  // Exactly over the folder page the geometry was frozen from, wherever the host sits.
  overlay_->setFrame(QRectF(frozenHost_.topLeft() - frozenLocal_.topLeft(), frozenHost_.size()));
  overlay_->update();
}
