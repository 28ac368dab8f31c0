/*
 * Shows a row of folder tabs through a clipped, faded band and keeps the chosen tab in the middle.
 * setInputs matches tabs to folders by id at once but leaves scrolling to a later main-queue turn;
 * layout() measures the tabs and records their frames in the row. scrollToFolder depends on those
 * frames, so it forces layout first. The first move into a window jumps to the selected folder
 * and, given a glide start, runs two motions side by side: the document slides while the band's
 * inset and fades change.
 */
#include "bars/unified_folders_bar_view.h"

#include "kit/backend.h"
#include "kit/scroll_view.h"
#include "kit/transaction.h"

#include <QSet>
#include <algorithm>

namespace {

// Turns a hit on the view itself into no hit, while hits on its subviews pass through unchanged;
// the band and the document use it, so neither takes a click on empty space.
class PassThrough : public kit::View {
 public:
  kit::View* hitTest(QPointF point) override {
    View* hit = kit::View::hitTest(point);
    return hit == this ? nullptr : hit;
  }
};

}  // namespace

// Interpolates linearly from the start values to the final ones. At width 800 the final inset is
// 100, so a start of 50 gives 75 at p = 0.5, and a fade from 0 gives 20.
UnifiedFoldersBarView::Band UnifiedFoldersBarView::band(double width, const Inputs& inputs, bool hasGlideStart, double p) {
  const double inset = viewportInset(width);
  if (!hasGlideStart) return Band{inset, kEdgeFadeWidth, kEdgeFadeWidth};
  return Band{inputs.startViewportInset + (inset - inputs.startViewportInset) * p,
              inputs.startLeadingFade + (kEdgeFadeWidth - inputs.startLeadingFade) * p,
              inputs.startTrailingFade + (kEdgeFadeWidth - inputs.startTrailingFade) * p};
}

UnifiedFoldersBarView::UnifiedFoldersBarView(FolderBarChip::Environment environment,
                                             std::optional<FolderBarGlide::Start> glideStart)
    : env_(std::move(environment)), glideStart_(std::move(glideStart)) {
  bandView_ = std::make_shared<PassThrough>();
  bandView_->layer()->setMasksToBounds(true);
  addSubview(bandView_);
  scroll_ = std::make_shared<kit::ScrollView>();
  document_ = std::make_shared<PassThrough>();
  scroll_->setDocumentView(document_);
  bandView_->addSubview(scroll_);
  // The callback holds a raw this, so it checks a weak token first. alive_ is declared last and so
  // destroyed first: the token has expired before tabs_ and scroll_ go.
  std::weak_ptr<bool> alive = alive_;
  scroll_->onScroll = [this, alive] {
    if (!alive.lock()) return;
    for (auto& [id, tab] : tabs_) tab->recordFrame();
  };
}

UnifiedFoldersBarView::~UnifiedFoldersBarView() { *alive_ = false; }

UnifiedFolderTabButton* UnifiedFoldersBarView::tab(const QUuid& folderId) const {
  const auto it = tabs_.find(folderId);
  return it == tabs_.end() ? nullptr : it->second.get();
}

std::optional<QRectF> UnifiedFoldersBarView::tabFrame(const QUuid& folderId) const {
  const auto it = tabFrames_.constFind(folderId);
  return it == tabFrames_.cend() ? std::nullopt : std::optional<QRectF>(*it);
}

// Holds the bar weakly, so work queued for a bar that has gone is dropped; the locked pointer
// keeps it alive while the work runs. It needs a bar already owned by a shared_ptr.
void UnifiedFoldersBarView::onNextTurn(std::function<void(UnifiedFoldersBarView&)> work) {
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().async([weak, work = std::move(work)] {
    if (const auto self = std::static_pointer_cast<UnifiedFoldersBarView>(weak.lock())) work(*self);
  });
}

