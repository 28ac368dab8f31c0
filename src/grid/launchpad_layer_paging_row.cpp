/*
 * Translates the surface's description of its pages into calls on the paging view. makeView() sets
 * up a view at the current page and binds it to the pager, updateView() carries later changes over
 * and starts a slide if the page changed while the pager was idle, and dismantleView() undoes the
 * binding. The page slots and launch effects compute the offsets and transforms of page content.
 */
#include "grid/launchpad_layer_paging_row.h"

#include "kit/transaction.h"

#include <cstdlib>

// --- Row

void LaunchpadLayerPagingRow::copyGeometry(LaunchpadLayerPagingView& view) const {
  view.setPageWidth(pageWidth);
  view.setPageCount(pageCount);
  view.setClip(clip);
}

// The coordinator remembers the pager because dismantleView() is static and has no row to ask. The
// view is handed over only when it differs from the one the pager holds.
void LaunchpadLayerPagingRow::bind(const std::shared_ptr<LaunchpadLayerPagingView>& view,
                                   Coordinator& coordinator) const {
  coordinator.pager = pager;
  if (pager && pager->layerView() != view) pager->setLayerView(view);
}

std::shared_ptr<LaunchpadLayerPagingView> LaunchpadLayerPagingRow::makeView(Coordinator& coordinator) const {
  auto view = std::make_shared<LaunchpadLayerPagingView>(content, pacer);
  copyGeometry(*view);
  // The rest page is set before binding, so the pager receives a view that already stands on the
  // current page.
  view->setRestPage(currentPage);
  bind(view, coordinator);
  return view;
}

void LaunchpadLayerPagingRow::updateView(const std::shared_ptr<LaunchpadLayerPagingView>& view,
                                         Coordinator& coordinator) const {
  const bool pagerIdle = pager && pager->phase() == LaunchpadPager::Phase::idle && !pager->activeSlide();
  view->setRootView(content);
  // Lays the new content out at once, within the caller's transaction, instead of waiting for a
  // later layout pass.
  if (kit::Transaction::implicitAnimationsActive() || (view->isRenderLinkRunning() && pagerIdle)) {
    view->host()->layoutSubtreeIfNeeded();
  }
  copyGeometry(*view);
  bind(view, coordinator);

  // The surface changed its page without the pager: slide from where the content was shown.
  // While the pager moves, it rests the view itself when the slide lands.
  if (pagerIdle && currentPage != view->restPage()) {
    // Read before the rest page changes. With pages 1000 wide, going from page 1 to 2 moves the
    // host from -1000 to -2000; starting the slide at x + 1000 shows the same content as before,
    // and it then runs to 0.
    const double x = view->currentOffset();
    const int delta = currentPage - view->restPage();
    view->setRestPage(currentPage);
    if (!kit::Transaction::disableActions() && view->window()) {
      view->animatedSlide(x + pageWidth * delta, 0.0);
    } else {
      view->setOffset(0.0);
    }
  }
}

void LaunchpadLayerPagingRow::dismantleView(const std::shared_ptr<LaunchpadLayerPagingView>& view,
                                            Coordinator& coordinator) {
  // The pager may already be bound to another view, which must stay bound.
  if (coordinator.pager && coordinator.pager->layerView() == view) coordinator.pager->setLayerView(nullptr);
}

// --- Page slot

int LaunchpadPageSlot::slotOffset(const std::optional<LaunchpadPager::Slide>& seat, int pageIndex, int pageCount) {
  if (!seat || seat->origin < 0 || seat->origin > pageCount - 1) return 0;
  if (std::abs(seat->target - seat->origin) < 2 || seat->direction == 0) return 0;
  const int slot = seat->origin + seat->direction;
  if (pageIndex == seat->target) return slot - seat->target;
  if (pageIndex == slot) return pageCount + 2;
  return 0;
}

double LaunchpadPageSlot::xOffset() const {
  if (!isEnabled || !pager) return 0.0;
  return slotOffset(pager->seat(), pageIndex, pageCount) * pageWidth;
}

void LaunchpadPageSlot::apply(kit::View& page) const {
  const double x = xOffset();
  // Only the transform changes, so the page's frame and layout stay as they are.
  kit::Transaction::withoutActions([&] { page.layer()->setTransform(QTransform::fromTranslate(x, 0)); });
}

// --- Launch effects

void PageContentEffects::setLaunchSlideYOffset(double value) {
  if (value == launchSlideYOffset_) return;
  launchSlideYOffset_ = value;
  changed();
}

void PageContentEffects::setLaunchZoomScale(double value) {
  if (value == launchZoomScale_) return;
  launchZoomScale_ = value;
  changed();
}

int PageContentEffects::observe(std::function<void()> observer) {
  const int token = nextToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void PageContentEffects::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void PageContentEffects::changed() {
  // Observers run from a copy, so they may add or remove observers meanwhile. One removed during
  // the round is still called in it.
  const auto snapshot = observers_;
  for (const auto& entry : snapshot) entry.second();
}

QTransform PageLaunchZoom::transform(const QSizeF& contentSize) const {
  const double scale = effects ? effects->launchZoomScale() : 1.0;
  const double cx = contentSize.width() / 2.0, cy = contentSize.height() / 2.0;
  // QTransform applies the last step first: centre to origin, scale, then back. At scale 0.9 in
  // 200 by 100, the corner (0, 0) goes to (10, 5) and the centre stays.
  return QTransform::fromTranslate(cx, cy).scale(scale, scale).translate(-cx, -cy);
}

QPointF PageLaunchSlide::offset() const {
  return QPointF(0, isEnabled && effects ? effects->launchSlideYOffset() : 0.0);
}
