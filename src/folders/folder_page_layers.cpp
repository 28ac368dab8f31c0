/*
 * Builds the two-page scenes of a folder's page change, either stacked for a fade or side by side
 * for a slide. Each apply reads the from and to pages out of the folder view, falls back to the
 * current page alone when either is unset or out of range, and reuses the slots of pages that
 * stay. Geometry then goes from layer to slot to page view. The fade layer takes its opacities
 * from the folder view, while the jump layer asks for its spring once it is in a window, and again
 * only after its pages change or it has left the window.
 */
#include "folders/folder_page_layers.h"

#include "folders/folder_detail_view.h"
#include "folders/folder_page_grid.h"
#include "kit/transaction.h"

#include <QTransform>
#include <algorithm>

namespace {

// Keeps the slot for `page` when `pageSlots` already holds it at `index`, else makes a new one.
std::shared_ptr<FolderPageSlot> slotFor(FolderDetailView& owner, kit::View& parent,
                                        std::vector<std::shared_ptr<FolderPageSlot>>& old, int page) {
  // A reused slot is taken out of `old`, so what is left there after the last page is what
  // setPages removes. When a page is asked for twice, the second request no longer finds that slot
  // and gets another one.
  for (auto it = old.begin(); it != old.end(); ++it) {
    if ((*it)->pageIndex() == page) {
      auto kept = *it;
      old.erase(it);
      return kept;
    }
  }
  auto slot = std::make_shared<FolderPageSlot>(owner, page);
  parent.addSubview(slot);
  return slot;
}

// Rebuilds `pageSlots` for `pages` in order, keeping pageSlots of pages that stay.
void setPages(FolderDetailView& owner, kit::View& parent, std::vector<std::shared_ptr<FolderPageSlot>>& pageSlots,
              const std::vector<int>& pages) {
  std::vector<std::shared_ptr<FolderPageSlot>> old = std::move(pageSlots);
  pageSlots.clear();
  for (const int page : pages) pageSlots.push_back(slotFor(owner, parent, old, page));
  for (const auto& gone : old) gone->removeFromSuperview();
  // Later pageSlots draw above earlier ones.
  for (const auto& slot : pageSlots) parent.addSubview(slot);
}

bool inPages(const std::optional<int>& page, int count) { return page && *page >= 0 && *page < count; }

// Turning a hit on the container itself into none lets the point reach whatever lies behind it.
kit::View* tilesOnly(kit::View& view, kit::View* hit) { return hit == &view ? nullptr : hit; }

}  // namespace

QRectF folderPageSlotGridFrame(const QSizeF& size, const FolderLayoutInfo& layout, int rows, bool launcherSize) {
  const double gridHeight = folderGridHeight(rows, layout);
  const double side = launcherSize ? 25 : 45;
  // A height of 400 with a 300-point grid leaves 50 above it, or 45 in the launcher size; a grid
  // taller than the slot starts at 0.
  const double top = std::max(0.0, (size.height() - gridHeight) * 0.5 - (launcherSize ? 5.0 : 0.0));
  return QRectF(side, top, std::max(0.0, size.width() - 2 * side), gridHeight);
}

// --- FolderPageSlot

FolderPageSlot::FolderPageSlot(FolderDetailView& owner, int pageIndex)
    : page_(std::make_shared<FolderPageView>(owner, pageIndex)) {
  addSubview(page_);
}

void FolderPageSlot::apply(const FolderPageSlotGeometry& g) {
  page_->setFrame(folderPageSlotGridFrame(g.size, g.layout, g.rows, g.launcherSize));
  page_->apply(g.layout, g.rows);
}

kit::View* FolderPageSlot::hitTest(QPointF point) { return tilesOnly(*this, kit::View::hitTest(point)); }

// --- FolderWrapFadeLayer

