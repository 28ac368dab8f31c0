// The search's normalisation, matching and ordering, and its handling of odd queries and names.

#include "search/app_search.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The path is built from the name, not the custom name, and each call gives a new id, so two apps
// with the same name still differ.
AppInfo app(const QString& name, std::optional<QString> custom = std::nullopt) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.customName = std::move(custom);
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  return a;
}

QList<AppInfo> apps(const QStringList& names) {
  QList<AppInfo> out;
  for (const QString& n : names) out << app(n);
  return out;
}

// Lists the names as shown to the user: an app with a custom name appears under that one.
QStringList shown(const QList<AppInfo>& list) {
  QStringList out;
  for (const AppInfo& a : list) out << a.displayName();
  return out;
}

// Starts from an empty cache each time, so no test depends on forms kept by another. With the
// default 7 columns at most 21 results come back.
QStringList search(const QList<AppInfo>& candidates, const QString& query, int columns = 7) {
  AppSearch::NameCache cache;
  return shown(AppSearch::results(candidates, query, columns, cache));
}

TEST(AppSearchTest, NormalisesCaseMarksAndBlanks) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {QStringLiteral("  MAIL  "), QStringLiteral("mail")},
      {QString::fromUtf8("\xC3\x89t\xC3\xA9"), QStringLiteral("ete")},                // Été, precomposed
      {QString::fromUtf8("E\xCC\x81te\xCC\x81"), QStringLiteral("ete")},            // decomposed
      {QStringLiteral("Visual\t \n Studio   Code"), QStringLiteral("visual studio code")},
      {QStringLiteral(" \t\n "), QString()},
      {QString::fromUtf8("\xCC\x81\xCC\x82"), QString()},                           // marks only
      {QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80"), QString::fromUtf8("cafe \xF0\x9F\x98\x80")},
  };
  // The text is printed as it went in, since the normalised form may be empty.
  for (const auto& c : cases) EXPECT_EQ(AppSearch::normalized(c.in), c.out) << c.in.toStdString();
}

