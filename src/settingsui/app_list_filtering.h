#pragma once
// Orders and searches of the settings' application lists, by the shown name of an application
// (its custom name when present and not empty, else its name).

#include "catalogue/app_info.h"

#include <QList>
#include <QString>

// Sorts by the lower-cased shown name, ascending; stable.
void sortAppsByShownName(QList<AppInfo>& apps);
// The search query of a field's text: trimmed of white space and line breaks at both ends.
QString searchQuery(const QString& text);
// Whether the shown name contains `query` (already trimmed), ignoring case; an empty query
// matches everything.
bool shownNameMatches(const AppInfo& app, const QString& query);
