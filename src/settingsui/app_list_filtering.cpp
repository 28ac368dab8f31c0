/*
 * Lists are sorted through separately built lower-cased keys, so names are not recomputed in
 * comparisons, and searched with a query trimmed beforehand.
 */
#include "settingsui/app_list_filtering.h"

#include <algorithm>

void sortAppsByShownName(QList<AppInfo>& apps) {
  QList<std::pair<QString, qsizetype>> keys;
  keys.reserve(apps.size());
  for (qsizetype i = 0; i < apps.size(); ++i) keys.append({apps[i].displayName().toLower(), i});
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<AppInfo> sorted;
  sorted.reserve(apps.size());
  // Each index occurs once in the keys, so no application is moved from twice.
  for (const auto& key : keys) sorted.append(std::move(apps[key.second]));
  apps = std::move(sorted);
}

QString searchQuery(const QString& text) { return text.trimmed(); }

bool shownNameMatches(const AppInfo& app, const QString& query) {
  if (query.isEmpty()) return true;
  return app.displayName().contains(query, Qt::CaseInsensitive);
}
