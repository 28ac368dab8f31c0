#pragma once
// BookmarksSectionView: the folders bar of the compact window, a band of the top chrome with one
// button per folder over a separator line. Without a search it is a horizontally scrolling row
// (edge fades, wheels kept from paging the grid); with a search text, a fixed centred row of the
// matching folders; while a folder is open, a close button at its leading edge. The keyboard's
// selection in the bar is scrolled to the middle once the button's frame is known. Main thread.

#include "bars/bookmark_button.h"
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
  kit::View* closeButton() const { return close_.get(); }
  bool isSearchRow() const { return searchRow_; }
  std::optional<double> scrollRequest() const { return scrollToX_; }

  void layout() override;

 private:
  void rebuild(PagedGridView& grid);

  Environment env_;
  std::shared_ptr<kit::ScrollView> scroll_;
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
