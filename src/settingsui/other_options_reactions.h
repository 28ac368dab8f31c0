#pragma once
// What the Options tab does beside storing values: the trackpad guide page, the pause of the
// guide picture's hover while the gesture rows come and go, and the scroll that brings the
// keyboard-selection row into view when it is switched on. Main thread only.

#include <QString>
#include <functional>

inline constexpr double trackpadGuideHoverPauseDuration = 0.35;
inline const QString keyboardSelectionRowIdentity = QStringLiteral("keyboardSelection");
inline const QString trackpadGuidePagePath = QStringLiteral("/trackpad.html");

// Opens the trackpad guide page under the maker's site in the browser; nothing for a malformed
// site address.
void openTrackpadGuidePage();

// The change handler of "Select apps with keyboard": a change to on scrolls the row into view.
// `scrollTo` is the tab's scroll to a row identity.
void revealKeyboardSelectionRow(const std::function<void(const QString& identity)>& scrollTo, bool oldValue,
                                bool newValue);
