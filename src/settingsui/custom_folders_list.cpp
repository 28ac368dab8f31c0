/*
 * Turns the folders picked in an open panel into entries of the working copy in values_. The path
 * string is the key that joins its parts: add() brings each URL into one form through folderPath
 * before it touches the list, the recursive flags and the bookmarks, so that they agree.
 */
#include "settingsui/custom_folders_list.h"

#include "kit/panel.h"
#include "kit/security_scope.h"

#include <QCoreApplication>
#include "kit/backend.h"
#include "kit/paths.h"

namespace {

// The folder's path as the catalogue keys it: without a trailing slash.
QString folderPath(const QUrl& url) {
  // The root stays whole: "/Games/" becomes "/Games", while "/" keeps its one character.
  QString path = url.toLocalFile();
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

}  // namespace

void CustomFoldersList::add(const QList<QUrl>& urls, bool recursive) {
  for (const QUrl& url : urls) {
    if (!url.isValid() || !url.isLocalFile()) continue;
    const QString path = folderPath(url);
    if (path.isEmpty()) continue;
    if (!values_.paths.contains(path)) values_.paths.append(path);
    values_.recursiveFlags.insert(path, recursive);
    // Without a bookmark the folder is still listed, and one stored earlier for the path stays.
    if (const std::optional<QByteArray> bookmark = kit::makeSecurityScopedBookmark(QUrl::fromLocalFile(path))) {
      values_.bookmarks.insert(path, *bookmark);
    }
  }
}

void CustomFoldersList::remove(int index) {
  if (index < 0 || index >= values_.paths.size()) return;
  const QString path = values_.paths.takeAt(index);
  values_.bookmarks.remove(path);
}

void CustomFoldersList::chooseAndAdd(std::weak_ptr<kit::Window> parent) {
  kit::OpenPanel panel;
  panel.parentWindow = std::move(parent);
  panel.canChooseFiles = false;
  panel.canChooseDirectories = true;
  panel.allowsMultipleSelection = true;
  panel.directoryURL = QUrl::fromLocalFile(kit::paths().home);
  panel.message = QCoreApplication::translate("CustomFoldersSheetView", "Select custom folders to include in Tilefold",
                                              "Custom folders open panel message");
  panel.prompt = QCoreApplication::translate("CustomFoldersSheetView", "Select", "Select button");
  panel.accessoryCheckBoxTitle =
      QCoreApplication::translate("CustomFoldersSheetView", "Search apps recursively", "Recursive search toggle");
  panel.accessoryCheckBoxChecked = false;
  // Cancelling leaves the list untouched. The check box is read after the panel has closed, since
  // the user may have changed it.
  if (panel.runModal() != kit::ModalResponse::ok) return;
  const bool recursive = panel.accessoryCheckBoxChecked;
  add(panel.urls(), recursive);
}