void FolderWrapFadeLayer::apply(const FolderPageSlotGeometry& g) {
  const int count = static_cast<int>(owner_.cachedPages.size());
  const auto& from = owner_.folderStandardWrapFadeFromPage;
  const auto& to = owner_.folderStandardWrapFadeToPage;
  const bool pair = inPages(from, count) && inPages(to, count);
  std::vector<int> pages;
  if (pair) {
    pages = {*from, *to};
  } else if (owner_.currentPage >= 0 && owner_.currentPage < count) {
    pages = {owner_.currentPage};
  }
  setPages(owner_, *this, slots_, pages);
  for (const auto& slot : slots_) {
    // The frame is set without actions so that a size change during the fade does not animate
    // along with the opacities.
    kit::Transaction::withoutActions([&] { slot->setFrame(QRectF(QPointF(0, 0), g.size)); });
    slot->apply(g);
  }
  // The opacities follow the transaction of the change that set them.
  if (pair) {
    slots_[0]->layer()->setOpacity(owner_.folderStandardWrapFadeOldOpacity);
    slots_[1]->layer()->setOpacity(owner_.folderStandardWrapFadeNewOpacity);
  } else if (!slots_.empty()) {
    // A slot kept from an earlier fade may still be partly transparent.
    slots_[0]->layer()->setOpacity(1);
  }
}

kit::View* FolderWrapFadeLayer::hitTest(QPointF point) { return tilesOnly(*this, kit::View::hitTest(point)); }

// --- FolderJumpSlideLayer

void FolderJumpSlideLayer::apply(const FolderPageSlotGeometry& g) {
  size_ = g.size;
  const int count = static_cast<int>(owner_.cachedPages.size());
  const auto& from = owner_.folderStandardJumpFromPage;
  const auto& to = owner_.folderStandardJumpToPage;
  std::vector<int> pages;
  if (inPages(from, count) && inPages(to, count)) {
    pages = {*from, *to};
  } else if (owner_.currentPage >= 0 && owner_.currentPage < count) {
    pages = {owner_.currentPage};
  }
  // The sizes are compared first because std::equal reads as many slots as there are pages.
  const bool samePages = slots_.size() == pages.size() &&
                         std::equal(pages.begin(), pages.end(), slots_.begin(),
                                    [](int page, const auto& slot) { return slot->pageIndex() == page; });
  if (!samePages) {
    setPages(owner_, *this, slots_, pages);
    slideAsked_ = false;
  }
  for (const auto& slot : slots_) slot->apply(g);
  // Placing only on a new set of pages leaves a running slide alone when the same pages are
  // applied again.
  if (!samePages) kit::Transaction::withoutActions([this] { placePages(); });
  slideIfShown();
}

void FolderJumpSlideLayer::placePages() {
  const double width = size_.width();
  if (slots_.size() != 2) {
    for (const auto& slot : slots_) {
      slot->setFrame(QRectF(QPointF(0, 0), size_));
      slot->layer()->setTransform(QTransform());
    }
    return;
  }
  const int from = slots_[0]->pageIndex();
  const int to = slots_[1]->pageIndex();
  // Going from page 2 to 5 at width 400, the target waits at x = 400 and both move by -400; from 5
  // to 2 the signs flip.
  const double d = from < to ? 1 : -1;
  const double base = owner_.folderStandardJumpSlid ? -d * width : 0;
  slots_[0]->setFrame(QRectF(QPointF(0, 0), size_));
  slots_[0]->layer()->setTransform(QTransform::fromTranslate(base, 0));
  slots_[1]->setFrame(QRectF(QPointF(d * width, 0), size_));
  slots_[1]->layer()->setTransform(QTransform::fromTranslate(base, 0));
}

double FolderJumpSlideLayer::slotOffset(std::size_t index) const {
  if (index >= slots_.size()) return 0;
  return slots_[index]->frame().x() + slots_[index]->layer()->transform().dx();
}

void FolderJumpSlideLayer::viewDidMoveToWindow() {
  if (!window()) {
    slideAsked_ = false;
    return;
  }
  slideIfShown();
}

void FolderJumpSlideLayer::slideIfShown() {
  if (!window() || slideAsked_ || slots_.size() != 2) return;
  // Set before the call, so an apply that startJumpSlide might cause does not ask again.
  slideAsked_ = true;
  const auto run = owner_.startJumpSlide(slots_[1]->pageIndex());
  if (!run) return;
  withPageAnimation(run->animation, [this] { placePages(); }, run->completion);
}

kit::View* FolderJumpSlideLayer::hitTest(QPointF point) { return tilesOnly(*this, kit::View::hitTest(point)); }
