#pragma once
// The new-folder and edit-folder sheets: a name field and a searchable check list of the
// applications that may go into the folder, with Cancel and "Add folder" or "Update folder".
// The new-folder sheet offers the applications no folder holds, may open with one application
// (and its pending multi-selection) checked and scrolled into view, and makes the folder as one
// undoable step with its tile where the preselected application was. The edit-folder sheet offers
// the available applications no other folder holds and changes the folder in place; its change
// empties the undo history. Escape (Cancel) changes nothing. Main thread only.

#include "catalogue/app_info.h"
#include "settingsui/settings_control.h"
#include "settingsui/settings_tab_context.h"

#include <QSet>
#include <optional>

namespace kit {
class TextField;
}
class LazyRowList;
class SettingsButton;

class FolderSheetView : public kit::View {
 public:
  enum class Mode { create, edit };
  static constexpr double rowHeight = 24;  // a 20-point icon with 2 points above and below
  static constexpr double rowSpacing = 4;

  // A new-folder sheet, with an application to check and scroll to.
  FolderSheetView(SettingsTabContext context, std::optional<AppInfo> preSelectedApp, std::function<void()> dismiss);
  // An edit-folder sheet for a copy of `folder`.
  FolderSheetView(SettingsTabContext context, Folder folder, std::function<void()> dismiss);

  Mode mode() const { return mode_; }
  const QString& folderName() const { return folderName_; }
  void setFolderName(const QString& name);
  const QSet<QString>& selectedApps() const { return selectedApps_; }
  bool isSelected(const AppInfo& app) const { return selectedApps_.contains(app.path); }
  void setSelected(const AppInfo& app, bool selected);
  void toggleSelected(const AppInfo& app);
  const QList<AppInfo>& allApps() const { return allApps_; }
  const QString& searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  // The rows: candidates that are no empty tiles or folder tiles, by shown name, searched.
  QList<AppInfo> visibleCandidates() const;
  QString selectedCountText() const;
  bool hasChanges() const;
  bool canConfirm() const;
  // The path the list scrolls to (new-folder sheet only).
  const std::optional<QString>& scrollToAppPath() const { return scrollToAppPath_; }

  void cancel();
  // "Add folder" or "Update folder".
  void confirm();

  // Fills the candidates and the initial state; runs when the sheet appears.
  void loadCandidates();

  kit::TextField& nameField() const { return *nameField_; }
  kit::TextField& searchField() const { return *searchField_; }
  SettingsButton& confirmButton() const { return *confirm_; }
  SettingsButton& cancelButton() const { return *cancel_; }
  LazyRowList& list() const { return *list_; }

  void layout() override;
  void viewDidMoveToWindow() override;
  bool mouseDown(const kit::Event& event) override;
  // Escape cancels.
  bool performKeyEquivalent(const kit::Event& event) override;

 private:
  void build();
  void refresh();
  void createFolder();
  void updateFolder();
  void close();
  void scheduleScroll();

  SettingsTabContext context_;
  Mode mode_;
  std::optional<AppInfo> preSelectedApp_;
  Folder folder_;
  std::function<void()> dismiss_;
  QString folderName_;
  QSet<QString> selectedApps_;
  QList<AppInfo> allApps_;
  QString originalFolderName_;
  QSet<QString> originalSelectedApps_;
  QString searchText_;
  std::optional<QString> scrollToAppPath_;
  QList<AppInfo> shown_;
  bool loaded_ = false;

  std::shared_ptr<SettingsStack> stack_;
  std::shared_ptr<kit::TextField> nameField_;
  std::shared_ptr<SettingsText> countText_;
  std::shared_ptr<kit::View> searchBox_;
  std::shared_ptr<SymbolImageView> magnifier_;
  std::shared_ptr<kit::TextField> searchField_;
  std::shared_ptr<SettingsButton> clearSearch_;
  std::shared_ptr<LazyRowList> list_;
  std::shared_ptr<SettingsButton> cancel_;
  std::shared_ptr<SettingsButton> confirm_;
};

kit::ViewPtr makeCreateFolderSheet(const SettingsTabContext& context, const std::optional<AppInfo>& preSelectedApp,
                                   std::function<void()> dismiss);
kit::ViewPtr makeEditFolderSheet(const SettingsTabContext& context, const Folder& folder, std::function<void()> dismiss);
