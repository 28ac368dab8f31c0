#pragma once
// What the main grid hands the launcher-style list each time its content changes: the rows, the
// keyboard selection, the rename, the multi-selection scope and the two callbacks. The list is
// made once and then takes new requests, so its fades, slides and reorder state live on.

#include "catalogue/app_info.h"

#include <QList>
#include <QUuid>
#include <functional>
#include <optional>

// A launcher-style list of apps as the grid asks for it; the list view draws it.
struct LauncherListRequest {
  // The multi-selection scope of the rows: the main grid (no folder) or one folder.
  struct Scope {
    std::optional<QUuid> folderId;
    bool operator==(const Scope&) const = default;
  };
  QList<AppInfo> items;
  std::optional<int> selectedIndex;
  bool isSelectionPreselect = false;
  std::optional<QUuid> renamingId;
  bool clipsToWindowCorners = false;
  // The rows a drag moved and the destination index in the list as shown before the move; empty
  // when the rows cannot be reordered.
  std::function<void(const QList<AppInfo>& moved, int destination)> onMove;
  std::optional<Scope> selectionScope;
  bool animatesChanges = true;
  std::function<void(const AppInfo&)> onSelect;
};
