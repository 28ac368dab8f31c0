/*
 * Checks the steps around an AI request that need no server: choosing the prompt's language,
 * building the prompt, cutting the JSON out of an answer and normalising the folders it names.
 * Apart from the language test, the calls are static and take plain values, so the tests share no
 * state. Normalisation is compared as whole sorted lists, which makes a change in merging, fixed
 * placement or order show up here.
 */
#include "ai/ai_api_key_storage.h"
#include "ai/ai_http_client.h"
#include "ai/ai_sorting_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/secret_store.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

using M = AISortingManager;

AppInfo app(const QString& name, std::optional<QString> customName = std::nullopt) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.customName = std::move(customName);
  a.path = "/Applications/" + name + ".app";
  return a;
}

TEST(AIPrompt, LanguageFromTheProgramsLocalisationThenTheUsersLanguages) {
  kit::TestBackend backend;
  LogManager log(backend.notificationCenter(), backend.mainBundle(), 1, [](const QString&) {});
  kit::InMemorySecretStore store;
  AIAPIKeyStorage key("s", "a", "L", store, log);
  AIHttpClient http;
  struct Case {
    QStringList bundle;
    QStringList user;
    M::PromptLanguage expected;
  };
  // The program's localisation decides whenever there is one, even an unsupported one: "pt-BR"
  // with a German user gives English, not German. The user's languages count only when the first
  // list is empty, and a region is ignored, so "de-DE" is German.
  const Case cases[] = {
      {{"de-DE"}, {"fr"}, M::PromptLanguage::german},   {{"fr"}, {}, M::PromptLanguage::french},
      {{}, {"uk-UA"}, M::PromptLanguage::ukrainian},     {{}, {"hu"}, M::PromptLanguage::hungarian},
      {{"pt-BR"}, {"de"}, M::PromptLanguage::english},   {{}, {}, M::PromptLanguage::english},
  };
  for (const Case& c : cases) {
    // The two lambdas refer to the loop's own case, so a manager is built for each pass and ends
    // with it.
    M manager(key, key, http, log, {[&] { return c.bundle; }, [&] { return c.user; }});
    EXPECT_EQ(manager.promptLanguage(), c.expected) << c.bundle.join(",").toStdString() << "/" << c.user.join(",").toStdString();
  }
}

TEST(AIPrompt, LinesInOrderWithTheOptionalMinifiedLine) {
  // An empty custom name falls back to the real name, quotes inside a name stay unescaped, and a
  // repeated app is listed twice.
  const QList<AppInfo> apps = {app("Safari"), app("Notes", QString("")), app("Xcode", QString("My \"Code\"")), app("Safari")};
  const QString plain = M::buildPrompt(apps, M::PromptLanguage::german, false);
  const QStringList lines = plain.split('\n');
  // 21 fixed lines, 0 to 20, and then one line for each of the 4 apps.
  ASSERT_EQ(lines.size(), 25);
  EXPECT_EQ(lines[0], "You are helping organize a macOS app launcher.");
  EXPECT_EQ(lines[2], "Folder names must be in German.");
  EXPECT_EQ(lines[10], QString::fromUtf8("- \"Calculator\" app \u2192 Utilities folder"));
  EXPECT_TRUE(lines[13].startsWith("For third-party apps (for example \""));
  EXPECT_TRUE(lines[19].startsWith("- Every app name from the list"));
  EXPECT_EQ(lines[20], "Apps (names only):");
  EXPECT_EQ(lines.mid(21), QStringList({"- Safari", "- Notes", "- My \"Code\"", "- Safari"}));
  EXPECT_FALSE(plain.endsWith('\n'));

  const QStringList minified = M::buildPrompt(apps, M::PromptLanguage::english, true).split('\n');
  // The minified line takes index 20 and pushes the apps heading to 21, so 22 fixed lines and 4
  // apps make 26.
  ASSERT_EQ(minified.size(), 26);
  EXPECT_EQ(minified[20], "Output minified JSON on a single line, without indentation or line breaks.");
  EXPECT_EQ(minified[21], "Apps (names only):");
}

