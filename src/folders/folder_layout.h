#pragma once
// The sizes of the open folder box that depend on its rows, and the re-cutting of a reordered
// flat list of tile keys into pages of the sizes the pages had. FolderDetailView's page
// operations (folder_layout.cpp) build on them.

#include <QList>
#include <algorithm>
#include <QString>
#include <QStringList>

struct FolderBoxHeightSettings {
  bool compactMode = false;
  bool launchpadStyleFolderSizeActive = false;
  int normalModeRows = 5;
  double normalModeFolderBoxHeightDelta = 0;  // points; 0 in compact mode
};

// The box's maximum height, in points, for `rows` rows; the height setting's delta applies only
// to the configured row count.
double folderBoxHeight(int rows, const FolderBoxHeightSettings& s);

// One list per page: list i takes the next (size of page i) ids, or what is left of them.
template <typename Page>
QList<QStringList> regroupIdsLikePages(const QStringList& ids, const QList<Page>& pages) {
  QList<QStringList> out;
  qsizetype next = 0;
  for (const Page& page : pages) {
    const qsizetype take = std::min<qsizetype>(page.size(), ids.size() - next);
    out << ids.mid(next, take);
    next += take;
  }
  return out;
}
