// The launcher-style header's completion of the typed text by the best match.

#include "search/launcher_search_header.h"

#include <gtest/gtest.h>

namespace {

// Builds app entries with fresh ids, from which a table of cases checks launcherSearchCompletion.
// A row gives the typed text, the searched text, the results and an optional selection, and
// expects a suffix to append plus a hint. A name that starts with the typed text yields its
// remainder and "Open"; a match inside the name yields no suffix and the name as hint.
AppInfo app(const QString& name, std::optional<QString> custom = std::nullopt) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.customName = std::move(custom);
  return a;
}

TEST(LauncherSearchCompletionTest, CompletesTheBestMatchOrNamesIt) {
  // The order matters: Mail is the fallback at index 0, Maps is what index 1 selects, and index 7
  // lies past the end and falls back to Mail.
  const QList<AppInfo> results = {app(QStringLiteral("Mail")), app(QStringLiteral("Maps")),
                                  app(QStringLiteral("Automator"))};
  const QString open = QStringLiteral("Open");
  const struct {
    const char* name;
    QString live;
    // Differs from live in one row: live is "mai" while search is still "ma". The selected Maps is
    // then passed over and Mail completes with "l".
    QString search;
    QList<AppInfo> results;
    std::optional<int> selected;
    bool belongs;
    LauncherSearchCompletion expected;
  } cases[] = {
      {"a start of the first", QStringLiteral("ma"), QStringLiteral("ma"), results, std::nullopt, false,
       {QStringLiteral("il"), open}},
      {"case and marks ignored", QString::fromUtf8("M\xC3\x81"), QString::fromUtf8("M\xC3\x81"), results, std::nullopt,
       false, {QStringLiteral("il"), open}},
      {"the keyboard's selection", QStringLiteral("ma"), QStringLiteral("ma"), results, 1, true,
       {QStringLiteral("ps"), open}},
      {"a stale selection", QStringLiteral("ma"), QStringLiteral("ma"), results, 7, true, {QStringLiteral("il"), open}},
      {"a selection of another text", QStringLiteral("mai"), QStringLiteral("ma"), results, 1, true,
       {QStringLiteral("l"), open}},
      {"found inside the name", QStringLiteral("tom"), QStringLiteral("tom"), {app(QStringLiteral("Automator"))},
       std::nullopt, false, {QString(), QStringLiteral("Automator")}},
      {"the custom name", QStringLiteral("no"), QStringLiteral("no"), {app(QStringLiteral("Notes"), QStringLiteral("Notebook"))},
       std::nullopt, false, {QStringLiteral("tebook"), open}},
      {"nothing found", QStringLiteral("zz"), QStringLiteral("zz"), {}, std::nullopt, false,
       {QString(), QStringLiteral("Search in App Store")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcherSearchCompletion(c.live, c.search, c.results, c.selected, c.belongs), c.expected) << c.name;
  }
}

}  // namespace
