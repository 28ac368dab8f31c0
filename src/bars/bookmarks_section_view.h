#pragma once
// BookmarksSectionView: the folders bar of the compact window, a band of the top chrome with one
// button per folder over a separator line. Without a search it is a horizontally scrolling row
// (edge fades, wheels kept from paging the grid, buttons reordered by press and drag); with a
// search text, a fixed centred row of the matching folders; while a folder is open, the unified
// bar of folder tabs with a close button at its leading edge. Opening a folder from the row glides
// its button into the unified bar, closing it glides the tab back into the row, which widens from
// the unified bar's band while its other buttons fade in. The keyboard's selection in the bar is
// scrolled to the middle once the button's frame is known. Main thread.

#include "kit/progress_animation.h"
#include "bars/bookmark_button.h"
#include "bars/unified_folders_bar_view.h"
#include "grid/grid_column_bar.h"

#include <QHash>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kit {
class ScrollView;
}

class BookmarksSectionView : public GridColumnBar {
 public:
  struct Environment {
    BookmarkButton::Environment buttons;
    std::function<void(const std::shared_ptr<kit::View>&)> registerScrollRegion;
  };

  explicit BookmarksSectionView(Environment environment);

  static constexpr double kBarHeight = 44;
  static constexpr double kSpacing = 8;
  static constexpr double kFadeWidth = 40;
  // The distance between each side of the bar and the visible part of the scrolling row.
  static double mainViewportInset(bool compactLauncherStyle) { return compactLauncherStyle ? 12 : 50; }
  // The content offset that centres a button of the row in a visible width `w`.
  static double centringOffset(const QRectF& buttonFrame, double w) { return buttonFrame.center().x() - w * 0.5; }
  // The buttons' frames in the scrolling row: `spacing` before the first, between and after.
  static QList<QRectF> rowFrames(const QList<double>& widths, double spacing, double height);

  // GridColumnBar
  double barHeight(const PagedGridView& grid, double width) const override;
  void gridDidUpdate(PagedGridView& grid) override;

  // Centres the keyboard-selected button (waits while its frame is unknown).
  void selectionChanged(std::optional<int> index, bool navigationActive);
  void scrollToPendingBookmark();
  // Brings a folder's button into view (the keyboard leaving the bar for the open folder).
  void revealFolder(const QUuid& folderId);

  kit::ScrollView* scrollView() const { return scroll_.get(); }
  BookmarkButton* button(const QUuid& folderId) const;
  UnifiedFoldersBarView* unifiedBar() const { return unified_.get(); }
  // The widening of the row after a folder closed (1: the whole row shows).
  double closeGlideProgress() const { return closeGlideProgress_; }
  // The unified bar's start fades for a bar of `barFrame` (window coordinates) and the main
  // row's recorded button places: 40 where the first or the last button was cut off.
  static std::pair<double, double> startFades(const QRectF& barFrame, double viewportInset, const QList<Folder>& folders,
                                              const QHash<QUuid, QRectF>& mainFrames);
  kit::View* closeButton() const { return close_.get(); }
  bool isSearchRow() const { return searchRow_; }
  std::optional<double> scrollRequest() const { return scrollToX_; }

  void layout() override;

 private:
  void rebuild(PagedGridView& grid);
  void folderOpened(PagedGridView& grid, const QUuid& folderId);
  void folderClosed(const std::optional<QUuid>& folderId);
  void updateUnifiedBar(PagedGridView& grid);
  void applyCloseGlideMask();
  void applyOthersOpacity(bool animated);

  Environment env_;
  std::shared_ptr<kit::ScrollView> scroll_;
  kit::ViewPtr rowClip_;
  std::shared_ptr<UnifiedFoldersBarView> unified_;
  std::optional<QUuid> openFolderId_;
  bool unifiedSetting_ = true;
  std::optional<double> pendingScrollX_;
  std::optional<int> appliedMainGlideToken_;
  std::optional<FolderBarGlide::Start> closeStart_;
  double closeGlideProgress_ = 1;
  std::pair<double, double> unifiedStartFades_{0, 0};
  bool othersShown_ = true;
  kit::ProgressAnimation closeGlide_;
  kit::ViewPtr document_;
  kit::ViewPtr fixedRow_;
  kit::ViewPtr separator_;
  kit::ViewPtr close_;
  kit::ViewPtr regionMarker_;
  std::map<QUuid, std::shared_ptr<BookmarkButton>> buttons_;
  QList<QUuid> order_;
  bool searchRow_ = false;
  bool launcherStyle_ = false;
  bool folderOpen_ = false;
  std::optional<int> pendingIndex_;
  bool navigationActive_ = false;
  std::optional<int> lastSelection_;
  std::optional<double> scrollToX_;
  QHash<int, QRectF> itemFrames_;
};
