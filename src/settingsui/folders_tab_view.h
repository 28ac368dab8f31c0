#pragma once
// The Folders tab: the catalogue's folders in their stored order, with their count, the sort menu
// and "New folder" above; per row edit, delete (after a 0.12 s fade) and a drag that reorders the
// list; and the AI sorting panel anchored at the bottom. Every change goes straight into the
// catalogue. Main thread only.

#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QMetaObject>
#include "settingsui/settings_control.h"
#include "settingsui/settings_tab_context.h"

#include <QUuid>
#include <optional>

class FolderRowDragPreview;
class FolderRowView;
class SettingsButton;
class SettingsScrollView;

class FoldersTabView : public kit::View {
 public:
  // The AI sorting panel's height, collapsed and expanded; the list takes the rest (plus 9 points
  // under the panel's top).
  static constexpr double aiPanelCollapsedHeight = 44;
  static constexpr double aiPanelExpandedHeight = 365;

  explicit FoldersTabView(SettingsTabContext context);
  ~FoldersTabView() override;

  const SettingsTabContext& context() const { return context_; }
  // The spot of the AI sorting panel: a container at the bottom of the tab, as high as the
  // panel's height for its collapsed state.
  kit::View& aiSortingPanelSlot() const { return *aiPanelSlot_; }
  double aiPanelHeight() const;

  // --- The folder list
  static constexpr double deletionDelay = 0.12;
  const std::optional<QUuid>& folderIdBeingDeleted() const { return folderIdBeingDeleted_; }
  const std::optional<QUuid>& draggedFolderId() const { return draggedFolderId_; }
  const std::optional<int>& dropTargetIndex() const { return dropTargetIndex_; }
  QString folderCountText() const;
  void selectFoldersSortOption(FoldersListSortOption option);
  void presentNewFolderSheet();
  void editFolder(const Folder& folder);
  // Fades the row out, then deletes the folder 0.12 s later unless another delete came first.
  void deleteFolder(const Folder& folder);
  void finishFolderDeletion(const QUuid& folderId);
  // A row's drag: begins, moves over target `t` (a row index, or the number of folders for the
  // end of the list), leaves it, drops on it; the end of every drag clears the dragged folder.
  void beginFolderDrag(const Folder& folder, int index);
  void dropEntered(int targetIndex);
  void dropExited(int targetIndex);
  bool performDrop(int targetIndex);
  void endFolderDrag();
  // The list position under a point of the list's document (for the row drags).
  int targetIndexAt(double documentY) const;

  // Parts, for tests.
  FolderRowView* rowFor(const QUuid& folderId) const;
  SettingsButton* newFolderButton() const { return newFolder_.get(); }
  SettingsButton& sortButton() const { return *sortButton_; }
  bool showsEmptyState() const;
  // The drop indicator shown now: before row i, or after the last (the number of folders).
  std::optional<int> shownDropIndicator() const;

  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  class DragHandle;
  // Puts the AI sorting panel into its slot.
  void installAISortingPanel();
  void buildList();
  void reloadRows();
  void placeRows();
  void updateDropIndicators();

  SettingsTabContext context_;
  std::shared_ptr<kit::View> aiPanelSlot_;
  std::optional<QUuid> folderIdBeingDeleted_;
  std::optional<QUuid> draggedFolderId_;
  std::optional<int> dropTargetIndex_;

  std::shared_ptr<SettingsScrollView> list_;
  std::shared_ptr<kit::View> document_;
  std::shared_ptr<SettingsText> countText_;
  std::shared_ptr<SettingsButton> sortButton_;
  std::shared_ptr<SettingsButton> newFolder_;
  std::shared_ptr<kit::View> emptyState_;
  std::vector<std::shared_ptr<FolderRowView>> rows_;
  std::vector<std::shared_ptr<kit::View>> indicators_;
  std::shared_ptr<FolderRowDragPreview> dragPreview_;
  QMetaObject::Connection foldersConnection_;
  QMetaObject::Connection sortConnection_;
};
