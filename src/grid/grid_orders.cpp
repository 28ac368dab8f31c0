/*
 * Converts between a tile's page position and its flat index, and builds the sorted or filtered
 * lists of apps and folders. The two sorts work in place on the caller's list; `filteredFolders`
 * and `contentAppsFrom` first copy what they keep and sort the copy, so their input stays
 * unchanged.
 */
#include "grid/grid_orders.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace GridOrders {

// With pages of 3 and 2 tiles, page 1 and index 1 give 3 + 1 = 4. `indexInPage` is added
// unchecked.
int flatAppIndex(int pageIndex, int indexInPage, const QList<QList<AppInfo>>& pages) {
  int before = 0;
  const int counted = std::clamp(pageIndex, 0, static_cast<int>(pages.size()));
  for (int p = 0; p < counted; ++p) before += static_cast<int>(pages[p].size());
  return before + indexInPage;
}

// An empty page is passed over because its range holds no index: with pages of 3, 0 and 2 tiles,
// flat index 3 gives (2, 0).
std::optional<std::pair<int, int>> pagePosition(int flatIndex, const QList<QList<AppInfo>>& pages) {
  if (flatIndex < 0) return std::nullopt;
  int start = 0;
  for (int p = 0; p < pages.size(); ++p) {
    const int count = static_cast<int>(pages[p].size());
    if (flatIndex < start + count) return std::make_pair(p, flatIndex - start);
    start += count;
  }
  return std::nullopt;
}

void sortAppsByDisplayName(QList<AppInfo>& apps) {
  // The user's locale; the C locale has no collation rules (it would compare code points), so
  // English stands in for it.
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  std::stable_sort(apps.begin(), apps.end(), [&collator](const AppInfo& a, const AppInfo& b) {
    return collator.compare(a.displayName(), b.displayName()) < 0;
  });
}

void sortFoldersBySearchRelevance(QList<Folder>& folders, const QString& query) {
  // Canonically equivalent names compare equal; the rest by Unicode scalars.
  auto scalars = [](const QString& s) { return s.normalized(QString::NormalizationForm_C).toUcs4(); };
  // The ranks are compared pairwise, and a later one counts only when the earlier ones tie. For
  // "mail", the order is "mail", "mailbox", "email".
  std::stable_sort(folders.begin(), folders.end(), [&](const Folder& a, const Folder& b) {
    const QString an = a.name.toLower();
    const QString bn = b.name.toLower();
    const bool aExact = an == query, bExact = bn == query;
    if (aExact != bExact) return aExact;
    const bool aPrefix = an.startsWith(query), bPrefix = bn.startsWith(query);
    if (aPrefix != bPrefix) return aPrefix;
    return scalars(an) < scalars(bn);
  });
}

QList<Folder> filteredFolders(const QList<Folder>& folders, const QString& searchText) {
  if (searchText.isEmpty()) return folders;
  const QString q = searchText.toLower();
  QList<Folder> out;
  for (const Folder& f : folders) {
    if (f.name.toLower().contains(q)) out << f;
  }
  sortFoldersBySearchRelevance(out, q);
  return out;
}

std::optional<QString> tileKey(const AppInfo& app, const QStringList& keys) {
  // Two passes, so that the plain path wins even when an occurrence key stands before it in the
  // list.
  for (const QString& key : keys) {
    if (key == app.path) return key;
  }
  // The '#' ends the path, so "/a/Map" does not match a key such as "/a/Maps#2".
  const QString occurrence = app.path + QLatin1Char('#');
  for (const QString& key : keys) {
    if (key.startsWith(occurrence)) return key;
  }
  return std::nullopt;
}

QList<AppInfo> contentAppsFrom(const QList<AppInfo>& tiles, LauncherContentLayout layout) {
  QList<AppInfo> out;
  out.reserve(tiles.size());
  for (const AppInfo& t : tiles) {
    if (!t.isEmptyIcon) out << t;
  }
  if (layout == LauncherContentLayout::listAZ) sortAppsByDisplayName(out);
  return out;
}

}  // namespace GridOrders
