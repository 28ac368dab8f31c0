#pragma once
// The settings window's content: the root view with its tabs and the folder sheets, over the
// shared catalogue, settings, undo history and icon cache, with the shell's sheet presenters and
// what the Options tab asks of the shell.

#include "settingsui/settings_tab_context.h"

class AppManager;
class GridUndoHistory;
class OptionSectionShell;
class SettingsManager;
struct SettingsWindowContent;

// The tabs' context over the given objects and the shell's folder-sheet presenters.
SettingsTabContext settingsTabContext(SettingsManager& settings, AppManager& catalogue, GridUndoHistory& undo,
                                      OptionSectionShell& optionsShell);
// Fills the settings window's `content` over the given objects.
void installSettingsWindowWiring(SettingsManager& settings, AppManager& catalogue, GridUndoHistory& undo,
                                 OptionSectionShell& optionsShell, SettingsWindowContent& content);
