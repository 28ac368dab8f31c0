/*
 * Finds the apps whose name fits a typed query and puts the best matches first. Query and names
 * pass through the same normalisation, so the comparisons after it can be exact. results() drives
 * a search: it normalises the query, gets each candidate's prepared names from the cache, filters
 * them with appMatches(), sorts with precedes() and cuts the list to three rows. The prepared
 * names are pointers into the cache, so the cache must not be emptied while a search is using
 * them.
 */
#include "search/app_search.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace AppSearch {

namespace {

bool isCombiningMark(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
  }
}

// Calls `f` with each code point of `s` and the index of its first unit; a lone surrogate is its
// own code point.
template <typename F>
void forEachCodePoint(QStringView s, F&& f) {
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
      f(QChar::surrogateToUcs4(c, s[i + 1]), i, 2);
      i += 2;
    } else {
      f(char32_t(c.unicode()), i, 1);
      i += 1;
    }
  }
}

// A UTF-16 unit's rank in code-point order: surrogates (which stand for code points above
// U+FFFF) rank above the units from U+E000 up.
int codePointRank(char16_t u) {
  // Moves surrogates to F800-FFFF and the units from E000 up down to D800-F7FF, so no two units
  // share a rank. U+1F600 begins with D83D and ranks F83D, after U+FF21 with F721; by raw unit it
  // would come first.
  if (u >= 0xD800 && u < 0xE000) return u + 0x2000;
  if (u >= 0xE000) return u - 0x800;
  return u;
}

}  // namespace

// Marks go first, then case, then blanks: "  Café   Noir " becomes "cafe noir".
QString normalized(const QString& text) {
  // Decompose, then drop the marks: an accented letter becomes its base letter.
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString bare;
  bare.reserve(decomposed.size());
  forEachCodePoint(decomposed, [&](char32_t c, qsizetype i, int units) {
    if (!isCombiningMark(c)) bare.append(decomposed.constData() + i, units);
  });
  const QString lower = QLocale().toLower(bare);
  QString out;
  out.reserve(lower.size());
  bool pendingBlank = false;
  forEachCodePoint(lower, [&](char32_t c, qsizetype i, int units) {
    if (QChar::isSpace(c)) {
      pendingBlank = true;
      return;
    }
    // A run of blanks is written as one space, and not until another character follows; leading
    // and trailing blanks therefore vanish.
    if (pendingBlank && !out.isEmpty()) out.append(u' ');
    pendingBlank = false;
    out.append(lower.constData() + i, units);
  });
  return out;
}

// Splits at whatever is neither letter nor digit, so "app-store 2" gives "app", "store" and "2". A
// `start` of -1 means that no token is open.
QStringList nameTokens(const QString& normalizedName) {
  QStringList tokens;
  qsizetype start = -1;
  forEachCodePoint(normalizedName, [&](char32_t c, qsizetype i, int) {
    if (QChar::isLetterOrNumber(c)) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      tokens.append(normalizedName.mid(start, i - start));
      start = -1;
    }
  });
  if (start >= 0) tokens.append(normalizedName.mid(start));
  return tokens;
}

bool textMatches(const QString& n, const QStringList& tokens, const QString& q, const QStringList& words) {
  if (n.contains(q)) return true;
  // A single word needs no token search: the start of a token is part of the name, so contains()
  // would have found it.
  if (words.size() < 2 || tokens.isEmpty()) return false;
  // Words must begin tokens in the same order, and a token serves one word at most. "vi co" fits
  // "visual studio code" by skipping "studio"; "co vi" does not, as the cursor is already past
  // "visual".
  qsizetype cursor = 0;
  for (const QString& word : words) {
    while (cursor < tokens.size() && !tokens[cursor].startsWith(word)) ++cursor;
    if (cursor >= tokens.size()) return false;
    ++cursor;
  }
  return true;
}

bool textMatches(const QString& n, const QString& q) {
  if (n.contains(q)) return true;
  return textMatches(n, nameTokens(n), q, q.split(u' ', Qt::SkipEmptyParts));
}

