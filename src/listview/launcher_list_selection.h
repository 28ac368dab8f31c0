#pragma once
// The shared multi-selection as the launcher-style list reads and drives it. It lives above the
// list's level; the composition root hands each list a record of its own. An empty entry answers as
// an idle program would. Main thread only.

#include "catalogue/app_info.h"
#include "grid/launcher_list_request.h"
#include "grid/tile_menu_services.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class View;
}  // namespace kit

using LauncherListScope = LauncherListRequest::Scope;

struct LauncherListSelection {
  std::function<QSet<QUuid>()> selectedIds;
  std::function<LauncherListScope()> scope;
  std::function<bool()> isListSelection;
  std::function<std::optional<QUuid>()> listCursorId;
  std::function<bool(const AppInfo&, const LauncherListScope&, const QList<QUuid>& ordered)> handleListClick;
  std::function<void()> releaseDeselectPress;
  std::function<bool()> isDeselectPressHeld;
  // Whether a tap is suppressed now (a press that just ended a selection gesture).
  std::function<bool()> isTapSuppressed;
  std::function<void(const QUuid&)> setContextMenuAppId;
  std::function<void()> clearContextMenuApp;
  std::function<std::shared_ptr<kit::Menu>(const QList<TileMenuFolderChoice>& folders)> makeBulkMenu;
  std::function<void()> clearSelection;
  // Calls `changed` after every change of the selection, the scope or the list cursor, for as
  // long as the returned token lives.
  std::function<std::shared_ptr<void>(std::function<void()> changed)> observe;
};
