#pragma once
// The desktop's Spaces: the window manager's workspaces (virtual desktops). The qt backend posts
// this notification on the backend's centre when the current one changes (_NET_CURRENT_DESKTOP
// of the root window, read with its active-window poll).

#include <QString>

namespace kit {

inline const QString activeSpaceDidChangeNotification = QStringLiteral("WorkspaceActiveSpaceDidChange");

}  // namespace kit
