/*
 * Keeps the dragged records in function-local statics, created on first use.
 */
#include "dock/launcher_list_drag.h"

std::optional<AppInfo>& launcherListDragApp() {
  static std::optional<AppInfo> app;
  return app;
}

QList<AppInfo>& launcherListDragOthers() {
  static QList<AppInfo> others;
  return others;
}
