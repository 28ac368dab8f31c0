#pragma once
// What the launcher-style list reaches outside its level: the shared multi-selection (which lives
// above it) and the Dock-drag controller (not built yet). The composition root fills them; an
// empty entry answers as an idle program would. Main thread only.

#include "catalogue/app_info.h"
#include "grid/launcher_list_request.h"
#include "grid/tile_menu_services.h"

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class View;
}  // namespace kit

using LauncherListScope = LauncherListRequest::Scope;

// The shared multi-selection as the list reads and drives it.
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

// The icon a drag lifts: its record, size and the vector from the pointer to its centre.
struct LauncherListPressedIcon {
  QUuid appId;
  double size = 36;
  QPointF centerFromMouse;
};

struct LauncherListSeams {
  LauncherListSelection selection;

  // The Dock-drag controller: the icon its next session lifts, the session (true when it began;
  // it carries the records and their bundles as files), and whether one runs now.
  std::function<void(const LauncherListPressedIcon&)> setPressedIcon;
  std::function<bool(kit::View& source, const AppInfo& app, const QList<AppInfo>& companions)> beginDragSession;
  std::function<bool()> isDragSessionActive;

  // The entries still waiting for the subsystems that fill them.
  static QStringList waitingEntries() {
    return {QStringLiteral("setPressedIcon"), QStringLiteral("beginDragSession"), QStringLiteral("isDragSessionActive")};
  }
};

LauncherListSeams& launcherListSeams();