void UnifiedFoldersBarView::setInputs(Inputs inputs) {
  const Inputs old = std::exchange(inputs_, std::move(inputs));
  rebuildTabs();
  setNeedsLayout();
  // Before the first appearance there is nothing to scroll; viewDidMoveToWindow makes the first
  // jump from whatever inputs are then current.
  if (!appeared_) return;
  const bool launcher = inputs_.compactLauncherStyle;
  if (inputs_.selectedFolderId && inputs_.selectedFolderId != old.selectedFolderId) {
    onNextTurn([](UnifiedFoldersBarView& self) { self.scrollToFolder(self.inputs_.selectedFolderId, kGlideDuration); });
  } else if (!inputs_.isBookmarkNavigationActive && old.isBookmarkNavigationActive && launcher) {
    onNextTurn([](UnifiedFoldersBarView& self) { self.scrollToFolder(self.inputs_.selectedFolderId, kGlideDuration); });
  }
  if (inputs_.folders.size() != old.folders.size()) {
    onNextTurn([](UnifiedFoldersBarView& self) { self.scrollToFolder(self.inputs_.selectedFolderId, 0); });
  }
  const auto index = inputs_.selectedBookmarkIndex;
  if (index != old.selectedBookmarkIndex && inputs_.isBookmarkNavigationActive && index && *index >= 0 &&
      *index < inputs_.folders.size()) {
    // The id is captured now because the index could mean another folder by the next turn; the
    // scrolls above read the selection when they run.
    const QUuid id = inputs_.folders[*index].id;
    onNextTurn([id](UnifiedFoldersBarView& self) { self.scrollToFolder(id, 0.1); });
  }
}

