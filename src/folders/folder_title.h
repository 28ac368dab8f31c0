#pragma once
// The open folder's name above its box: the title, which a click turns into the name field laid
// over the same title, and the rename that the field, a click elsewhere, the window resigning key
// or the application resigning active ends. FolderDetailView's rename operations live in
// folder_title.cpp. Main thread only.

#include "kit/notification_center.h"
#include "kit/view.h"

#include <QString>
#include <memory>
#include <vector>

class FolderDetailView;
class FolderNameTextField;

// The title's vertical offset in points (negative = up) for the name position setting: up by a
// quickly growing amount above 100 %, down by at most 16 points below it; 0 in compact mode.
double folderTitleOffset(int folderNamePositionPercent, bool compactMode);

// The title row: the folder's name, or while it is renamed the edited text with the name field
// over it. Its height is the title's line; its width the field's.
class FolderTitleRow : public kit::View {
 public:
  static constexpr double kFieldFallbackWidth = 600;

  explicit FolderTitleRow(FolderDetailView& owner);
  ~FolderTitleRow() override;

  // The row's height: the line of the 28-point title.
  static double rowHeight();
  // The field's width: the widest box, or 600 points without a limit.
  double fieldWidth() const;
  // The text shown: the live name, or the edited text (a space when empty, keeping the height).
  QString shownText() const;
  const std::shared_ptr<FolderNameTextField>& field() const { return field_; }

  void update() override;
  void layout() override;
  void draw(QPainter& painter) override;
  View* hitTest(QPointF point) override;

 private:
  void endObservingWindow();

  FolderDetailView& owner_;
  kit::NotificationCenter& notifications_;
  std::shared_ptr<FolderNameTextField> field_;
  std::vector<kit::ObserverToken> resignTokens_;
  QString drawnText_;
};
