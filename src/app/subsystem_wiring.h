#pragma once
// Connects the shared objects of the subsystems to each other once they all exist: the catalogue's
// hooks, the icon cache, the undo history, launch statistics and layout backups.

void installSubsystemWiring();

class LayoutBackupManager;

// The automatic layout backup the application delegate asks for at start-up, over `backups`.
void installAutomaticLayoutBackup(LayoutBackupManager& backups);
