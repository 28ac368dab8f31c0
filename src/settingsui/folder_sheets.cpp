#include "settingsui/folder_sheets.h"

#include "kit/view.h"

kit::ViewPtr makeCreateFolderSheet(const SettingsTabContext&, const std::optional<AppInfo>&, std::function<void()>) {
  return std::make_shared<kit::View>();
}

kit::ViewPtr makeEditFolderSheet(const SettingsTabContext&, const Folder&, std::function<void()>) {
  return std::make_shared<kit::View>();
}