TEST(AppSearchTest, TokensAreRunsOfLettersAndDigits) {
  const struct {
    QString name;
    QStringList tokens;
  } cases[] = {
      {QStringLiteral("microsoft word"), {QStringLiteral("microsoft"), QStringLiteral("word")}},
      {QStringLiteral("a-b.c_d 2"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("2")}},
      {QStringLiteral("--"), {}},
      {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC x"), {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), QStringLiteral("x")}},
      // An emoji (a surrogate pair) separates; a letter beyond the basic plane is kept whole.
      {QString::fromUtf8("a\xF0\x9F\x98\x80" "b \xF0\xA0\x80\x80"), {QStringLiteral("a"), QStringLiteral("b"), QString::fromUtf8("\xF0\xA0\x80\x80")}},
  };
  // nameTokens is given names that are already in normal form; it only splits them and does not
  // fold case or marks.
  for (const auto& c : cases) EXPECT_EQ(AppSearch::nameTokens(c.name), c.tokens) << c.name.toStdString();
}

TEST(AppSearchTest, MatchesBySubstringOrOrderedWordPrefixes) {
  // "go ch" is no substring of "google chrome", but "go" begins the first word and "ch" the
  // second, so it matches; with the words swapped it does not. Words may be skipped, as "vis code"
  // does with "studio". Signs such as "(.*" are plain text and never a pattern.
  const struct {
    const char* name;
    const char* query;
    bool matches;
  } cases[] = {
      {"safari", "ari", true},
      {"google chrome", "ome", true},
      {"google chrome", "go ch", true},
      {"chrome google", "go ch", false},
      {"microsoft word", "micro w", true},
      {"microsoft word", "word micro", false},
      {"visual studio code", "vis code", true},
      {"visual studio code", "vis", true},
      {"visual studio code", "xyz", false},
      {"--", "a b", false},
      {"(.*) app", "(.*", true},
      {"mail", "[a-", false},
      {"mail", "(.*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppSearch::textMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.query)), c.matches)
        << c.name << " / " << c.query;
  }
}

TEST(AppSearchTest, ListsExactThenPrefixThenCodePointOrder) {
  const QList<AppInfo> candidates = apps({QStringLiteral("Automator"), QStringLiteral("Maps"), QStringLiteral("Calendar"),
                                          QStringLiteral("Mail"), QStringLiteral("Photos")});
  // Mail and Maps begin with the query and come first, in order between themselves. Automator only
  // contains "ma", so it follows although A sorts before M. Calendar and Photos do not match.
  EXPECT_EQ(search(candidates, QStringLiteral("ma")),
            (QStringList{QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Automator")}));
  // An exact shown name comes first even before names that begin with the query.
  EXPECT_EQ(search(apps({QStringLiteral("Notes Extra"), QStringLiteral("Notes"), QStringLiteral("Denotes")}),
                   QStringLiteral("notes")),
            (QStringList{QStringLiteral("Notes"), QStringLiteral("Notes Extra"), QStringLiteral("Denotes")}));
  // Upper case and blanks around the query, an accent in it.
  EXPECT_EQ(search(apps({QStringLiteral("xcode"), QStringLiteral("Cafe")}), QStringLiteral("  XCODE ")),
            QStringList{QStringLiteral("xcode")});
  EXPECT_EQ(search(apps({QStringLiteral("Cafe")}), QString::fromUtf8("caf\xC3\xA9")), QStringList{QStringLiteral("Cafe")});
  // Code points, not UTF-16 units: U+FF21 (a full-width A) sorts before a letter beyond U+FFFF.
  const QString wide = QString::fromUtf8("x\xEF\xBC\xA1");
  // In UTF-16 this letter is stored as a surrogate pair starting at 0xD835, which is below 0xFF21.
  // Comparing units would therefore put it first, while by code point it comes last. The
  // candidates are passed in the wrong order, so the sort has to act.
  const QString astral = QString::fromUtf8("x\xF0\x9D\x90\x80");
  EXPECT_EQ(search(apps({astral, wide}), QStringLiteral("x")), (QStringList{wide, astral}));
  EXPECT_LT(AppSearch::compareCodePoints(wide, astral), 0);
  EXPECT_GT(AppSearch::compareCodePoints(astral, wide), 0);
}

TEST(AppSearchTest, FindsAnAppByItsCustomNameAndByItsName) {
  const QList<AppInfo> candidates = {app(QStringLiteral("Notes"), QStringLiteral("Notes 2")), app(QStringLiteral("Mail"))};
  EXPECT_EQ(search(candidates, QStringLiteral("notes 2")), QStringList{QStringLiteral("Notes 2")});
  // Name and custom name both match here, yet the app is listed once.
  EXPECT_EQ(search(candidates, QStringLiteral("notes")), QStringList{QStringLiteral("Notes 2")});
  // The name equal to the query is the second rule: it beats a shown name that only begins with it.
  const QList<AppInfo> two = {app(QStringLiteral("Maple")), app(QStringLiteral("Map"), QStringLiteral("Atlas"))};
  // Atlas is listed for its own name, Map, which equals the query. Maple is shown under a name
  // that only begins with it, so it comes second.
  EXPECT_EQ(search(two, QStringLiteral("map")), (QStringList{QStringLiteral("Atlas"), QStringLiteral("Maple")}));
}

TEST(AppSearchTest, KeepsThreeRowsAndAnswersOddQueriesWithoutResults) {
  QStringList many;
  // Two digits with a leading zero make 30 different names, App 00 to App 29, all of which match
  // the query.
  for (int i = 0; i < 30; ++i) many << QStringLiteral("App %1").arg(i, 2, 10, QChar(u'0'));
  // Three rows of 7 columns give 21 of the 30, and three rows of 5 give 15. With no columns there
  // is no room for any result, and the search must cope with that.
  EXPECT_EQ(search(apps(many), QStringLiteral("app")).size(), 21);
  EXPECT_EQ(search(apps(many), QStringLiteral("app"), 5).size(), 15);
  EXPECT_TRUE(search(apps(many), QStringLiteral("app"), 0).isEmpty());
  const QList<AppInfo> candidates = apps({QStringLiteral("Mail"), QString(1000, u'm'), QString::fromUtf8("\xF0\x9F\x98\x80 Emoji")});
  // Blanks alone and a lone accent are both empty once normalised, and an empty query finds
  // nothing instead of everything. The emoji gives no word to match by prefix, so it is found as a
  // substring.
  const struct {
    QString query;
    QStringList found;
  } cases[] = {
      {QStringLiteral("   "), {}},
      {QStringLiteral("(.*"), {}},
      {QStringLiteral("[a-"), {}},
      {QString::fromUtf8("\xCC\x81"), {}},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), {QString::fromUtf8("\xF0\x9F\x98\x80 Emoji")}},
      {QString(1000, u'm'), {QString(1000, u'm')}},
  };
  // Only the first ten characters go into the message, to keep the 1000-letter query out of it.
  for (const auto& c : cases) EXPECT_EQ(search(candidates, c.query), c.found) << c.query.left(10).toStdString();
}

TEST(AppSearchTest, TheNameCacheForgetsEverythingPastItsBound) {
  AppSearch::NameCache cache;
  // The numbers are all different, so each adds one entry.
  for (int i = 0; i < 20000; ++i) cache.normalized(QString::number(i));
  EXPECT_EQ(cache.size(), 20000);
  // Forms handed out stay valid within a search: the cache is emptied only before the next one.
  EXPECT_EQ(cache.normalized(QStringLiteral("  New ")), QStringLiteral("new"));
  // One more form is added without anything being dropped, so the cache can grow past its bound
  // while a search is under way.
  EXPECT_EQ(cache.size(), 20001);
  EXPECT_EQ(shown(AppSearch::results(apps({QStringLiteral("New")}), QStringLiteral("new"), 7, cache)),
            QStringList{QStringLiteral("New")});
  // The 20001 old forms were dropped before this search began, and the one left belongs to its
  // single candidate. The query "new" adds no entry of its own, or there would be two.
  EXPECT_EQ(cache.size(), 1);
}

}  // namespace
