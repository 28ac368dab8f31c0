#pragma once
// What a spring-loaded drag shows on the views that stand for a folder (its main-grid tile, its
// folders-bar buttons): the dim of a folder about to spring open, and the applications carried
// out of their home folder, which its tile leaves out of its miniature. The drag code sits above
// the grid and the bars and implements it; the composition root hands it to their views.

#include "catalogue/app_info.h"

#include <QList>
#include <QUuid>
#include <functional>
#include <memory>

class SpringFolderLook {
 public:
  virtual ~SpringFolderLook() = default;

  // The opacity of that folder's tile or button: below 1 while its blink dims it.
  virtual double opacity(const QUuid& folderId) const = 0;
  // The folder's applications as its tile shows them now.
  virtual QList<AppInfo> displayedApps(const Folder& folder) const = 0;
  // `changed` runs on every change of either, inside the change's animation, so that a view that
  // applies the new values at once animates with it; dropping the handle ends it.
  virtual std::shared_ptr<void> observe(std::function<void()> changed) = 0;
};
