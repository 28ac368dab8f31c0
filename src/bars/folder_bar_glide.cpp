/*
 * Carries the places of folder buttons from one bar to the other and turns them into horizontal
 * slides. prepareOpen captures the main row and leaves a pendingOpen, which takePendingOpen hands
 * out once; revealFolder compares the places held in both frame maps and leaves a pendingClose and
 * a mainBarGlide. ScrollContentGlide::play puts such a glide on a view's layer. Opening and
 * closing clear each other's pending start, and tokens tell one main-bar glide from the next.
 */
#include "bars/folder_bar_glide.h"

#include "bars/folder_bar_drop_targets.h"
#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/scroll_view.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

void ScrollContentGlide::play(const std::optional<ScrollContentGlide>& glide, kit::View* document,
                              std::optional<int>& appliedToken) {
  if (!glide || appliedToken == glide->token) return;
  // Without a window the token is not recorded, so a later call can still play the glide while it
  // is fresh.
  if (!document || !document->window()) return;
  appliedToken = glide->token;
  if (kit::clock().mediaTime() - glide->createdAt >= kFreshness) return;
  kit::BasicAnimation slide(QStringLiteral("transform.translation.x"));
  slide.from = glide->distance;
  slide.to = 0.0;
  slide.duration = glide->duration;
  slide.timingFunction = kit::TimingFunction::easeInEaseOut();
  document->layer()->addAnimation(slide, QStringLiteral("glide"));
}

FolderBarGlide& FolderBarGlide::shared() {
  static FolderBarGlide* instance = new FolderBarGlide;
  return *instance;
}

// Early returns leave the earlier record untouched, and frames are added without clearing the map,
// so a folder with no usable marker keeps its last known place.
void FolderBarGlide::captureMainBar(const QList<QUuid>& folderOrder, const FolderBarDropTargets& targets) {
  kit::View* any = nullptr;
  for (const QUuid& id : folderOrder) {
    if ((any = targets.markerView(id))) break;
  }
  if (!any || !any->window()) return;
  const kit::ScrollView* scroll = kit::ScrollView::enclosing(*any);
  if (!scroll) return;
  for (const QUuid& id : folderOrder) {
    const kit::View* view = targets.markerView(id);
    if (!view || !view->window() || !view->window()->contentView() || view->bounds().width() <= 1) continue;
    // The kit's window coordinates already have their origin at the content's top left.
    mainFrames.insert(id, view->convertRectTo(view->bounds(), nullptr));
  }
  mainBarScrollX = scroll->offsetX();
  const QRectF visible = scroll->convertRectTo(scroll->bounds(), nullptr);
  if (visible.right() >= visible.left()) mainBarVisibleX = std::make_pair(visible.left(), visible.right());
  mainBarMaxScrollX = scroll->maxOffsetX();
}

void FolderBarGlide::prepareOpen(const QUuid& folderId, const QList<QUuid>& folderOrder,
                                 const FolderBarDropTargets& targets) {
  pendingClose.reset();
  mainBarGlide.reset();
  captureMainBar(folderOrder, targets);
  const auto it = mainFrames.constFind(folderId);
  pendingOpen = it == mainFrames.cend() ? std::nullopt : std::optional<Start>(Start{folderId, it->center().x()});
}

std::optional<FolderBarGlide::Start> FolderBarGlide::takePendingOpen(const std::optional<QUuid>& folderId) {
  if (!pendingOpen || !folderId || pendingOpen->folderId != *folderId) return std::nullopt;
  return std::exchange(pendingOpen, std::nullopt);
}

void FolderBarGlide::revealFolder(const QUuid& folderId) {
  pendingOpen.reset();
  // Both places are needed to measure the slide; with either missing no new glide is made.
  const auto u = unifiedFrames.constFind(folderId);
  const auto m = mainFrames.constFind(folderId);
  if (u == unifiedFrames.cend() || m == mainFrames.cend()) {
    pendingClose.reset();
    return;
  }
  const QRectF unified = *u;
  QRectF main = *m;
  // Example: with 0 to 500 visible and the button at 480 to 560, e is 560 - 460 = 100. If the row
  // can scroll only 60 further, t stops there and the button ends at 420 to 500.
  if (mainBarVisibleX) {
    const auto [lo, hi] = *mainBarVisibleX;
    double e = 0;
    if (main.left() < lo + kRevealMargin) e = main.left() - (lo + kRevealMargin);
    else if (main.right() > hi - kRevealMargin) e = main.right() - (hi - kRevealMargin);
    const double t = std::min(mainBarMaxScrollX, std::max(0.0, mainBarScrollX + e));
    if (std::abs(t - mainBarScrollX) > 0.5) {
      const double d = t - mainBarScrollX;
      mainBarScrollX = t;
      for (QRectF& frame : mainFrames) frame.translate(-d, 0);
      main.translate(-d, 0);
    }
  }
  pendingClose = Start{folderId, unified.center().x()};
  ++mainGlideToken;
  mainBarGlide = ScrollContentGlide{mainGlideToken, unified.center().x() - main.center().x(), kDuration,
                                    kit::clock().mediaTime()};
  isMainBarGliding = true;
  const int token = mainGlideToken;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(kDuration + 0.05, [this, alive, token] {
    if (alive.lock()) endMainBarGlide(token);
  });
}

// A newer reveal raises the token, so the timer of an earlier one cannot end the glide that
// replaced it.
void FolderBarGlide::endMainBarGlide(int token) {
  if (mainGlideToken == token) isMainBarGliding = false;
}
