#pragma once
// What the settings window's tabs are built with: the shared objects they read and change, the
// icon cache of their application lists, and the shell's presenters of the folder sheets.

#include <QImage>
#include <functional>
#include <memory>

namespace kit {
class View;
using ViewPtr = std::shared_ptr<View>;
}  // namespace kit
class AppManager;
class AppsListIconCache;
class GridUndoHistory;
class OptionSectionShell;
class SettingsManager;

struct FolderSheetPresenters {
  // Builds a sheet's content, given the action that ends the sheet.
  using Builder = std::function<kit::ViewPtr(std::function<void()> dismiss)>;
  std::function<void(Builder)> presentEditFolderSheet;
  std::function<void(Builder)> presentCreateFolderSheet;
};

struct SettingsTabContext {
  SettingsManager& settings;
  AppManager& appManager;
  GridUndoHistory& undoHistory;
  AppsListIconCache& iconCache;
  FolderSheetPresenters sheets;
  OptionSectionShell& optionsShell;  // what the Options tab asks of the shell
  // The plain folder-tile picture a folder whose applications changed gets as its icon.
  std::function<QImage()> folderIconBackground{};
};

// The Options tab (src/settingsui/options_tab_slot.cpp), built afresh each time it is selected.
kit::ViewPtr makeOptionsTab(const SettingsTabContext& context);
