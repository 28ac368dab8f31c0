#pragma once
// The workspace's notifications on the default notification centre. The workspace posts the
// launch of an application for the launches it makes itself: Linux tells no one about the
// launches of other programs.

#include <QString>

namespace kit {

inline const QString kWorkspaceDidLaunchApplicationNotification =
    QStringLiteral("NSWorkspaceDidLaunchApplicationNotification");
// The launched application in the user info: a map with "bundleURL" (a file URL) and
// "processIdentifier".
inline const QString kWorkspaceApplicationKey = QStringLiteral("NSWorkspaceApplicationKey");

}  // namespace kit
