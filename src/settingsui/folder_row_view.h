#pragma once
// One folder of the Folders tab's list: its icon with the miniatures of its applications, its
// name above "%d app(s)", and the edit and delete buttons (gone while the row is dragged or fades
// out before its deletion). The drag preview is the same icon and name alone. Main thread only.

#include "catalogue/app_info.h"
#include "settingsui/settings_control.h"

class SettingsButton;

// The folder's 32-point icon with the 3 x 3 miniatures of its applications.
void drawFolderIconPreview(QPainter& painter, const QRectF& rect, const Folder& folder);

class FolderRowView : public SettingsControl {
 public:
  static constexpr double height = 44;  // the 32-point icon with 6 points above and below

  FolderRowView(Folder folder, std::function<void()> onEdit, std::function<void()> onDelete);

  const Folder& folder() const { return folder_; }
  void setFolder(const Folder& folder);
  bool isBeingDeleted() const { return isBeingDeleted_; }
  // Fades the row out (or back in) over 0.12 s and drops (or brings back) its buttons.
  void setBeingDeleted(bool deleting);
  bool isDragging() const { return isDragging_; }
  void setDragging(bool dragging);
  bool showsButtons() const;
  QString countText() const;
  SettingsButton& editButton() const { return *edit_; }
  SettingsButton& deleteButton() const { return *delete_; }

  QSizeF sizeThatFits(double width) const override { return QSizeF(width, height); }
  void layout() override;
  void draw(QPainter& painter) override;

 private:
  void updateButtons();

  Folder folder_;
  bool isBeingDeleted_ = false;
  bool isDragging_ = false;
  std::shared_ptr<SettingsButton> edit_;
  std::shared_ptr<SettingsButton> delete_;
};

// What follows the pointer while a row is dragged: the icon and the name, no count, no buttons.
class FolderRowDragPreview : public SettingsControl {
 public:
  explicit FolderRowDragPreview(Folder folder);
  QSizeF sizeThatFits(double width) const override { return QSizeF(width, FolderRowView::height); }
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  Folder folder_;
};