void UnifiedFoldersBarView::rebuildTabs() {
  QSet<QUuid> shown;
  for (int i = 0; i < inputs_.folders.size(); ++i) {
    const Folder& folder = inputs_.folders[i];
    shown.insert(folder.id);
    // An empty index compares unequal to any i, so no tab gets the keyboard mark then.
    const bool keyboard = inputs_.isBookmarkNavigationActive && inputs_.selectedBookmarkIndex == i;
    const bool current = !inputs_.showsOnlyCurrent && inputs_.selectedFolderId == folder.id;
    const std::function<void(const Folder&)> select = inputs_.onFolderSelected;
    auto onTap = [select, folder] {
      if (select) select(folder);
    };
    auto& tab = tabs_[folder.id];
    if (!tab) {
      tab = std::make_shared<UnifiedFolderTabButton>(folder, keyboard, current, onTap, env_);
      document_->addSubview(tab);
    } else {
      tab->setInputs(folder, keyboard, current, onTap);
    }
  }
  for (auto it = tabs_.begin(); it != tabs_.end();) {
    if (shown.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    it = tabs_.erase(it);
  }
  applyTabLooks(false);
}

void UnifiedFoldersBarView::applyTabLooks(bool animated) {
  const bool reorderable = !inputs_.showsOnlyCurrent && inputs_.folders.size() == inputs_.catalogueFolderCount;
  kit::Transaction::Scope scope;
  if (animated) {
    kit::Transaction::setAnimationDuration(kOthersFadeDuration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  } else {
    kit::Transaction::setDisableActions(true);
  }
  for (auto& [id, tab] : tabs_) {
    const bool isOther = inputs_.showsOnlyCurrent && inputs_.selectedFolderId != id;
    // The other tabs stay visible only between a glide start and the fade; without a start they
    // are hidden at once. Hit testing ignores the fade and goes off straight away.
    const double opacity = !isOther ? 1 : (glideStart_ && !othersFaded_ ? 1 : 0);
    tab->setBarOpacity(opacity);
    tab->setHitTestable(!isOther);
    tab->setReorderable(reorderable ? std::optional(FolderBarReorder::Bar::unified) : std::nullopt, reorderVisibleInset_);
  }
}

void UnifiedFoldersBarView::placeBand() {
  const double w = bounds().width();
  const Band b = currentBand();
  kit::Transaction::withoutActions([&] {
    bandView_->setFrame(QRectF(b.inset, 0, std::max(0.0, w - 2 * b.inset), kBarHeight));
    // In the band's coordinates, so its inset is taken off again. For a bar 800 wide with inset
    // 100, x is -500, which is -400 in the bar; 1600 wide, the scroll view is centred on the bar's
    // middle.
    scroll_->setFrame(QRectF(-w / 2 - b.inset, 0, 2 * w, kBarHeight));
    const double bandWidth = bandView_->bounds().width();
    if (bandWidth < 1) {
      bandView_->layer()->setMask(nullptr);
      return;
    }
    // The mask takes fractions of the band: 40 of 600 is about 0.067. The cap of 0.5 keeps the two
    // fades from overlapping in a narrow band.
    const double left = std::clamp(b.leadingFade / bandWidth, 0.0, 0.5);
    const double right = std::clamp(b.trailingFade / bandWidth, 0.0, 0.5);
    bandView_->layer()->setMask(kit::ScrollView::makeEdgeFadeMask(bandView_->bounds(), left, right));
  });
}

void UnifiedFoldersBarView::layout() {
  const double w = bounds().width();
  placeBand();
  const double inset = w * 0.5 + viewportInset(w);
  if (inset != reorderVisibleInset_) {
    reorderVisibleInset_ = inset;
    applyTabLooks(false);
  }
  // The spacers let the first and the last tab reach the middle of the bar.
  const auto halfWidth = [&](const QUuid& id) {
    const auto it = tabs_.find(id);
    return it == tabs_.end() ? kUnmeasuredHalfWidth : it->second->preferredWidth() / 2;
  };
  const QList<Folder>& folders = inputs_.folders;
  // With w = 800 and a first tab 100 wide, the spacer is 750 and the tab spans 758 to 858. Its
  // centring offset is 808 - 800 = 8, not negative, so the scroll view can reach it.
  const double leading = std::max(0.0, w - (folders.isEmpty() ? kUnmeasuredHalfWidth : halfWidth(folders.first().id)));
  const double trailing = std::max(0.0, w - (folders.isEmpty() ? kUnmeasuredHalfWidth : halfWidth(folders.last().id)));
  double x = leading;
  tabFrames_.clear();
  kit::Transaction::withoutActions([&] {
    for (const Folder& folder : folders) {
      x += kItemSpacing;
      // at() throws for an unknown id, so inputs_ must not change without rebuildTabs, as
      // setInputs sees to.
      UnifiedFolderTabButton& tab = *tabs_.at(folder.id);
      const double width = tab.preferredWidth();
      const QRectF frame(x, 0, width, kBarHeight);
      tabFrames_.insert(folder.id, frame);
      tab.setFrame(frame.adjusted(0, 4, 0, -4));
      x += width;
    }
  });
  scroll_->setDocumentWidth(x + kItemSpacing + trailing);
  scroll_->layoutSubtreeIfNeeded();
  for (auto& [id, tab] : tabs_) tab->recordFrame();
}

void UnifiedFoldersBarView::scrollToFolder(const std::optional<QUuid>& folderId, double duration) {
  if (!folderId) return;
  layoutSubtreeIfNeeded();
  const auto frame = tabFrame(*folderId);
  if (!frame) return;
  scroll_->scrollTo(centringOffset(frame->left(), frame->right(), bounds().width()), duration > 0, duration);
}

void UnifiedFoldersBarView::viewDidMoveToWindow() {
  if (!window() || appeared_) return;
  appeared_ = true;
  layoutSubtreeIfNeeded();
  scrollToFolder(inputs_.selectedFolderId, 0);
  if (glideStart_) {
    // The row starts where the main row's button stood and slides to its place.
    const double middle = convertRectTo(bounds(), nullptr).center().x();
    // The shift is the old button's middle minus the bar's: 300 against 400 starts the row 100 to
    // the left.
    const ScrollContentGlide glide{1, glideStart_->midX - middle, kGlideDuration, kit::clock().mediaTime()};
    ScrollContentGlide::play(glide, document_.get(), appliedGlideToken_);
  }
  onNextTurn([](UnifiedFoldersBarView& self) {
    self.scrollToFolder(self.inputs_.selectedFolderId, 0);
    if (!self.glideStart_) return;
    std::weak_ptr<kit::View> weak = self.weak_from_this();
    self.glideAnimation_.start(kGlideDuration, kit::TimingFunction::easeInEaseOut(), [weak](double p) {
      const auto bar = std::static_pointer_cast<UnifiedFoldersBarView>(weak.lock());
      if (!bar) return;
      bar->glideProgress_ = p;
      bar->placeBand();
    });
    // Set before applyTabLooks, which reads it to choose the opacity to fade to.
    self.othersFaded_ = true;
    self.applyTabLooks(true);
  });
}
