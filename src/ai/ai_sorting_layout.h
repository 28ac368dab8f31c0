#pragma once
// Turns AI folder suggestions into the catalogue's folders, folder tiles and pages: the full
// layout replaces every folder and rebuilds the grid; the partial layout adds folders for the
// offered applications only and keeps the rest. A few system applications always go to a set
// folder. Main thread only; nothing here fails.

#include "ai/ai_sorting_types.h"
#include "catalogue/app_info.h"

#include <QList>

class FolderSuggestionTarget;
class LogManager;

class AISortingLayout {
 public:
  AISortingLayout(FolderSuggestionTarget& target, LogManager& log);
  // Over the shared catalogue and its page layout store.
  static AISortingLayout& shared();

  void applyAISortingLayout(const QList<AISortingFolderSuggestion>& suggestions, const QList<AppInfo>& offered);
  void applyPartialAISortingLayout(const QList<AISortingFolderSuggestion>& suggestions, const QList<AppInfo>& offered);

  // Tiles that AI sorting never sends, never puts into a folder and never puts into the grid:
  // empty tiles, folder tiles, the system launchers and the program itself.
  static bool isExcluded(const AppInfo& app);

 private:
  struct FirstPhase;
  FirstPhase placeApps(const QList<AISortingFolderSuggestion>& suggestions, const QList<AppInfo>& offered,
                       QList<Folder>* existingFolders);
  void finishPages(QList<AppInfo> apps);

  FolderSuggestionTarget& target_;
  LogManager& log_;
};
