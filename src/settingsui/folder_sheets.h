#pragma once
// The new-folder and edit-folder sheets' contents, as the shell's sheet presenters host them;
// `dismiss` ends the sheet.

#include "catalogue/app_info.h"
#include "settingsui/settings_tab_context.h"

#include <optional>

kit::ViewPtr makeCreateFolderSheet(const SettingsTabContext& context, const std::optional<AppInfo>& preSelectedApp,
                                   std::function<void()> dismiss);
kit::ViewPtr makeEditFolderSheet(const SettingsTabContext& context, const Folder& folder, std::function<void()> dismiss);
