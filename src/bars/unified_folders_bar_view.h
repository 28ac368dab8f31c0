#pragma once
// UnifiedFoldersBarView: the folders bar while a folder is open: one horizontally scrolling row of
// folder tabs in which the open folder's tab stands in the middle. The scroll view reaches half the
// bar's width beyond each side and the row ends in spacers, so even the first and the last tab
// can be centred; only a band inset from the bar's sides shows, fading out at its two ends. With
// `showsOnlyCurrent`, the other tabs show only while the bar glides in from the main row, then fade
// out. Made right after a folder opened from the main row, it glides the row from the place of the
// button to its own place while its band widens to its final inset. Main thread only.

#include "kit/progress_animation.h"
#include "bars/folder_bar_glide.h"
#include "bars/unified_folder_tab_button.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kit {
class ScrollView;
}

class UnifiedFoldersBarView : public kit::View {
 public:
  static constexpr double kBarHeight = 44;
  static constexpr double kItemSpacing = 8;
  static constexpr double kEdgeFadeWidth = 40;
  static constexpr double kGlideDuration = 0.45;
  static constexpr double kOthersFadeDuration = 0.18;
  static constexpr double kUnmeasuredHalfWidth = 60;

  struct Inputs {
    QList<Folder> folders;
    std::optional<QUuid> selectedFolderId;
    bool isBookmarkNavigationActive = false;
    std::optional<int> selectedBookmarkIndex;
    bool showsOnlyCurrent = false;
    double startViewportInset = 50;
    double startLeadingFade = 0;
    double startTrailingFade = 0;
    bool compactLauncherStyle = false;
    // The catalogue holds this many folders: the tabs reorder only when all of them show.
    qsizetype catalogueFolderCount = 0;
    std::function<void(const Folder&)> onFolderSelected;
  };

  // The band and its fades at glide progress `p` (without a start: the final values).
  struct Band {
    double inset = 0;
    double leadingFade = 0;
    double trailingFade = 0;
  };
  static Band band(double width, const Inputs& inputs, bool hasGlideStart, double p);
  static double viewportInset(double width) { return width * 0.125; }
  // The content offset that puts the middle of a tab spanning [minX, maxX] of the row at the
  // middle of the bar (the scroll view is twice the bar's width).
  static double centringOffset(double tabMinX, double tabMaxX, double width) { return (tabMinX + tabMaxX) / 2 - width; }

  UnifiedFoldersBarView(FolderBarChip::Environment environment, std::optional<FolderBarGlide::Start> glideStart);
  ~UnifiedFoldersBarView() override;
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }

  kit::ScrollView* scrollView() const { return scroll_.get(); }
  UnifiedFolderTabButton* tab(const QUuid& folderId) const;
  const std::optional<FolderBarGlide::Start>& glideStart() const { return glideStart_; }
  double glideProgress() const { return glideProgress_; }
  bool othersFaded() const { return othersFaded_; }
  Band currentBand() const { return band(bounds().width(), inputs_, glideStart_.has_value(), glideProgress_); }
  double reorderVisibleInset() const { return reorderVisibleInset_; }
  // The row's frame of a folder's tab (content coordinates), if it has a tab.
  std::optional<QRectF> tabFrame(const QUuid& folderId) const;

  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  void rebuildTabs();
  void applyTabLooks(bool animated);
  void placeBand();
  void scrollToFolder(const std::optional<QUuid>& folderId, double duration);
  void onNextTurn(std::function<void(UnifiedFoldersBarView&)> work);

  FolderBarChip::Environment env_;
  Inputs inputs_;
  std::optional<FolderBarGlide::Start> glideStart_;
  double glideProgress_ = 0;
  bool othersFaded_ = false;
  double reorderVisibleInset_ = 0;
  bool appeared_ = false;
  std::optional<int> appliedGlideToken_;
  kit::ViewPtr bandView_;
  std::shared_ptr<kit::ScrollView> scroll_;
  kit::ViewPtr document_;
  std::map<QUuid, std::shared_ptr<UnifiedFolderTabButton>> tabs_;
  QHash<QUuid, QRectF> tabFrames_;
  kit::ProgressAnimation glideAnimation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