TEST(AIAnswer, ExtractingAndParsing) {
  struct Case {
    const char* name;
    QString answer;
    std::optional<QString> json;
    bool parses;
  };
  const QString object = R"({"folders":[{"name":"Games","appNames":["Tetris"]}],"unassignedAppNames":[]})";
  // The expected text runs from the first opening brace to the last closing one. Two objects
  // therefore come out as one piece, with the space between them, and that piece is not valid
  // JSON. The last case is valid JSON but lacks unassignedAppNames, so extraction succeeds and
  // parsing still fails.
  const Case cases[] = {
      {"fenced with prose", "Here you go:\n```json\n" + object + "\n```\nEnjoy!", object, true},
      {"closing brace first", "} nothing {", std::nullopt, false},
      {"no braces", "I cannot help with that.", std::nullopt, false},
      {"two objects", object + " " + object, object + " " + object, false},
      {"missing unassigned", R"({"folders":[]})", QString(R"({"folders":[]})"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(M::extractJSONText(c.answer), c.json);
    // parseResult reports failure by throwing, so the flag stays true unless the catch below runs.
    bool parsed = true;
    try {
      M::parseResult(c.answer);
    } catch (const AISortingError& error) {
      parsed = false;
      EXPECT_EQ(error, AISortingError::failedToParse());
    }
    EXPECT_EQ(parsed, c.parses);
  }
}

QStringList folderNames(const AISortingResult& result) {
  QStringList names;
  for (const auto& f : result.folders) names << f.name;
  return names;
}

QStringList appsIn(const AISortingResult& result, const QString& folder) {
  for (const auto& f : result.folders) {
    if (f.name == folder) return f.appNames;
  }
  // A marker instead of an empty list, so a missing folder cannot pass for a folder without apps.
  return {"<no folder>"};
}

TEST(AINormalisation, MergesFixesPlacesAndSorts) {
  // " Games" is trimmed and merged with "Games", where the second Tetris is dropped. Chess, listed
  // under both Games and Board, stays in Games alone. With "games", Productivity and the added
  // Utilities that makes four folders.
  const AISortingResult result = M::normalizeResult(
      {{" Games", {"Tetris", "Chess"}}, {"Games", {"Doom", "Tetris"}}, {"games", {"Solitaire"}},
       {"Board", {"Chess"}}, {"Productivity", {"Calculator", "Pages"}}},
      {"App Store", "Clock.app", "Unknown Tool", "Preview", "Unknown Tool"});
  QStringList names = folderNames(result);
  EXPECT_EQ(names.size(), 4);  // "Board" held only Chess and is gone
  EXPECT_TRUE(names.contains("games"));  // another case is another folder
  EXPECT_EQ(appsIn(result, "Games"), QStringList({"Chess", "Doom", "Tetris"}));
  EXPECT_EQ(appsIn(result, "Productivity"), QStringList({"Calculator", "Pages"}));  // the AI's placement stays
  // Names the answer left unassigned are moved here, "Clock.app" with its suffix kept. iPhone
  // Mirroring was in no input at all.
  EXPECT_EQ(appsIn(result, "Utilities"), QStringList({"App Store", "Clock.app", "iPhone Mirroring", "Preview"}));
  EXPECT_EQ(result.unassignedAppNames, QStringList({"Unknown Tool"}));
}

TEST(AINormalisation, AppStoreGoesToAnExistingSystemLikeFolderIgnoringCase) {
  struct Case {
    QList<AISortingFolderSuggestion> folders;
    QString expectedFolder;
  };
  // In the first case both a system folder and Utilities exist, and the system folder wins
  // although it is written in lower case with spaces around it.
  const Case cases[] = {
      {{{"  system ", {"Terminal"}}, {"Utilities", {"Disk Utility"}}}, "system"},
      // "Utilities" always exists by then, holding iPhone Mirroring, so it beats "Apple".
      {{{"Apple", {"Photos"}}}, "Utilities"},
      {{{"Werkzeuge", {"Terminal"}}}, "Utilities"},
  };
  for (const Case& c : cases) {
    const AISortingResult result = M::normalizeResult(c.folders, {"App Store.APP"});
    EXPECT_TRUE(appsIn(result, c.expectedFolder).contains("App Store.APP")) << c.expectedFolder.toStdString();
    EXPECT_TRUE(result.unassignedAppNames.isEmpty());
  }
}

TEST(AINormalisation, EmptyAnswerStillHasTheFixedPlacementsAndOrderIsLowerCase) {
  const AISortingResult empty = M::normalizeResult({}, {});
  EXPECT_EQ(folderNames(empty), QStringList({"Games", "Utilities"}));
  EXPECT_EQ(appsIn(empty, "Utilities"), QStringList({"iPhone Mirroring"}));
  // Left unassigned, Calculator goes to Utilities; placed by the answer, as in the merging test,
  // it stays where it was put.
  EXPECT_EQ(appsIn(M::normalizeResult({}, {"Calculator"}), "Utilities"), QStringList({"Calculator", "iPhone Mirroring"}));

  const AISortingResult ordered = M::normalizeResult({{"utilities", {"b", "A"}}, {"apple Services", {"x"}}}, {"zeta", "Alpha"});
  // Comparing in lower case puts "apple Services" before "Games", where plain character order
  // would put it last but one. The answer's "utilities" is not reused for iPhone Mirroring, so a
  // separate "Utilities" stands beside it.
  EXPECT_EQ(folderNames(ordered), QStringList({"apple Services", "Games", "utilities", "Utilities"}));
  EXPECT_EQ(appsIn(ordered, "utilities"), QStringList({"A", "b"}));
  EXPECT_EQ(ordered.unassignedAppNames, QStringList({"Alpha", "zeta"}));
}

}  // namespace
