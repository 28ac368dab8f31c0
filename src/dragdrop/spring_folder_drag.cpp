// The spring-loaded drag's controller: its set-up, the arms that lead to a take-over, the start
// of a session from a tile drag's hand-over, the pointer's updates and the opening and closing
// of folders under the pointer.

#include "dragdrop/spring_folder_drag.h"

#include "catalogue/app_manager.h"
#include "diagnostics/drag_copy_diagnostics.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_folder_state.h"
#include "grid/grid_notifications.h"
#include "grid/icon_press_tracking.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

QString gridText(const SpringGrid& grid) {
  return grid.isMain() ? QStringLiteral("main") : QStringLiteral("folder(%1)").arg(uuidString(*grid.folder));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the drag reaches

const QStringList& SpringFolderDragPeers::waitingEntries() {
  // The list is empty and static, so the reference handed out stays valid for the life of the
  // process.
  static const QStringList entries;
  return entries;
}

QStringList SpringFolderDragPeers::unsetEntries() const {
  // A new entry must be added here too, or the check that every entry is filled cannot see it.
  static_assert(sizeof(SpringFolderDragPeers) == 16 * sizeof(std::function<void()>),
                "SpringFolderDragPeers::unsetEntries must name every entry");
  // The assertion above compares sizes: sixteen std::function entries give sixteen times the size
  // of one, whatever their signatures. A seventeenth entry changes the size and stops the build
  // until both the count and the calls below are extended.
  QStringList unset;
  const auto note = [&unset](const auto& entry, const char* name) {
    if (!entry) unset << QString::fromLatin1(name);
  };
  note(favoritesRowShown, "favoritesRowShown");
  note(favoritesUpdateHover, "favoritesUpdateHover");
  note(favoritesInsertionIndex, "favoritesInsertionIndex");
  note(favoritesClearHover, "favoritesClearHover");
  note(addFavorites, "addFavorites");
  note(folderBarFolderId, "folderBarFolderId");
  note(setTargetedFolder, "setTargetedFolder");
  note(isDragDropModeActive, "isDragDropModeActive");
  note(setIconDragSessionActive, "setIconDragSessionActive");
  note(setDragPagingActive, "setDragPagingActive");
  note(canDragToDock, "canDragToDock");
  note(beginDockDragSession, "beginDockDragSession");
  note(mainSlideTarget, "mainSlideTarget");
  note(folderSlideTarget, "folderSlideTarget");
  note(isMainPagerIdle, "isMainPagerIdle");
  note(showsAppNames, "showsAppNames");
  return unset;
}

// ---------------------------------------------------------------------------------------------
// Set-up

SpringFolderDrag& SpringFolderDrag::shared() {
  // Neither object is deleted, so the destructor doesn't run for the shared drag when the process
  // exits. The peers come first because the drag keeps a reference to them.
  static auto* peers = new SpringFolderDragPeers;
  static auto* drag = new SpringFolderDrag(*peers);
  return *drag;
}

// An empty environment makes each accessor below fall back to the process-wide object.
SpringFolderDrag::SpringFolderDrag(SpringFolderDragPeers& peers) : SpringFolderDrag(peers, Environment{}) {}

// The argument of copy_ calls iconLabelSpacing(), which reads the settings through env_. Members
// are initialised in the order the class declares them, so env_ has to stay declared ahead of
// copy_.
SpringFolderDrag::SpringFolderDrag(SpringFolderDragPeers& peers, Environment environment)
    : peers_(peers), env_(std::move(environment)), copy_(iconLabelSpacing()) {}

// Only timers whose ids are kept in fields are cancelled here. The settle and hand-over delays
// keep no id; their work is dropped because after() checks alive_.
SpringFolderDrag::~SpringFolderDrag() {
  for (kit::TimerId* t : {&openArmTimer_, &closeArmTimer_, &takeOverTimer_, &edgeTimer_, &pendingTargetTimer_}) {
    cancel(*t);
  }
  removeMouseMonitor();
  if (cancelObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(*cancelObserver_);
}

// The accessors read env_ at each call, so a new environment counts from the next call on. An
// overlay that already exists is kept, because ensureOverlay() builds one only when there is none.
void SpringFolderDrag::setEnvironment(Environment environment) { env_ = std::move(environment); }

AppManager& SpringFolderDrag::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
SettingsManager& SpringFolderDrag::settings() const {
  return env_.settings ? *env_.settings : SettingsManager::shared();
}
AppGridPageStore& SpringFolderDrag::pageStore() const {
  if (env_.pageStore) return *env_.pageStore;
  // The store that follows the drag's catalogue; the process-wide one only when none does.
  AppGridPageStore* following = AppGridPageStore::forCatalogue(catalogue());
  return following ? *following : AppGridPageStore::shared();
}
GridDragPreview& SpringFolderDrag::mainPreview() const {
  return env_.mainPreview ? *env_.mainPreview : GridDragPreview::mainGrid();
}
GridDragPreview& SpringFolderDrag::folderPreview() const {
  return env_.folderPreview ? *env_.folderPreview : GridDragPreview::folder();
}
DragOverlayModel& SpringFolderDrag::mainOverlay() const {
  return env_.mainOverlay ? *env_.mainOverlay : DragOverlayModel::mainGrid();
}
DragOverlayModel& SpringFolderDrag::folderOverlay() const {
  return env_.folderOverlay ? *env_.folderOverlay : DragOverlayModel::folder();
}
DragOverlayModel& SpringFolderDrag::springOverlay() const {
  return env_.springOverlay ? *env_.springOverlay : DragOverlayModel::springDrag();
}
FolderDragOutGeometry& SpringFolderDrag::geometry() const {
  return env_.geometry ? *env_.geometry : FolderDragOutGeometry::shared();
}
FolderSpringBlink& SpringFolderDrag::blink() const { return env_.blink ? *env_.blink : FolderSpringBlink::shared(); }
SpringFolderTransit& SpringFolderDrag::transit() const {
  return env_.transit ? *env_.transit : SpringFolderTransit::shared();
}
AppGroupDrag& SpringFolderDrag::groupDrag() const { return env_.groupDrag ? *env_.groupDrag : AppGroupDrag::shared(); }
GroupDragFlights& SpringFolderDrag::flights() const {
  return env_.flights ? *env_.flights : GroupDragFlights::shared();
}
DragCopyDiagnostics& SpringFolderDrag::trace() const {
  return env_.trace ? *env_.trace : DragCopyDiagnostics::shared();
}

bool SpringFolderDrag::isCompact() const { return settings().compactMode(); }
double SpringFolderDrag::now() const { return kit::backend().clock().mediaTime(); }
double SpringFolderDrag::iconLabelSpacing() const { return settings().iconLabelSpacing(); }

// The copy is configured with a FolderLayoutInfo even when it leaves the main grid, so the main
// grid's metrics are carried over here. The gap between icon and label comes from the settings,
// not from the given layout.
FolderLayoutInfo SpringFolderDrag::folderLayoutOf(const LayoutInfo& l) const {
  FolderLayoutInfo f;
  f.baseRowSpacing = l.baseRowSpacing;
  f.spacing = l.spacing;
  f.columnSpacing = l.columnSpacing;
  f.cellWidth = l.cellWidth;
  f.iconSize = l.iconSize;
  f.fontSize = l.fontSize;
  f.rowHeight = l.rowHeight;
  f.iconTextSpacing = iconLabelSpacing();
  return f;
}

// The || binds tighter than the ?:, so this reads as "no session, or the main grid". Without a
// session the answer is the main preview, whatever phase_ was left at.
GridDragPreview& SpringFolderDrag::gridPreview() const {
  return !isActive_ || phase_.isMain() ? mainPreview() : folderPreview();
}

kit::Window* SpringFolderDrag::visibleMainWindow() const { return springVisibleMainWindow(kit::application()); }

// The result is the window's mouse position less the overlay's root offset. With the mouse at
// (300, 200) and an offset of (0, 28) it is (300, 172). No window gives (0, 0), which can't be
// told from a real position.
QPointF SpringFolderDrag::readPointer() const {
  // The overlay fills the content view; without its window, the main window's.
  kit::Window* window = overlay_ ? overlay_->hostWindow() : nullptr;
  if (!window) window = visibleMainWindow();
  if (!window) return QPointF();
  const QSizeF offset = overlay_ ? overlay_->rootOffset() : QSizeF();
  return window->mouseLocationOutsideOfEventStream() - QPointF(offset.width(), offset.height());
}

// Unlike readPointer() this takes no root offset off, and it reports a missing window or content
// view as nullopt instead of (0, 0).
std::optional<QPointF> SpringFolderDrag::pointerInContent() const {
  kit::Window* window = visibleMainWindow();
  if (!window || !window->contentView()) return std::nullopt;
  return window->mouseLocationOutsideOfEventStream();
}

// The work may capture this freely: the weak pointer expires together with alive_, so a timer that
// fires after the drag is gone does nothing. The returned id is needed only by a caller that wants
// to cancel.
kit::TimerId SpringFolderDrag::after(double seconds, std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  return kit::mainQueue().after(seconds, [alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

// Zero means that no timer is pending, and the arms test their fields for exactly that. The field
// is therefore cleared through the reference even when there is no backend left to cancel with.
void SpringFolderDrag::cancel(kit::TimerId& timer) {
  if (timer && kit::hasBackend()) kit::mainQueue().cancel(timer);
  timer = 0;
}

// The scope stays open around change(), so the layer properties set in it take these settings. A
// duration of zero or less turns the actions off; -0.1, for example, gives an immediate change
// with the duration held at 0.
void SpringFolderDrag::withAnimation(double duration, bool easeOut, const std::function<void()>& change) {
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(duration <= 0);
  kit::Transaction::setAnimationDuration(std::max(duration, 0.0));
  kit::Transaction::setAnimationTimingFunction(easeOut ? kit::TimingFunction::easeOut()
                                                       : kit::TimingFunction::easeInEaseOut());
  change();
}

// The overlay is built on first need and then reused: releasing a prepared copy removes it from
// its window but leaves the object here.
void SpringFolderDrag::ensureOverlay() {
  if (overlay_) return;
  overlay_ = env_.makeOverlay ? env_.makeOverlay() : std::make_unique<SpringDragCopyOverlay>(copy_, env_.copyTiles);
}

void SpringFolderDrag::setTargetedFolder(std::optional<QUuid> folderId) {
  if (peers().setTargetedFolder) peers().setTargetedFolder(folderId);
}

// ---------------------------------------------------------------------------------------------
// Trace

QStringList SpringFolderDrag::describeState() const {
  using D = DragCopyDiagnostics;
  QStringList lines;
  lines << QStringLiteral("  model: app %1, iconScale %2, opacity %3, lifted %4, layoutScale %5")
               .arg(copy_.app() ? copy_.app()->displayName() : QStringLiteral("nil"), D::formatDouble(copy_.iconScale()),
                    D::formatDouble(copy_.opacity()), D::formatBool(copy_.isLifted()),
                    D::formatDouble(copy_.layoutScale()));
  lines << QStringLiteral("  pointer %1, grabOffset %2, phase %3").arg(D::formatPoint(pointer_),
                                                                      D::formatPoint(grabOffset_ + QPointF()),
                                                                      gridText(phase_));
  if (overlay_) {
    const SpringCopyMover::Stats stats = overlay_->mover().describeState();
    lines << QStringLiteral("  overlay: installed %1, host %2, sublayerTransform %3, foreignTransforms %4")
                 .arg(D::formatBool(overlay_->isInstalled()), SpringDragCopyOverlay::hostDescription(overlay_->host()),
                      D::formatOptionalPoint(overlay_->mover().position()), QString::number(stats.foreignTransforms));
  } else {
    lines << QStringLiteral("  overlay: nil");
  }
  return lines;
}

// Nothing is formatted while the trace is off. The description is passed as a closure that can be
// run again for follow-ups, hence its own check that the drag still exists.
void SpringFolderDrag::logState(const QString& label, bool followUps) {
  DragCopyDiagnostics& t = trace();
  if (!t.isEnabled()) return;
  std::weak_ptr<int> alive = alive_;
  t.logState(label, [this, alive]() -> QStringList {
    if (!alive.lock()) return {};
    return describeState();
  }, followUps);
}

// ---------------------------------------------------------------------------------------------
// Preparing and releasing the copy before a hand-over

void SpringFolderDrag::prepareOverlay(DragOverlayModel& model) {
  // A prepared copy is put in the window while the arm is still running, so that start() finds it
  // in place. One preparation serves all arms; releaseOverlayIfIdle() undoes it if no session
  // follows.
  if (isActive_ || isOverlayPrepared_) return;
  DragCopyDiagnostics& t = trace();
  kit::Window* window = visibleMainWindow();
  const std::optional<AppInfo> dragged = model.draggedApp();
  if (!window || !dragged) {
    t.log([&] {
      return QStringLiteral("prepareOverlay skipped: mainWindow %1, draggedApp %2")
          .arg(DragCopyDiagnostics::formatBool(window != nullptr), DragCopyDiagnostics::formatBool(dragged.has_value()));
    });
    return;
  }
  // The model's address decides which grid the copy comes from. That grid's layout supplies the
  // row height for the lifted icon's centre and the metrics for the copy.
  const bool isFolder = &model == &folderOverlay();
  std::optional<FolderLayoutInfo> layout;
  if (isFolder) layout = geometry().folderLayout;
  else if (mainGridLayout_) layout = folderLayoutOf(*mainGridLayout_);
  // A layout without an icon size draws nothing: as good as none.
  if (layout && !(layout->iconSize > 0)) layout.reset();
  if (!layout) {
    t.log([] { return QStringLiteral("prepareOverlay skipped: layout false, copy center nil"); });
    return;
  }
  const std::optional<QPointF> center = model.liftedIconCenter(layout->rowHeight);
  if (!center) {
    t.log([] { return QStringLiteral("prepareOverlay skipped: layout true, copy center nil"); });
    return;
  }
  t.log([&] {
    return QStringLiteral("prepareOverlay for %1 copy, center %2")
        .arg(isFolder ? QStringLiteral("folder") : QStringLiteral("main grid"), DragCopyDiagnostics::formatPoint(*center));
  });
  ensureOverlay();
  isOverlayPrepared_ = true;
  kit::Transaction::withoutActions([&] {
    copy_.configure(*dragged, *layout, model.isIconShrunk() ? 0.5 : 1);
    // At this opacity the copy is in the layer tree but barely visible, as the tile drag is still
    // in charge of what the user sees.
    copy_.setOpacity(0.01);
  });
  overlay_->install(*window, *center);
  const QPointF p = readPointer();
  // The mover is given an offset from the pointer to the corner of its canvas. With the centre at
  // (210, 150) and the pointer at (200, 140), the icon sits (10, 10) from the pointer, and half
  // the canvas comes off both axes.
  overlay_->mover().follow(*center - p - QPointF(SpringCopyMover::kCanvasHalf, SpringCopyMover::kCanvasHalf));
}

void SpringFolderDrag::releaseOverlayIfIdle() {
  // A prepared copy stays as long as something may still hand over to it. openArmFolderId_ is
  // tested besides openArmTimer_ because the timer is already 0 while the folder blinks. Once a
  // session has started, isOverlayPrepared_ is false and this does nothing, so it can't remove the
  // copy in use.
  if (!isOverlayPrepared_ || isActive_ || openArmTimer_ || closeArmTimer_ || openArmFolderId_ || takeOverTimer_) return;
  isOverlayPrepared_ = false;
  kit::Transaction::withoutActions([&] { copy_.reset(); });
  if (overlay_) overlay_->remove();
}

// ---------------------------------------------------------------------------------------------
// Arms

void SpringFolderDrag::armSpringOpen(const QUuid& folderId, HandoffClosure handOff) {
  // Arming the same folder again leaves the running delay alone, so repeated calls over one folder
  // don't put off its opening. Another folder drops the old arm and starts from zero.
  if (openArmFolderId_ == folderId) return;
  cancelOpenArm();
  openArmFolderId_ = folderId;
  openArmHandOff_ = std::move(handOff);
  // A hand-over closure means that a tile drag still has to become a session, and only then does a
  // copy need preparing.
  if (openArmHandOff_) prepareOverlay(mainOverlay());
  openArmTimer_ = after(kOpenArmDelay, [this, folderId] {
    if (openArmFolderId_ != folderId) return;
    // From here until the blink ends the arm is known by openArmFolderId_ alone. Cancelling in
    // that stage clears the id, and the blink's callback then finds a mismatch and stops.
    openArmTimer_ = 0;
    std::weak_ptr<int> alive = alive_;
    blink().blink(folderId, [this, alive, folderId] {
      if (!alive.lock() || openArmFolderId_ != folderId) return;
      // The closure is moved to a local and the arm's fields are emptied before the call, because
      // springOpen() itself cancels the open arm, which would clear a closure still held in the
      // field.
      HandoffClosure handOff = std::move(openArmHandOff_);
      openArmHandOff_ = nullptr;
      openArmFolderId_.reset();
      springOpen(folderId, std::move(handOff));
    });
  });
}

// The blink is stopped while the id is still known, and the release comes last because it refuses
// to act while the timer or the id is set.
void SpringFolderDrag::cancelOpenArm() {
  cancel(openArmTimer_);
  if (openArmFolderId_) blink().stop(*openArmFolderId_);
  openArmFolderId_.reset();
  openArmHandOff_ = nullptr;
  releaseOverlayIfIdle();
}

void SpringFolderDrag::armSpringClose(HandoffClosure handOff) {
  // While the arm is pending, further calls change neither its deadline nor the closure it was
  // first given.
  if (closeArmTimer_) return;
  closeArmHandOff_ = std::move(handOff);
  if (closeArmHandOff_) prepareOverlay(folderOverlay());
  closeArmTimer_ = after(kCloseArmDelay, [this] {
    // As with opening, the arm is emptied before springClose() runs, since that cancels the close
    // arm on its way.
    HandoffClosure taken = std::move(closeArmHandOff_);
    closeArmHandOff_ = nullptr;
    closeArmTimer_ = 0;
    springClose(std::move(taken));
  });
}

void SpringFolderDrag::cancelCloseArm() {
  cancel(closeArmTimer_);
  closeArmHandOff_ = nullptr;
  releaseOverlayIfIdle();
}

void SpringFolderDrag::armTakeOver(HandoffClosure handOff) {
  // This arm turns a folder's tile drag into a session without opening or closing anything. A
  // running session or a pending arm makes the call do nothing.
  if (isActive_ || takeOverTimer_) return;
  prepareOverlay(folderOverlay());
  takeOverTimer_ = after(kTakeOverDelay, [this, handOff = std::move(handOff)] { takeOver(handOff); });
}

void SpringFolderDrag::takeOver(const HandoffClosure& handOff) {
  // Zeroing the timer first lets releaseOverlayIfIdle() below remove the prepared copy when the
  // closure is empty or yields no hand-over. Otherwise the copy would count as still wanted.
  takeOverTimer_ = 0;
  if (!isActive_ && handOff) {
    if (const std::optional<Handoff> h = handOff()) {
      start(*h);
      afterHandOff([this] { trackPointer(); });
      return;
    }
  }
  releaseOverlayIfIdle();
}

// The delay separates the start of a session from its first step. Its id is not kept, so a session
// that ends in the meantime is caught by the isActive_ test instead of a cancel.
void SpringFolderDrag::afterHandOff(std::function<void()> step) {
  after(kAfterHandOffDelay, [this, step = std::move(step)] {
    if (!isActive_) return;
    endTileCopy();
    step();
  });
}

// ---------------------------------------------------------------------------------------------
// The session's start

QString SpringFolderDrag::pathOfKey(const QString& key) {
  // Only a final # followed by digits is taken off: "/Apps/Tool.app#2" gives "/Apps/Tool.app",
  // while "/Apps/C#" and "/Apps/a#b" come back whole.
  const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
  if (hash < 0 || hash == key.size() - 1) return key;
  for (qsizetype i = hash + 1; i < key.size(); ++i) {
    // isDigit() also accepts decimal digits of other scripts; the second test narrows it to 0 to
    // 9.
    if (!key[i].isDigit() || key[i].unicode() > 0x7f) return key;
  }
  return key.left(hash);
}

void SpringFolderDrag::start(const Handoff& handoff) {
  kit::Window* window = visibleMainWindow();
  DragCopyDiagnostics& t = trace();
  // Without a window the session is refused before any field has changed, so callers must look at
  // isActive_ to learn whether it began.
  if (!window) {
    t.log([] { return QStringLiteral("start skipped: no visible main window"); });
    return;
  }
  t.log([&] {
    using D = DragCopyDiagnostics;
    return QStringLiteral("session start: home %1, members %2, copyCenter %3, prepared %4, dropMode %5, shrunk %6")
        .arg(gridText(handoff.home), QString::number(handoff.memberPaths.size()), D::formatPoint(handoff.copyCenter),
             D::formatBool(isOverlayPrepared_), D::formatBool(handoff.dropMode), D::formatBool(handoff.iconShrunk));
  });
  app_ = handoff.app;
  memberPaths_ = handoff.memberPaths;
  home_ = handoff.home;
  // home_ keeps the grid the drag came from for the whole session, while phase_ follows the
  // pointer through springOpen() and springClose(). Both begin as the same grid.
  phase_ = handoff.home;
  dropMode_ = handoff.dropMode;
  areBarTargetsArmed_ = true;
  isActive_ = true;
  if (peers().setIconDragSessionActive) peers().setIconDragSessionActive(true);

  GridDragPreview& preview = home_.isMain() ? mainPreview() : folderPreview();
  QStringList kept;
  for (const QString& k : preview.keys()) {
    // Preview keys can carry a number after the path, so they are reduced to the path before they
    // are compared with the members.
    if (memberPaths_.contains(pathOfKey(k))) kept << k;
  }
  std::weak_ptr<int> alive = alive_;
  kit::Transaction::withoutActions([&] {
    preview.resetForSpringDrag(kept, [this, alive] {
      if (alive.lock()) trackPointer();
    });
  });
  // Read after the reset, so that it names the anchor the reset has left in the preview.
  key_ = preview.anchorKey();

  // The tile's gesture ends as if released where it was pressed; the button stays down, and the
  // session's monitor sees the rest of the drag.
  const IconPressMouseState::PressState& press = IconPressMouseState::pressState();
  if (!press.awaitingPressStart) window->endHostingViewDrag(press.pressStart);

  ensureOverlay();
  // A prepared copy is already installed and is not installed twice. Clearing the flag then hands
  // the overlay to the session, out of reach of releaseOverlayIfIdle().
  if (!isOverlayPrepared_) overlay_->install(*window, handoff.copyCenter);
  isOverlayPrepared_ = false;

  pointer_ = readPointer();
  // This keeps the copy where the user grabbed it: with its centre at (210, 150) and the pointer
  // at (200, 140), it stays (10, 10) from the pointer instead of jumping under it.
  grabOffset_ = handoff.copyCenter - pointer_;
  overlay_->mover().follow(grabOffset_ - QPointF(SpringCopyMover::kCanvasHalf, SpringCopyMover::kCanvasHalf));
  // pointerMoved() measures all travel from this point, which is why the spring overlay's drag
  // offset is set back to zero just below.
  travelOrigin_ = pointer_;
  kit::Transaction::withoutActions([&] {
    springOverlay().setDragOffset(QPointF());
    copy_.configure(handoff.app, handoff.layout, handoff.iconShrunk ? 0.5 : 1);
  });
  tileCopy_ = home_.isMain() ? &mainOverlay() : &folderOverlay();
  endTileCopy();
  logState(QStringLiteral("handoff"), true);

  // Any earlier monitor goes first, so that one mouse event can't be handled twice. The cancel
  // observer below is replaced in the same way.
  removeMouseMonitor();
  mouseMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp | kit::EventMasks::leftMouseDragged,
      [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
        if (!alive.lock()) return event;
        return handleMouseEvent(event);
      });
  if (cancelObserver_) kit::notificationCenter().removeObserver(*cancelObserver_);
  cancelObserver_ = kit::notificationCenter().addObserver(QStringLiteral("CancelDragDropDrag"),
                                                          [this, alive](const kit::Notification&) {
                                                            if (alive.lock()) cancelSession();
                                                          });
}

void SpringFolderDrag::endTileCopy() {
  if (!tileCopy_ || !app_) return;
  DragOverlayModel* former = tileCopy_;
  // Cleared before endDrag(), so a second call, or one made from within it, finds nothing left to
  // end.
  tileCopy_ = nullptr;
  kit::Transaction::withoutActions([&] { former->endDrag(app_->id); });
  // The tile drag has just been ended, but the session goes on, so the flag is raised again in
  // case ending the drag lowered it.
  if (isActive_ && peers().setIconDragSessionActive) peers().setIconDragSessionActive(true);
}

// ---------------------------------------------------------------------------------------------
// The pointer

std::optional<kit::Event> SpringFolderDrag::handleMouseEvent(const kit::Event& event) {
  // The event is handed back unchanged in all cases, so the monitor watches the mouse without
  // swallowing anything.
  if (!isActive_) return event;
  switch (event.type) {
    case kit::EventType::leftMouseUp:
      drop();
      break;
    case kit::EventType::leftMouseDragged:
      pointerMoved();
      break;
    default:
      // The monitor's mask leaves only leftMouseDown for this case. A new press during a drag
      // means that the release was never seen, so the session is cancelled rather than dropped
      // somewhere.
      cancelSession();
      break;
  }
  return event;
}

void SpringFolderDrag::pointerMoved() {
  if (!overlay_) return;
  pointer_ = readPointer();
  // The offset is the whole way since the start, not the step since the last event: from (200,
  // 140) to (260, 120) it is (60, -20). A missed event therefore causes no drift.
  springOverlay().setDragOffset(pointer_ - travelOrigin_);
  trackPointer();
}

void SpringFolderDrag::trackPointer() {
  // After a folder opens or closes, hovering is ignored until hoverReadyAt_. The settle timers
  // call this again afterwards, so a pointer that rests is evaluated too. The favourites row is
  // asked before the grid and ends the round when it claims the pointer.
  if (!isActive_ || now() < hoverReadyAt_) return;
  if (checkFavoritesRow()) return;
  if (phase_.folder) trackFolderGrid(*phase_.folder);
  else trackMainGrid();
}

// ---------------------------------------------------------------------------------------------
// Spring open and close

void SpringFolderDrag::springOpen(const QUuid& folderId, HandoffClosure handOff) {
  // Without a session this runs in two passes: the closure supplies the hand-over and start()
  // begins the session, then afterHandOff() calls back without a closure and the folder is opened
  // below.
  if (!isActive_) {
    if (!handOff) return;
    const std::optional<Handoff> h = handOff();
    if (!h) return;
    start(*h);
    afterHandOff([this, folderId] { springOpen(folderId); });
    return;
  }
  // A folder that has gone from the catalogue since it was armed ends the call here, before the
  // current grid's state is touched.
  if (!AppManager::findFolder(folderId, catalogue().folders())) return;
  const bool compact = isCompact();
  logState(compact ? QStringLiteral("spring open compact") : QStringLiteral("spring open full screen"), true);
  // The old grid's timer, target and arms are ended while phase_ still names that grid; only then
  // does the phase change.
  stopEdgeTimer();
  clearTarget(false);
  cancelOpenArm();
  cancelCloseArm();
  setTargetedFolder(std::nullopt);
  phase_ = Grid::ofFolder(folderId);
  hasEnteredFolder_ = false;
  folderOpenPointer_ = pointer_;
  areBarTargetsArmed_ = false;
  // Each opening or closing takes a new number, which makes older settle timers stale. If an
  // opening takes 5 and a closing takes 6 before the delay is over, the opening's timer compares 5
  // with 6 and does nothing.
  const int token = ++transitionToken_;
  hoverReadyAt_ = now() + kSettleDelay;
  // A copy handed over shrunk starts at 0.5 and grows back to full size here. The change waits for
  // the next turn of the main queue, outside the transactions of this call.
  if (copy_.iconScale() != 1) {
    std::weak_ptr<int> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (alive.lock()) withAnimation(0.3, false, [&] { copy_.setIconScale(1); });
    });
  }
  // The preview is seeded before the notification goes out, so whoever opens the folder in
  // response finds it ready. Coming back to the home folder also ends the transit that
  // springClose() set on leaving it.
  kit::Transaction::withoutActions([&] {
    prepareFolderPreview(folderId);
    if (home_.folder == folderId && transit().folderId()) transit().clear();
  });
  kit::notificationCenter().post(compact ? GridNotification::springOpenFolder : GridNotification::showFolder, {},
                                 {{GridUserInfoKey::folderId, QVariant::fromValue(folderId)}});
  after(kSettleDelay, [this, token] {
    if (isActive_ && transitionToken_ == token) trackPointer();
  });
}

void SpringFolderDrag::springClose(HandoffClosure handOff) {
  if (!isActive_) {
    if (!handOff) return;
    const std::optional<Handoff> h = handOff();
    if (!h) return;
    start(*h);
    afterHandOff([this] { springClose(); });
    return;
  }
  // In the main grid there is no folder to close. The id is copied next because phase_ is
  // overwritten before the last use of it.
  if (!phase_.folder) return;
  const QUuid folderId = *phase_.folder;
  logState(isCompact() ? QStringLiteral("spring close compact") : QStringLiteral("spring close full screen"), true);
  stopEdgeTimer();
  clearTarget(false);
  cancelOpenArm();
  cancelCloseArm();
  setTargetedFolder(std::nullopt);
  phase_ = Grid::main();
  const int token = ++transitionToken_;
  hoverReadyAt_ = now() + kSettleDelay;
  // Leaving the home folder records which of its apps are under way. Closing some other folder has
  // no such apps to record.
  if (home_.folder == folderId) {
    kit::Transaction::withoutActions(
        [&] { transit().set(folderId, QSet<QString>(memberPaths_.cbegin(), memberPaths_.cend())); });
  }
  kit::notificationCenter().post(GridNotification::springCloseFolder);
  // The main preview is built only once the closing has settled, and the folder's preview lasts
  // until then. The token matters here: if a folder is opened again within the delay, this work
  // must not reset the preview just seeded for it.
  after(kSettleDelay, [this, token] {
    if (!isActive_ || transitionToken_ != token) return;
    kit::Transaction::withoutActions([&] {
      prepareMainPreview();
      folderPreview().reset();
    });
    trackPointer();
  });
}

// ---------------------------------------------------------------------------------------------
// The previews of the grid the pointer works in

void SpringFolderDrag::prepareFolderPreview(const QUuid& folderId) {
  if (!app_) return;
  GridDragPreview& preview = folderPreview();
  const QList<AppInfo> visible = catalogue().visibleAppsInFolder(folderId);
  const QList<QList<AppInfo>> pages = pageStore().pagedApps(visible, pageStore().currentFolderLayout(folderId));
  QList<AppInfo> flat;
  for (const QList<AppInfo>& page : pages) flat.append(page);
  // Keys are made over the whole folder at once and then cut back into pages, so that repeated
  // apps are told apart across pages. Pages of 21 and 5 apps take the keys from 0 to 20 and from
  // 21 to 25.
  const QStringList keys = tileKeys(flat);
  QList<QStringList> keyPages;
  qsizetype at = 0;
  for (const QList<AppInfo>& page : pages) {
    keyPages.append(keys.mid(at, page.size()));
    at += page.size();
  }
  // Compact pages hold 21 tiles, others seven per row: 5 rows give 35. A row setting of 0 counts
  // as one row and gives 7.
  const int capacity = std::max(1, isCompact() ? 21 : 7 * std::max(settings().normalModeRows(), 1));
  GridPageLayout layout{keyPages, capacity};
  layout.reflow(0);
  layout.removeEmptyPages();

  const bool ownFolder = home_.folder == folderId;
  QString anchor = app_->path;
  QStringList dragged;
  QList<AppInfo> items = flat;
  // In the home folder the dragged apps are tiles already and go by their tile keys. In another
  // folder they are guests, known by their plain paths.
  if (ownFolder) {
    for (int i = 0; i < flat.size(); ++i) {
      if (flat[i].id == app_->id) {
        anchor = keys[i];
        break;
      }
    }
    for (int i = 0; i < flat.size(); ++i) {
      if (memberPaths_.contains(flat[i].path)) dragged << keys[i];
    }
  } else {
    dragged = memberPaths_;
    const QList<AppInfo> members = memberApps();
    const bool appAmong = std::any_of(members.cbegin(), members.cend(), [&](const AppInfo& a) { return a.id == app_->id; });
    // The dragged app is added on its own only when the members don't include it, so it isn't
    // listed twice.
    if (!appAmong) items.append(*app_);
    items.append(members);
  }
  key_ = anchor;

  QHash<QString, AppInfo> byKey;
  const QStringList itemKeys = tileKeys(items);
  for (int i = 0; i < items.size(); ++i) byKey.insert(ownFolder ? itemKeys[i] : items[i].path, items[i]);
  if (!ownFolder) {
    // These come second because insert() replaces: where a guest's path equals the key of a tile
    // in this folder, the tile's own entry wins.
    for (int i = 0; i < flat.size(); ++i) byKey.insert(keys[i], flat[i]);
  }
  // The keys shown must agree with the anchor, either all placed in the layout or all outside it.
  // If guests A and B are dragged with A as anchor and B already has a tile here, only A is shown.
  const bool anchorIn = layout.position(anchor).has_value();
  QStringList shown;
  for (const QString& k : dragged) {
    if (layout.position(k).has_value() == anchorIn) shown << k;
  }
  if (!shown.contains(anchor)) shown = QStringList{anchor};

  GridDragPreview::Seed seed;
  seed.original = layout;
  seed.keys = shown;
  seed.anchorKey = anchor;
  seed.sourcePage = -1;
  seed.folderId = folderId;
  seed.itemsByKey = byKey;
  std::weak_ptr<int> alive = alive_;
  seed.rehover = [this, alive] {
    if (alive.lock()) trackPointer();
  };
  preview.reset();
  preview.seed(seed);
  // In the home folder the seeded tiles have places of their own, so the preview goes back to the
  // original order and waits for the pointer to ask for a change.
  if (ownFolder) {
    preview.cancelReorderTimer();
    preview.revertToOriginal();
    preview.refreshPageCount();
  }
}

void SpringFolderDrag::prepareMainPreview() {
  if (!app_) return;
  GridDragPreview& preview = mainPreview();
  std::weak_ptr<int> alive = alive_;
  auto rehover = [this, alive] {
    if (alive.lock()) trackPointer();
  };
  // A preview that still has its original layout, such as the one start() kept for a drag from the
  // main grid, is not seeded again. Only the key and the callback are taken up afresh.
  if (preview.original()) {
    key_ = preview.anchorKey();
    preview.rehover = rehover;
    return;
  }
  const QList<AppInfo>& apps = catalogue().apps();
  const QStringList keys = tileKeys(apps);
  const GridPageLayout layout = pageStore().mainLayout();
  const bool ownGrid = home_.isMain();
  QString anchor = app_->path;
  QStringList dragged;
  QList<AppInfo> items = apps;
  QHash<QString, AppInfo> byKey;
  for (int i = 0; i < apps.size(); ++i) byKey.insert(keys[i], apps[i]);
  if (ownGrid) {
    for (int i = 0; i < apps.size(); ++i) {
      if (apps[i].id == app_->id) anchor = keys[i];
      if (memberPaths_.contains(apps[i].path)) dragged << keys[i];
    }
  } else {
    dragged = memberPaths_;
    // Guests from a folder are keyed by path on top of the grid's own entries, so the preview can
    // look them up although they have no tile here.
    byKey.insert(app_->path, *app_);
    for (const AppInfo& m : memberApps()) byKey.insert(m.path, m);
  }
  key_ = anchor;
  // The same rule as for a folder's preview: keys whose placement differs from the anchor's are
  // left out, and the anchor alone remains if it isn't among the rest.
  const bool anchorIn = layout.position(anchor).has_value();
  QStringList shown;
  for (const QString& k : dragged) {
    if (layout.position(k).has_value() == anchorIn) shown << k;
  }
  if (!shown.contains(anchor)) shown = QStringList{anchor};
  GridDragPreview::Seed seed;
  seed.original = layout;
  seed.keys = shown;
  seed.anchorKey = anchor;
  seed.sourcePage = -1;
  seed.itemsByKey = byKey;
  seed.rehover = rehover;
  preview.reset();
  preview.seed(seed);
  if (ownGrid) {
    preview.cancelReorderTimer();
    preview.revertToOriginal();
    preview.refreshPageCount();
  }
}
