#pragma once
// The settings window's root: a header with the tab picker (Apps, Folders, Options), a divider
// and the selected tab, built afresh each time it is selected. The selected tab is stored for
// the next window; a window opened for a folder or an application opens on Folders and asks the
// shell for the folder's edit sheet or the new-folder sheet. Leaving the Folders tab asks a
// running AI sorting to stop ("aiSortingCancelRequested") before the new tab is stored. Requests
// to edit or create a folder while the window is open only switch to Folders (the shell shows the
// sheet itself). Main thread only.

#include "catalogue/app_info.h"
#include "settingsui/settings_control.h"
#include "settingsui/settings_tab_context.h"

#include <optional>

class SegmentedPicker;

class SettingsRootView : public kit::View {
 public:
  enum Tab { apps = 0, folders = 1, options = 2 };
  static constexpr double headerHeight = 55;
  static constexpr double pickerRowHeight = 32;
  static constexpr double pickerWidth = 250;

  SettingsRootView(SettingsTabContext context, std::optional<Folder> folderToEdit, std::optional<AppInfo> appForNewFolder);
  ~SettingsRootView() override;

  int selectedTab() const { return selectedTab_; }
  // The picker's choice: stops a running AI sorting when Folders is left, stores the index and
  // shows the tab.
  void selectTab(int index);
  kit::View* tabView() const { return tab_.get(); }
  SegmentedPicker& picker() const { return *picker_; }
  const SettingsTabContext& context() const { return context_; }

  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void showTab();
  void wasShown();
  void observeFolderRequests();
  void stopObserving();
  void switchToFoldersForRequest();

  SettingsTabContext context_;
  std::optional<Folder> folderToEdit_;
  std::optional<AppInfo> appForNewFolder_;
  int selectedTab_;
  std::shared_ptr<SegmentedPicker> picker_;
  kit::ViewPtr tab_;
  std::vector<quint64> observers_;
};