int compareCodePoints(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    if (x != y) return codePointRank(x) - codePointRank(y);
  }
  // When one text begins with the other, the shorter comes first.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Keyed by the text as given, so the normalising and splitting are done once for each spelling
// while the entry lasts.
const NormalName& NameCache::form(const QString& text) {
  if (const auto it = cache_.find(text); it != cache_.end()) return it->second;
  NormalName value;
  value.text = AppSearch::normalized(text);
  value.tokens = nameTokens(value.text);
  return cache_.emplace(text, std::move(value)).first->second;
}

void NameCache::trim() {
  if (cache_.size() >= kBound) cache_.clear();
}

Names NameCache::names(const AppInfo& app) {
  const NormalName* name = &form(app.name);
  // A missing or empty custom name makes both pointers equal, which appMatches() uses to avoid
  // testing the same name twice.
  const NormalName* shown = app.customName && !app.customName->isEmpty() ? &form(*app.customName) : name;
  return Names{shown, name};
}

bool appMatches(const Names& names, const QString& q) {
  const QStringList words = q.split(u' ', Qt::SkipEmptyParts);
  if (textMatches(names.shown->text, names.shown->tokens, q, words)) return true;
  return names.name != names.shown && textMatches(names.name->text, names.name->tokens, q, words);
}

namespace {

bool appMatches(const Names& names, const QString& q, const QStringList& words) {
  if (textMatches(names.shown->text, names.shown->tokens, q, words)) return true;
  return names.name != names.shown && textMatches(names.name->text, names.name->tokens, q, words);
}

}  // namespace

bool precedes(const Names& a, const Names& b, const QString& q) {
  // Gives -1 when just the first app meets the test, 1 when just the second does, and 0 to pass on
  // to the next test.
  const auto rule = [](bool x, bool y) -> int { return x == y ? 0 : (x ? -1 : 1); };
  const QString& dA = a.shown->text;
  const QString& dB = b.shown->text;
  const QString& nA = a.name->text;
  const QString& nB = b.name->text;
  // For "mail", an app shown as "mail" comes first, then one shown as "post" but named "mail",
  // then "mailbox", then "airmail".
  if (int r = rule(dA == q, dB == q)) return r < 0;
  if (int r = rule(nA == q, nB == q)) return r < 0;
  if (int r = rule(dA.startsWith(q), dB.startsWith(q))) return r < 0;
  if (int r = rule(nA.startsWith(q), nB.startsWith(q))) return r < 0;
  return compareCodePoints(dA, dB) < 0;
}

QList<AppInfo> results(const QList<AppInfo>& candidates, const QString& query, int columns, NameCache& cache) {
  const QString q = normalized(query);
  if (q.isEmpty() || columns <= 0) return {};
  // Has to run before the loop: clearing the cache later would leave the pointers in `matches`
  // dangling. During one search the cache may therefore grow past its bound.
  cache.trim();
  struct Match {
    qsizetype index;
    Names names;
  };
  const QStringList words = q.split(u' ', Qt::SkipEmptyParts);
  std::vector<Match> matches;
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    Names names = cache.names(candidates[i]);
    if (appMatches(names, q, words)) matches.push_back(Match{i, std::move(names)});
  }
  // Stable, so apps that tie in every test keep their order from `candidates`.
  std::stable_sort(matches.begin(), matches.end(),
                   [&q](const Match& a, const Match& b) { return precedes(a.names, b.names, q); });
  // Widened before multiplying, so a huge column count cannot overflow int. With 5 columns, 20
  // matches are cut to 15 and 12 are all kept.
  const qsizetype keep = std::min<qsizetype>(static_cast<qsizetype>(matches.size()), 3 * qsizetype(columns));
  QList<AppInfo> out;
  out.reserve(keep);
  for (qsizetype i = 0; i < keep; ++i) out.append(candidates[matches[i].index]);
  return out;
}

}  // namespace AppSearch
