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
#include <unordered_map>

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

// A name's normal form with its tokens.
struct NormalName {
  QString text;
  QStringList tokens;
};

// The normal forms of one application's names: the shown name (custom name when set) and `name`.
struct Names {
  const NormalName* shown = nullptr;
  const NormalName* name = nullptr;
};

// Remembers normal forms and tokens across keystrokes. Entries stay where they are until the
// cache is emptied, which happens only between searches, once it has grown past its bound.
class NameCache {
 public:
  QString normalized(const QString& text) { return form(text).text; }
  const NormalName& form(const QString& text);
  Names names(const AppInfo& app);
  int size() const { return static_cast<int>(cache_.size()); }
  // Empties the cache when it has grown past its bound; no form handed out before may be used
  // afterwards.
  void trim();

 private:
  static constexpr size_t kBound = 20000;
  std::unordered_map<QString, NormalName> cache_;
};

// The same match with the query's words and the name's tokens already cut.
bool textMatches(const QString& normalizedName, const QStringList& nameTokens, const QString& normalizedQuery,
                 const QStringList& queryWords);

bool appMatches(const Names& names, const QString& normalizedQuery);
// Whether a is listed before b: shown name equal to the query, name equal, shown name begins with
// it, name begins with it, then code-point order of the shown names.
bool precedes(const Names& a, const Names& b, const QString& normalizedQuery);

// The matching candidates in result order, at most 3 × `columns` (three rows of the grid).
QList<AppInfo> results(const QList<AppInfo>& candidates, const QString& query, int columns, NameCache& cache);

}  // namespace AppSearch
