#pragma once
// Moving an application bundle to the user's Trash, the freedesktop way: the item goes into
// "files" of the home trash ($HOME/.local/share/Trash) with its ".trashinfo" record in "info",
// so the desktop's file manager can put it back. The home folder is the platform layer's, so a
// test's temporary home gets the test's own Trash.

#include <QString>
#include <QUrl>

class AppRemovalManager {
 public:
  // True when the item at `url` went to the Trash. A first failure is retried once through the
  // toolkit's own trash operation, which also knows the trash folders of other volumes.
  static bool moveToTrash(const QUrl& url);
  // The home trash folder of the current user.
  static QString homeTrashPath();
  // Moves `path` into the home trash; false (and nothing left behind) when it cannot.
  static bool moveToHomeTrash(const QString& path);
};
