#pragma once
// The Options tab's two sheets and the compact page-indicators row: the advanced layout sheet
// (ten full-screen layout sliders, "Cancel" puts back the values of its first appearance) and the
// custom app-folders sheet (edits a copy; "Done" stores it and reloads the catalogue). Both go on
// the open settings window, 500 points wide and at most 630 high, and 520 wide and as high as its
// content; Escape is "Cancel" and Return "Done". Main thread only.

#include "settingsui/advanced_layout_rows.h"
#include "settingsui/custom_folders_list.h"
#include "settingsui/options_sections.h"
#include "settingsui/settings_control.h"

#include <functional>
#include <memory>

class OtherTabView;
class SettingsManager;

class AdvancedLayoutSettingsSheetView : public SettingsControl {
 public:
  static constexpr double width = 500;
  static constexpr double maximumHeight = 630;

  AdvancedLayoutSettingsSheetView(SettingsManager& settings, double sliderWidth, double sliderLabelSpacing,
                                  std::function<void()> onCancel, std::function<void()> onDone);
  AdvancedLayoutSheetState& state() { return state_; }
  void cancel();
  void done();

  QSizeF sizeThatFits(double w) const override { return QSizeF(w, maximumHeight); }
  void layout() override;
  void viewDidMoveToWindow() override;
  bool keyDown(const kit::Event& event) override;

 private:
  SettingsManager& settings_;
  AdvancedLayoutSheetState state_;
  std::function<void()> onCancel_;
  std::function<void()> onDone_;
  std::shared_ptr<class SettingsScrollView> box_;
  std::shared_ptr<SettingsStack> top_;
  std::shared_ptr<SettingsStack> bottom_;
};

class CustomFoldersSheetView : public SettingsControl {
 public:
  static constexpr double width = 520;
  // The list is as high as its rows within these bounds; the sheet grows with it.
  static constexpr double minimumListHeight = 140;
  static constexpr double maximumListHeight = 220;

  CustomFoldersSheetView(AppManager::CustomAppFolderSettings initial, std::function<void()> onCancel,
                         std::function<void(const AppManager::CustomAppFolderSettings&)> onSave);
  CustomFoldersList& list() { return list_; }
  void addFolders();
  void removeFolder(int index);
  void cancel();
  void done();
  // The list's rows as shown (the hint when empty).
  bool showsEmptyHint() const { return list_.folders().isEmpty(); }

  // The width given and the height of the content at that width.
  QSizeF sizeThatFits(double w) const override;
  void layout() override;
  void update() override;
  bool keyDown(const kit::Event& event) override;
  void draw(QPainter& painter) override;

 private:
  struct Arrangement;
  Arrangement arrange(double w) const;
  // The sheet's window follows the content's height, its top staying where it is.
  void fitWindow();

  CustomFoldersList list_;
  std::function<void()> onCancel_;
  std::function<void(const AppManager::CustomAppFolderSettings&)> onSave_;
  std::shared_ptr<SettingsStack> column_;
  std::shared_ptr<class SettingsScrollView> listView_;
  std::shared_ptr<SettingsText> emptyHint_;
  std::shared_ptr<class SettingsButton> addButton_;
  std::shared_ptr<class SettingsButton> cancelButton_;
  std::shared_ptr<class SettingsButton> doneButton_;
};

// Show the sheets on the settings window `shell` finds open; nothing without one.
void presentAdvancedLayoutSheet(OptionSectionShell& shell, SettingsManager& settings);
void presentCustomFoldersSheet(OptionSectionShell& shell, AppManager& apps);
// The "ReloadApps" step of the folders sheet's "Done".
void saveCustomFolders(AppManager& apps, const AppManager::CustomAppFolderSettings& values);

// Compact mode's page-indicators position: title, "Lower" / value / "Higher", and the slider.
std::vector<kit::ViewPtr> pageIndicatorsPositionRow(OtherTabView& tab);
