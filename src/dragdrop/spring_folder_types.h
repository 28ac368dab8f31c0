#pragma once
// The values the spring-loaded drag exchanges with the tile drags that hand a drag to it: which
// grid a drag is over, a drop target under the pointer, and what a tile drag hands over.

#include "catalogue/app_info.h"
#include "grid/grid_layout_metrics.h"

#include <QPointF>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

// The main grid (no folder) or the grid of the open folder with that id.
struct SpringGrid {
  std::optional<QUuid> folder;

  static SpringGrid main() { return {}; }
  static SpringGrid ofFolder(const QUuid& id) { return {id}; }
  bool isMain() const { return !folder.has_value(); }
  friend bool operator==(const SpringGrid&, const SpringGrid&) = default;
};

// A tile under the pointer; `folderId` is set exactly when it stands for a folder.
struct SpringTarget {
  AppInfo item;
  std::optional<QUuid> folderId;
  // Only the item's id and the folder count: a renamed application is the same target.
  friend bool operator==(const SpringTarget& a, const SpringTarget& b) {
    return a.item.id == b.item.id && a.folderId == b.folderId;
  }
};

// What a tile drag hands to the spring-loaded drag when it takes over.
struct SpringHandoff {
  AppInfo app;
  QStringList memberPaths;
  SpringGrid home;
  QPointF copyCenter;  // window coordinates
  FolderLayoutInfo layout;
  bool iconShrunk = false;
  bool dropMode = false;
};

// Asked only at the moment of the take-over; none declines it.
using SpringHandoffClosure = std::function<std::optional<SpringHandoff>()>;
