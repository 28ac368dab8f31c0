#pragma once
// Connects the global triggers to the program: the input hub's open shortcut and its toggle of
// the launcher window, the Spotlight-key remap, the drag-and-drop mode of the tiles and the open
// folder, and the hot corners.

class SettingsSystem;
class ShellSettingsSystem;
struct MainGridTileServices;

void installTriggerWiring(ShellSettingsSystem& settingsSystem, MainGridTileServices& tiles);
// The pinch recognizer over the multitouch reader, made on demand through `settingsSystem` (the
// settings object's and the shell's one; part of installTriggerWiring).
void installPinchWiring(ShellSettingsSystem& settingsSystem);
// Starts the pinch recognizer when the trackpad gestures are on: with the program, and again
// whenever it becomes active.
void startPinchIfEnabled(SettingsSystem& system);
// Creates the hot corners (after the session log and the settings) and connects them to the shell.
void startHotCorners();
