// The rubber band of the multi-selection: a drag on empty space of the main grid or of an open
// folder selects every tile the rectangle touches.

#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/selection_rectangle_view.h"
#include "kit/gesture.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <cmath>

// Runs for each value of the drag. The first one that passes the checks begins the band; until
// then no state is set, so the next value tries again.
void AppMultiSelection::updateBandSelection(const kit::DragValue& value,
                                            const std::function<std::optional<Scope>()>& scopeProvider,
                                            const QString& owner,
                                            const std::function<QList<TileFrame>()>& framesProvider,
                                            bool contentCoordinates) {
  if (!bandDragState_) {
    const AppManager& apps = catalogue();
    const auto flag = [](const std::function<bool()>& f) { return f && f(); };
    const bool allowed = settings().mouseDragAction() == MouseDragAction::multipleAppsSelection &&
                         !apps.renamingAppId && !apps.draggedAppId && !apps.isDragging &&
                         !flag(env_.isJiggleModeActive) && !flag(env_.isDragDropModeActive) &&
                         !flag(env_.isTilePressTracked);
    // The scope is asked for only when the setting gives mouse drags to the selection and no
    // rename, tile drag, jiggle mode, drop mode or tile press is under way.
    const std::optional<Scope> scope = allowed && scopeProvider ? scopeProvider() : std::nullopt;
    beginBand(scope, owner, value.startLocation, value.translation);
    if (!bandDragState_) return;
  }
  if (!*bandDragState_) return;
  // There is one band state for all callers; the owner name keeps another caller's frames out of a
  // running band.
  if (!bandOwner_ || *bandOwner_ != owner) return;
  updateBand(framesProvider ? framesProvider() : QList<TileFrame>{}, contentCoordinates, value.translation);
}

void AppMultiSelection::beginBand(const std::optional<Scope>& scope, const QString& owner, QPointF startLocation,
                                  QPointF translation) {
  if (!scope) return;
  // The window comes from the current event. Without an event, window or content view no band
  // begins and the selection stays as it is.
  const kit::Event* event = currentEvent();
  kit::Window* window = event ? event->window : nullptr;
  kit::View* content = window ? window->contentView() : nullptr;
  if (!content) return;
  bandDragState_ = true;
  bandOwner_ = owner;
  // The press that began the band must not clear the selection on its release; the release
  // still ends the background-close suppression that press set.
  isDeselectPressHeld_ = false;
  // With Command held in the same scope, the present selection becomes the base to which hits are
  // added. Otherwise there is no base and the first update replaces the selection. A change of
  // scope empties it at once, so ids of two scopes do not mix.
  if ((event->modifierFlags & kit::ModifierFlag::command) && *scope == scope_) {
    bandBaseSelection_ = selectedIds_;
  } else {
    bandBaseSelection_.reset();
    if (!(*scope == scope_)) {
      if (!selectedIds_.isEmpty()) {
        selectedIds_.clear();
        emit selectionChanged();
      }
      scope_ = *scope;
    }
  }
  selectionWindow_ = window->weak_from_this();
  bandStartLocal_ = startLocation;
  // Content views are flipped (y grows downwards): the start is the pointer less the translation.
  const QPointF p = content->convertPointFrom(event->locationInWindow, nullptr);
  // The band may begin some way into the drag, so its start is worked back: pointer (130, 90) less
  // translation (30, -10) gives (100, 100).
  bandStartInContent_ = p - translation;
  bandView_ = std::make_shared<SelectionRectangleView>(QRectF());
  if (!bandOverlay_) bandOverlay_ = std::make_shared<SelectionBandOverlay>();
  bandOverlay_->addSubview(bandView_);
  bandOverlay_->setFrame(content->bounds());
  content->addSubview(bandOverlay_);
  bandContentView_ = content->weak_from_this();
  emit bandChanged();
}

void AppMultiSelection::updateBand(const QList<TileFrame>& frames, bool contentCoordinates, QPointF translation) {
  const QPointF s = bandStartInContent_;
  QPointF topLeftStart = s;
  if (const std::shared_ptr<kit::View> content = bandContentView_.lock(); bandView_ && content) {
    const QPointF c = s + translation;
    const QRectF band(QPointF(std::min(c.x(), s.x()), std::min(c.y(), s.y())),
                      QSizeF(std::abs(c.x() - s.x()), std::abs(c.y() - s.y())));
    // The band goes from content to window to overlay coordinates. Rounding outwards to whole
    // points affects only the drawn frame; the hit test below uses the exact numbers.
    const QRectF inWindow = content->convertRectTo(band, nullptr);
    const QRectF inOverlay = bandOverlay_ ? bandOverlay_->convertRectFrom(inWindow, nullptr) : inWindow;
    bandView_->setFrame(QRectF(inOverlay.toAlignedRect()));
    topLeftStart = s;
  }
  // Tile frames come in content coordinates or in the gesture's local ones, and the start point
  // has to be in the same system.
  const QPointF m = contentCoordinates ? topLeftStart : bandStartLocal_;
  // The drag may run up or left: start (100, 100) with translation (-30, 20) covers x 70 to 100
  // and y 100 to 120. A rectangle without width or height intersects nothing, so a perfectly
  // straight drag hits no tile.
  const QRectF hit(QPointF(std::min(m.x(), m.x() + translation.x()), std::min(m.y(), m.y() + translation.y())),
                   QSizeF(std::abs(translation.x()), std::abs(translation.y())));
  QSet<QUuid> hits;
  for (const TileFrame& frame : frames) {
    if (hit.intersects(frame.frame)) hits.insert(frame.id);
  }
  // Hits are gathered afresh on each update, so a tile the band draws back from is deselected
  // again unless the base holds it.
  setSelectedIds(bandBaseSelection_ ? *bandBaseSelection_ + hits : hits);
}

void AppMultiSelection::endBandSelection() { resetBand(); }

// Ends the band but keeps the selection and its scope. It may run with no band active: the signal
// goes out only if there was something to end. The overlay object is kept for the next band.
void AppMultiSelection::resetBand() {
  const bool wasRunning = bandDragState_.has_value() || bandView_;
  bandDragState_.reset();
  bandOwner_.reset();
  bandBaseSelection_.reset();
  if (bandView_) {
    bandView_->removeFromSuperview();
    bandView_.reset();
  }
  bandContentView_.reset();
  if (bandOverlay_ && bandOverlay_->superview()) bandOverlay_->removeFromSuperview();
  if (wasRunning) emit bandChanged();
}
