#pragma once
// The drag of an application out of the launcher to the Dock or the desktop, until the Dock's own
// controller exists: a modal system drag of the bundle's file URL with its icon, for applications
// only (empty and folder tiles are not dragged out). Main thread only.

#include "catalogue/app_info.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kit {
class View;
}

struct DockDragOut {
  // Whether a drag may leave for the Dock: the setting is on, the drag did not start in
  // drag-and-drop mode, and that mode is off now.
  static bool canDragToDock(bool settingOn, std::optional<bool> dropMode, bool dragDropModeActive);
  // Runs the system drag from `source`; a bundle that is not there is logged and not dragged.
  // Returns whether a drag ran.
  static bool begin(kit::View& source, const AppInfo& app, const QList<AppInfo>& others,
                    const std::function<void(const QString&)>& log);
};
