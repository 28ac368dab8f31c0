/*
 * Keeps the folders bar in step with the grid and lays it out as one of three arrangements:
 * scrolling row, centred search row or open-folder tabs. Each grid update runs rebuild, which
 * first handles the change between open and closed, then matches the buttons to the folders by id,
 * and finally forces a layout so that the separator's position can be reported to the grid's
 * state. Transitions go through the shared FolderBarGlide, which must read the row before its
 * buttons are removed. Offsets and selections that come too early stay pending until layout has
 * the frames.
 */
#include "bars/bookmarks_section_view.h"

#include "bars/folder_bar_drop_targets.h"
#include "catalogue/app_manager.h"
#include "grid/paged_grid_view.h"
#include "grid/scroll_region_marker.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/main_queue.h"
#include "kit/scroll_view.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A container that answers hits only for its subviews: a point on its own empty area yields null,
// so the stacked rows do not swallow clicks meant for what lies beneath them.
class PassThrough : public kit::View {
 public:
  kit::View* hitTest(QPointF point) override {
    View* hit = kit::View::hitTest(point);
    return hit == this ? nullptr : hit;
  }
};

// The close button: the filled circle with its cross, 60 points square.
class CloseButton : public kit::View {
 public:
  explicit CloseButton(std::function<void()> action) {
    auto tap = std::make_shared<kit::TapGesture>(1);
    tap->onEnded = [action](QPointF) { action(); };
    addGestureRecognizer(tap);
    setNeedsDisplay();
  }
  void draw(QPainter& p) override {
    p.setRenderHint(QPainter::Antialiasing);
    // In the 60-point frame the circle spans 19 to 41 on both axes; the area around it still takes
    // taps.
    const QRectF circle(bounds().center() - QPointF(11, 11), QSizeF(22, 22));
    p.setBrush(QColor(0, 0, 0, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(circle);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
    p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
  }
};

}  // namespace

// The order of addSubview is the stacking order. The unified bar and the close button are added
// later, when a folder opens, and so lie above these rows.
BookmarksSectionView::BookmarksSectionView(Environment environment) : env_(std::move(environment)) {
  // folderOpened dereferences this pointer, so it must be set before the first update.
  if (!env_.buttons.targets) env_.buttons.targets = &FolderBarDropTargets::shared();
  if (env_.registerScrollRegion) {
    regionMarker_ = std::make_shared<ScrollRegionMarker>(env_.registerScrollRegion);
    addSubview(regionMarker_);
  }
  // The clip around the scroll view carries the closing glide's mask, which leaves the scroll
  // view's own edge fades alone.
  rowClip_ = std::make_shared<PassThrough>();
  addSubview(rowClip_);
  scroll_ = std::make_shared<kit::ScrollView>();
  scroll_->setEdgeFades(true, kFadeWidth);
  document_ = std::make_shared<PassThrough>();
  scroll_->setDocumentView(document_);
  rowClip_->addSubview(scroll_);
  fixedRow_ = std::make_shared<PassThrough>();
  addSubview(fixedRow_);
  separator_ = std::make_shared<PassThrough>();
  addSubview(separator_);
}

// Compares the recorded buttons with the visible part of the row, with one point of tolerance. For
// a bar from 100 to 700 and an inset of 50, a first button starting at 120 lies left of 149 and
// gives a leading fade of 40; a last button ending at 660 lies beyond 651 and gives a trailing
// one. A first button without a record gives no fade, a last one without a record does.
std::pair<double, double> BookmarksSectionView::startFades(const QRectF& barFrame, double viewportInset,
                                                           const QList<Folder>& folders,
                                                           const QHash<QUuid, QRectF>& mainFrames) {
  if (folders.isEmpty()) return {0, kFadeWidth};
  const auto first = mainFrames.constFind(folders.first().id);
  const auto last = mainFrames.constFind(folders.last().id);
  const double leading = first != mainFrames.cend() && first->left() < viewportInset + barFrame.left() - 1 ? kFadeWidth : 0;
  const double trailing = last == mainFrames.cend() || last->right() > barFrame.right() - viewportInset + 1 ? kFadeWidth : 0;
  return {leading, trailing};
}

// Widths 60 and 80 with a spacing of 8 give frames starting at 8 and 76.
QList<QRectF> BookmarksSectionView::rowFrames(const QList<double>& widths, double spacing, double height) {
  QList<QRectF> frames;
  double x = spacing;
  for (const double w : widths) {
    frames.append(QRectF(x, 0, w, height));
    x += w + spacing;
  }
  return frames;
}

// Gives 49, or 45 in the launcher style. layout places the separator with the same numbers, so the
// two must change together.
double BookmarksSectionView::barHeight(const PagedGridView& grid, double) const {
  const SettingsManager& s = grid.settings();
  const bool launcher = s.compactMode() && s.macOSLauncherStyle();
  // The row, the stack's spacing and the separator's line (its padding of -10 lets it overlap).
  return kBarHeight + (launcher ? 0 : 4) + 1;
}

// Null for an unknown folder, and for every folder while one is open, since rebuild then drops the
// row's buttons.
BookmarkButton* BookmarksSectionView::button(const QUuid& folderId) const {
  const auto it = buttons_.find(folderId);
  return it == buttons_.end() ? nullptr : it->second.get();
}

void BookmarksSectionView::gridDidUpdate(PagedGridView& grid) { rebuild(grid); }

// Runs in a fixed order: transitions, buttons, visibility, layout, then the values that depend on
// the layout.
void BookmarksSectionView::rebuild(PagedGridView& grid) {
  const PagedGridState& state = grid.state();
  const SettingsManager& settings = grid.settings();
  launcherStyle_ = settings.compactMode() && settings.macOSLauncherStyle();
  unifiedSetting_ = settings.unifiedFoldersBar();
  // Read before searchRow_ is overwritten, so that the end of a search can be noticed below.
  const bool wasSearchRow = searchRow_;
  searchRow_ = !state.searchText.isEmpty();
  const bool open = settings.compactMode() && state.showingFolderView;
  const std::optional<QUuid> openId = open && state.selectedFolder ? std::optional(state.selectedFolder->id) : std::nullopt;
  // Both transitions compare with the previous folderOpen_ and openFolderId_, so they run before
  // those are replaced. Opening also needs the row's buttons, which the loops below remove.
  if (open && !folderOpen_ && openId) folderOpened(grid, *openId);
  if (!open && folderOpen_) folderClosed(openFolderId_);
  // Leaving a search brings the scrolling row back at its recorded offset; layout applies it once
  // the row has a width and buttons.
  if (!open && wasSearchRow && !searchRow_) pendingScrollX_ = FolderBarGlide::shared().mainBarScrollX;
  folderOpen_ = open;
  openFolderId_ = openId;
  layer()->setOpacity(state.mainGridOpacity);

  // The main row's buttons live while no folder is open.
  const QList<Folder> folders = folderOpen_ ? QList<Folder>() : grid.filteredFolders();
  order_.clear();
  QSet<QUuid> shown;
  for (int i = 0; i < folders.size(); ++i) {
    const Folder& folder = folders[i];
    order_.append(folder.id);
    shown.insert(folder.id);
    const bool selected = state.isBookmarkNavigationActive && state.selectedBookmarkIndex == i;
    // The tap holds the grid weakly, so a button cannot keep it alive, and holds its own copy of
    // the folder.
    std::weak_ptr<kit::View> weakGrid = grid.weak_from_this();
    auto onTap = [weakGrid, folder] {
      if (const auto g = std::static_pointer_cast<PagedGridView>(weakGrid.lock())) g->selectFolderFromBar(folder);
    };
    // A new id gets an empty entry that is filled at once; a known id keeps its view and only
    // takes new inputs.
    auto& button = buttons_[folder.id];
    if (!button) button = std::make_shared<BookmarkButton>(folder, onTap, selected, env_.buttons);
    else button->setInputs(folder, onTap, selected);
    // No reordering while searching.
    button->setReorderable(searchRow_ ? std::nullopt : std::optional(FolderBarReorder::Bar::main), 0);
    kit::View* parent = searchRow_ ? fixedRow_.get() : document_.get();
    // Starting or ending a search moves the same button between the scrolling document and the
    // fixed row.
    if (button->superview() != parent) {
      button->removeFromSuperview();
      parent->addSubview(button);
    }
  }
  // Buttons of folders no longer listed go; erase returns the next iterator, so the loop advances
  // by hand only for those kept.
  for (auto it = buttons_.begin(); it != buttons_.end();) {
    if (shown.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    it = buttons_.erase(it);
  }
  // Gives buttons just created their starting opacity without animation, before folderClosed's
  // queued block fades them in.
  applyOthersOpacity(false);
  rowClip_->setHidden(searchRow_ || folderOpen_);
  fixedRow_->setHidden(!searchRow_ || folderOpen_);
  updateUnifiedBar(grid);
  if (folderOpen_ && !close_) {
    std::weak_ptr<kit::View> weakGrid = grid.weak_from_this();
    close_ = std::make_shared<CloseButton>([weakGrid] {
      if (const auto g = std::static_pointer_cast<PagedGridView>(weakGrid.lock())) g->closeFolderAnimated();
    });
    addSubview(close_);
  } else if (!folderOpen_ && close_) {
    close_->removeFromSuperview();
    close_.reset();
  }
  // The layout is forced now because the separator's frame is read right below.
  setNeedsLayout();
  layoutSubtreeIfNeeded();
  // The separator's bottom in the window's content, which the compact window's height follows;
  // the last one laid out stays for when the bar is gone.
  const double separatorBottom = window() ? separator_->convertRectTo(separator_->bounds(), nullptr).bottom() : 0;
  grid.mutableState().compactWindowSeparatorBottomY = separatorBottom;
  if (separatorBottom > 0) grid.mutableState().lastFoldersBarSeparatorBottomY = separatorBottom;
  // Comes after the layout, so that a newly selected button usually has its frame and can be
  // centred at once.
  if (state.selectedBookmarkIndex != lastSelection_) {
    lastSelection_ = state.selectedBookmarkIndex;
    selectionChanged(state.selectedBookmarkIndex, state.isBookmarkNavigationActive);
  }
}

// Captures the row for the opening glide, cancels a closing glide still running and creates the
// unified bar, whose inputs rebuild sets afterwards.
void BookmarksSectionView::folderOpened(PagedGridView& grid, const QUuid& folderId) {
  // The row's places are read while its buttons are still on screen.
  QList<QUuid> ids;
  for (const Folder& f : grid.appManager().folders()) ids.append(f.id);
  FolderBarGlide& glide = FolderBarGlide::shared();
  // Must precede takePendingOpen and the reading of mainFrames below, which use what it prepares.
  glide.prepareOpen(folderId, ids, *env_.buttons.targets);
  closeGlide_.stop();
  closeGlideProgress_ = 0;
  // Without a closing start there is no mask, and no button is held back by the fade.
  closeStart_.reset();
  unified_ = std::make_shared<UnifiedFoldersBarView>(env_.buttons, glide.takePendingOpen(folderId));
  const auto [leading, trailing] =
      startFades(window() ? convertRectTo(bounds(), nullptr) : bounds(), mainViewportInset(launcherStyle_),
                 grid.filteredFolders(), glide.mainFrames);
  unifiedStartFades_ = {leading, trailing};
  addSubview(unified_);
}

// Removes the unified bar and prepares the closing glide; rebuild then creates the row's buttons
// in the same update.
void BookmarksSectionView::folderClosed(const std::optional<QUuid>& folderId) {
  FolderBarGlide& glide = FolderBarGlide::shared();
  if (folderId) glide.revealFolder(*folderId);
  if (unified_) unified_->removeFromSuperview();
  unified_.reset();
  // The row comes back at the recorded offset and glides from where the tab stood.
  pendingScrollX_ = glide.mainBarScrollX;
  closeStart_ = glide.pendingClose;
  // The other buttons start hidden only when the unified bar showed just the current folder and
  // there is a glide to play.
  othersShown_ = !(!unifiedSetting_ && closeStart_);
  // With no recorded start the row is shown in full straight away.
  if (!closeStart_) {
    closeGlideProgress_ = 1;
    return;
  }
  closeGlideProgress_ = 0;
  std::weak_ptr<kit::View> weak = weak_from_this();
  // Deferred to a later turn of the main queue, so that rebuild has created the buttons and given
  // them their starting opacity; otherwise there would be nothing to fade. If a folder has been
  // opened again by then, the glide is dropped.
  kit::mainQueue().async([weak] {
    const auto self = std::static_pointer_cast<BookmarksSectionView>(weak.lock());
    if (!self || self->folderOpen_) return;
    self->closeGlide_.start(FolderBarGlide::kDuration, kit::TimingFunction::easeInEaseOut(), [weak](double p) {
      const auto bar = std::static_pointer_cast<BookmarksSectionView>(weak.lock());
      if (!bar) return;
      bar->closeGlideProgress_ = p;
      bar->applyCloseGlideMask();
    });
    self->othersShown_ = true;
    self->applyOthersOpacity(true);
  });
}

// The folder being closed stays fully visible throughout; the others follow othersShown_. With the
// unified setting on, or without a closing start, every button is opaque.
void BookmarksSectionView::applyOthersOpacity(bool animated) {
  const std::optional<QUuid> faded = !unifiedSetting_ && closeStart_ ? std::optional(closeStart_->folderId) : std::nullopt;
  kit::Transaction::Scope scope;
  if (animated) {
    kit::Transaction::setAnimationDuration(UnifiedFoldersBarView::kOthersFadeDuration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  } else {
    kit::Transaction::setDisableActions(true);
  }
  for (auto& [id, button] : buttons_) button->setBarOpacity(!faded || *faded == id || othersShown_ ? 1 : 0);
}

// Called for each step of the glide and after each layout, since the mask depends on the clip's
// width.
void BookmarksSectionView::applyCloseGlideMask() {
  const bool masking = closeStart_ && closeGlideProgress_ < 1 && !folderOpen_;
  kit::Transaction::withoutActions([&] {
    if (!masking) {
      rowClip_->layer()->setMask(nullptr);
      return;
    }
    // At 0 only the unified bar's band shows; the row widens to the whole bar as it reaches 1.
    const double p = closeGlideProgress_;
    const double w = rowClip_->bounds().width();
    const double pad = (1 - p) * w * 0.125;
    // For a clip 800 wide, progress 0 gives a band of 600 starting at 100, and progress 0.5 a band
    // of 700 starting at 50. The minimum of 1 keeps the division below valid when the width is 0.
    const double band = std::max(1.0, w - 2 * pad);
    // The fade is a fraction of the band: 40 of 600 at the start, 20 of 700 halfway. The limit of
    // 0.5 keeps the two fades from overlapping.
    const double fade = std::clamp((1 - p) * kFadeWidth / band, 0.0, 0.5);
    rowClip_->layer()->setMask(
        kit::ScrollView::makeEdgeFadeMask(QRectF(pad, 0, band, rowClip_->bounds().height()), fade, fade));
  });
}

// Passes the grid's current state to the open bar on each update. The start values describe the
// row it grew out of and were recorded in folderOpened.
void BookmarksSectionView::updateUnifiedBar(PagedGridView& grid) {
  if (!unified_) return;
  const PagedGridState& state = grid.state();
  UnifiedFoldersBarView::Inputs in;
  in.folders = grid.filteredFolders();
  in.selectedFolderId = openFolderId_;
  in.isBookmarkNavigationActive = state.isBookmarkNavigationActive;
  in.selectedBookmarkIndex = state.selectedBookmarkIndex;
  in.showsOnlyCurrent = !unifiedSetting_;
  in.startViewportInset = mainViewportInset(launcherStyle_);
  in.startLeadingFade = unifiedStartFades_.first;
  in.startTrailingFade = unifiedStartFades_.second;
  in.compactLauncherStyle = launcherStyle_;
  in.catalogueFolderCount = grid.appManager().folders().size();
  std::weak_ptr<kit::View> weakGrid = grid.weak_from_this();
  in.onFolderSelected = [weakGrid](const Folder& folder) {
    if (const auto g = std::static_pointer_cast<PagedGridView>(weakGrid.lock())) g->selectFolderFromBar(folder);
  };
  unified_->setInputs(std::move(in));
}

// Places everything without implicit animations, then restores the mask, the glide and the pending
// selection, which all rely on the new frames.
void BookmarksSectionView::layout() {
  const QRectF b = bounds();
  kit::Transaction::withoutActions([&] {
    if (regionMarker_) regionMarker_->setFrame(QRectF(0, 0, b.width(), kBarHeight));
    const double inset = mainViewportInset(launcherStyle_);
    // A bar narrower than both insets gets an empty row instead of a negative width.
    rowClip_->setFrame(QRectF(inset, 0, std::max(0.0, b.width() - 2 * inset), kBarHeight));
    scroll_->setFrame(rowClip_->bounds());
    if (unified_) unified_->setFrame(QRectF(0, 0, b.width(), kBarHeight));
    QList<double> widths;
    // at() throws for a missing id, so order_ may only hold ids that have a button; rebuild fills
    // both together.
    for (const QUuid& id : order_) widths.append(buttons_.at(id)->preferredWidth());
    const QList<QRectF> frames = rowFrames(widths, kSpacing, kBarHeight);
    itemFrames_.clear();
    double end = kSpacing;
    for (int i = 0; i < order_.size(); ++i) {
      BookmarkButton& button = *buttons_.at(order_[i]);
      // In a search itemFrames_ stays empty, so a keyboard selection does not scroll the hidden
      // row.
      if (searchRow_) continue;
      button.setFrame(frames[i].adjusted(0, 4, 0, -4));
      itemFrames_.insert(i, frames[i]);
      // Ends as the content's width, including the trailing gap: widths 60 and 80 give 164.
      end = frames[i].right() + kSpacing;
    }
    scroll_->setDocumentWidth(order_.isEmpty() ? 0 : end);
    // The offset is consumed only when the row can use it, and after the document's width is set;
    // until then it waits for a later layout.
    if (pendingScrollX_ && !folderOpen_ && !searchRow_ && scroll_->bounds().width() > 1 && !order_.isEmpty()) {
      scroll_->scrollTo(*std::exchange(pendingScrollX_, std::nullopt));
    }
    if (searchRow_) {
      // The matching folders, centred between paddings of 50, spaced by 8.
      fixedRow_->setFrame(QRectF(50, 0, std::max(0.0, b.width() - 100), kBarHeight));
      double total = 0;
      for (const double w : widths) total += w;
      total += std::max<qsizetype>(0, widths.size() - 1) * kSpacing;
      // Widths 60 and 80 total 148 with the gap, so a row 500 wide starts at 176. Buttons wider
      // than the row give a negative start and stick out evenly on both sides.
      double x = (fixedRow_->bounds().width() - total) / 2;
      for (int i = 0; i < order_.size(); ++i) {
        buttons_.at(order_[i])->setFrame(QRectF(x, 4, widths[i], kBarHeight - 8));
        x += widths[i] + kSpacing;
      }
    }
    const bool dark = env_.buttons.prefersDark && env_.buttons.prefersDark();
    separator_->layer()->setBackgroundColor(dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31));
    const double lineTop = kBarHeight + (launcherStyle_ ? 0 : 4);
    separator_->setFrame(launcherStyle_ ? QRectF(20, lineTop, std::max(0.0, b.width() - 40), 1)
                                        : QRectF(0, lineTop, b.width(), 1));
    // In the launcher style the button's centre falls at 22, the middle of the 44-point bar;
    // otherwise it sits 5 points higher.
    if (close_) close_->setFrame(QRectF(35, launcherStyle_ ? -8 : -13, 60, 60));
  });
  // Has to follow the new frame of the clip, from which the band is computed.
  applyCloseGlideMask();
  if (!folderOpen_ && !searchRow_ && window()) {
    // The scroll view settles its document first, so that the glide starts from the document's
    // final place.
    scroll_->layoutSubtreeIfNeeded();
    ScrollContentGlide::play(FolderBarGlide::shared().mainBarGlide, document_.get(), appliedMainGlideToken_);
  }
  scrollToPendingBookmark();
}

// Leaving keyboard navigation also discards a selection still waiting for its frame.
void BookmarksSectionView::selectionChanged(std::optional<int> index, bool navigationActive) {
  navigationActive_ = navigationActive;
  pendingIndex_ = navigationActive && index ? index : std::nullopt;
  scrollToPendingBookmark();
}

// Does nothing until the button's frame is known; layout calls it again at its end. A button from
// 76 to 156 in a visible width of 100 gives the offset 66.
void BookmarksSectionView::scrollToPendingBookmark() {
  if (!navigationActive_ || !pendingIndex_ || !itemFrames_.contains(*pendingIndex_)) return;
  const double x = centringOffset(itemFrames_.value(*pendingIndex_), scroll_->bounds().width());
  pendingIndex_.reset();
  scrollToX_ = x;
  scroll_->scrollTo(x, true, 0.1);
  // The request is forgotten 0.12 s later, so that a later request for the same offset scrolls.
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(0.12, [weak, x] {
    const auto self = std::static_pointer_cast<BookmarksSectionView>(weak.lock());
    // A newer request for another offset is left in place for its own timer.
    if (self && self->scrollToX_ == x) self->scrollToX_.reset();
  });
}

// Unlike a keyboard selection, a folder without a known frame is ignored, not remembered.
void BookmarksSectionView::revealFolder(const QUuid& folderId) {
  const int index = static_cast<int>(order_.indexOf(folderId));
  if (index < 0 || !itemFrames_.contains(index)) return;
  scroll_->scrollTo(centringOffset(itemFrames_.value(index), scroll_->bounds().width()), true, 0.1);
}
