/*
 * Gives the notification names and user-info keys one definition each, so that posting and
 * observing code can share a constant; a retyped string with a typo would still compile and simply
 * match nothing. A notification is picked by a constant of the first namespace, and the values it
 * carries are looked up by constants of the second. Being inline variables, they are one object
 * for the whole program, however many sources include the header.
 */
#pragma once
// The names of the notifications the main grid and its neighbours exchange on the default
// centre (always without a sender), and the keys of their user info.

#include <QString>

namespace GridNotification {
// From here to `folderOrderChanged` the text repeats the constant's name, with
// `triggerLaunchAnimation` as the exception.
inline const QString showFolder = QStringLiteral("showFolder");
inline const QString prepareFolder = QStringLiteral("prepareFolder");
inline const QString classicFolderOpenReleased = QStringLiteral("classicFolderOpenReleased");
inline const QString cancelPreparedFolder = QStringLiteral("cancelPreparedFolder");
inline const QString closeFolder = QStringLiteral("closeFolder");
inline const QString folderBackgroundTap = QStringLiteral("folderBackgroundTap");
inline const QString folderCloseAnimationStarted = QStringLiteral("folderCloseAnimationStarted");
inline const QString folderOpenAnimationFinished = QStringLiteral("folderOpenAnimationFinished");
inline const QString openSettingsWithFolderEdit = QStringLiteral("openSettingsWithFolderEdit");
inline const QString openSettingsWithNewFolder = QStringLiteral("openSettingsWithNewFolder");
inline const QString triggerAppButtonAnimation = QStringLiteral("triggerAppButtonAnimation");
// The text starts with a capital although the constant does not. QString compares
// case-sensitively, so code that spells the name out as "triggerLaunchAnimation" would not match.
inline const QString triggerLaunchAnimation = QStringLiteral("TriggerLaunchAnimation");
inline const QString folderOrderChanged = QStringLiteral("folderOrderChanged");
// The texts from here to `refocusSearchField` are capitalised too; renaming a constant to match
// its text, or the reverse, must leave the text itself alone.
inline const QString resetAppButtonState = QStringLiteral("ResetAppButtonState");
inline const QString clearSearchText = QStringLiteral("ClearSearchText");
inline const QString cancelDragDropDrag = QStringLiteral("CancelDragDropDrag");
inline const QString compactFolderPagingWillBegin = QStringLiteral("CompactFolderPagingWillBegin");
inline const QString mainGridDragEdgeSwitch = QStringLiteral("MainGridDragEdgeSwitch");
inline const QString folderDragEdgeSwitch = QStringLiteral("FolderDragEdgeSwitch");
inline const QString folderDragLanded = QStringLiteral("FolderDragLanded");
inline const QString folderPageSwitch = QStringLiteral("FolderPageSwitch");
inline const QString focusSearchField = QStringLiteral("FocusSearchField");
inline const QString refocusSearchField = QStringLiteral("RefocusSearchField");
// The notification-badge counts of the tiles changed.
inline const QString notificationBadgesChanged = QStringLiteral("AppNotificationBadgesChanged");
// Observed by the grid besides its own vocabulary.
inline const QString iconPressReleased = QStringLiteral("iconPressReleased");
inline const QString springOpenFolder = QStringLiteral("springOpenFolder");
inline const QString springCloseFolder = QStringLiteral("springCloseFolder");
// Here the text differs from the constant by a prefix as well.
inline const QString windowShown = QStringLiteral("TilefoldWindowShown");
}  // namespace GridNotification

namespace GridUserInfoKey {
// In this namespace key and constant are spelled alike. Lookups are by exact text, so `folder` and
// `folderId`, or `page` and `targetPage`, are separate entries and one never answers for the
// other.
inline const QString folderId = QStringLiteral("folderId");
inline const QString folder = QStringLiteral("folder");
inline const QString keyboardNavigationActive = QStringLiteral("keyboardNavigationActive");
inline const QString hover = QStringLiteral("hover");
inline const QString reason = QStringLiteral("reason");
inline const QString returnToFirstPage = QStringLiteral("returnToFirstPage");
inline const QString app = QStringLiteral("app");
inline const QString globalIndex = QStringLiteral("globalIndex");
inline const QString isSearchResult = QStringLiteral("isSearchResult");
inline const QString targetPage = QStringLiteral("targetPage");
inline const QString page = QStringLiteral("page");
}  // namespace GridUserInfoKey
