#pragma once
// The custom app-folders sheet's working copy: the folder paths in the order they were added, the
// bookmark of each and whether it is searched recursively. Nothing is stored while the sheet is
// open; "Done" hands the copy to the catalogue. Main thread only.

#include "catalogue/app_manager.h"

#include <QList>
#include <QUrl>
#include <memory>

namespace kit {
class Window;
}

class CustomFoldersList {
 public:
  explicit CustomFoldersList(AppManager::CustomAppFolderSettings initial) : values_(std::move(initial)) {}

  const AppManager::CustomAppFolderSettings& values() const { return values_; }
  const QStringList& folders() const { return values_.paths; }
  bool isRecursive(const QString& path) const { return values_.recursiveFlags.value(path, false); }

  // Folders chosen in the open panel, all with the panel's recursive choice: a path already listed
  // is not listed again but takes the new choice and a new bookmark. URLs of other machines are
  // ignored.
  void add(const QList<QUrl>& urls, bool recursive);
  // Removes the row at `index` and its bookmark; an index outside the list does nothing.
  void remove(int index);
  // Runs the folder panel with its "Search apps recursively" check box and adds what it chose.
  // The panel belongs to `parent` (the sheet's window), so that it opens over the settings and
  // hands the keyboard back to them, also over a floating launcher.
  void chooseAndAdd(std::weak_ptr<kit::Window> parent);

 private:
  AppManager::CustomAppFolderSettings values_;
};
