#pragma once
// The drag out of the launcher-style list, while it is on its way: the record that leads it and
// the records that travel with it. The Dock-drag controller fills both for every session it
// begins and empties them a main-queue turn after the session ends; the drops inside the window
// that understand a list drag (the folders bar's chips, the launcher header) take and empty them
// first. Main thread only.

#include "catalogue/app_info.h"

#include <QList>
#include <optional>

std::optional<AppInfo>& launcherListDragApp();
QList<AppInfo>& launcherListDragOthers();
