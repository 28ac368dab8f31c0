#pragma once
// The launcher's one search: how a query and the applications' names are brought to a common
// form, what counts as a match, and in which order matches are listed. Pure functions over the
// candidates they are given, plus a cache of normalised names so that a keystroke over a large
// catalogue does not fold every name again. Main thread only.

#include "catalogue/app_info.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace AppSearch {

// Canonical decomposition without combining marks, lower case in the current locale, every run
// of white space one blank, trimmed at both ends.
QString normalized(const QString& text);

// A normalised name cut at every character that is neither a letter nor a digit; no empty piece.
QStringList nameTokens(const QString& normalizedName);

// Whether a normalised name matches a normalised query: as a plain substring, or (for a query of
// two words or more) word by word as prefixes of the name's tokens in order.
bool textMatches(const QString& normalizedName, const QString& normalizedQuery);

// Compares by Unicode code points (not UTF-16 units): negative, 0 or positive.
int compareCodePoints(QStringView a, QStringView b);

// The normalised names of one application: the shown name (custom name when set) and `name`.
struct Names {
  QString shown;
  QString name;
};

// Remembers normalised texts across keystrokes; forgets everything when it grows past its bound.
class NameCache {
 public:
  QString normalized(const QString& text);
  Names names(const AppInfo& app);
  int size() const { return static_cast<int>(cache_.size()); }

 private:
  static constexpr int kBound = 20000;
  QHash<QString, QString> cache_;
};

bool appMatches(const Names& names, const QString& normalizedQuery);
// Whether a is listed before b: shown name equal to the query, name equal, shown name begins with
// it, name begins with it, then code-point order of the shown names.
bool precedes(const Names& a, const Names& b, const QString& normalizedQuery);

// The matching candidates in result order, at most 3 × `columns` (three rows of the grid).
QList<AppInfo> results(const QList<AppInfo>& candidates, const QString& query, int columns, NameCache& cache);

}  // namespace AppSearch
