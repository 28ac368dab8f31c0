// The language side of AI sorting: the folder-name language, the prompt, and reading and
// normalising the model's answer.

#include "ai/ai_name_order.h"
#include "ai/ai_sorting_manager.h"

#include <algorithm>

namespace {

// Finds the folder by exact, case-sensitive name and adds an empty one when there is none. The
// reference points into map.folders, so it must not be used after another folder is added.
QStringList& namesOf(AISortingManager::NameMap& map, const QString& folder) {
  for (auto& entry : map.folders) {
    if (entry.first == folder) return entry.second;
  }
  map.folders.append({folder, {}});
  return map.folders.last().second;
}

// Compares exactly, so "Mail" and "mail" are two names.
void appendOnce(QStringList& list, const QString& name) {
  if (!list.contains(name)) list.append(name);
}

void sortNames(QStringList& names) { std::stable_sort(names.begin(), names.end(), lowerNameLess); }

}  // namespace

// The first non-empty source decides, and only its first code counts: "de-AT" gives German, while
// a list of "es" then "fr" gives English because "es" has no case here.
AISortingManager::PromptLanguage AISortingManager::promptLanguage() const {
  QStringList codes = languages_.bundlePreferredLocalizations ? languages_.bundlePreferredLocalizations() : QStringList{};
  if (codes.isEmpty() && languages_.preferredLanguages) codes = languages_.preferredLanguages();
  const QString code = codes.isEmpty() ? QStringLiteral("en") : codes.first();
  if (code.startsWith(QLatin1String("de"))) return PromptLanguage::german;
  if (code.startsWith(QLatin1String("fr"))) return PromptLanguage::french;
  if (code.startsWith(QLatin1String("uk"))) return PromptLanguage::ukrainian;
  if (code.startsWith(QLatin1String("hu"))) return PromptLanguage::hungarian;
  return PromptLanguage::english;
}

QString AISortingManager::languageName(PromptLanguage language) {
  switch (language) {
    case PromptLanguage::english: return QStringLiteral("English");
    case PromptLanguage::german: return QStringLiteral("German");
    case PromptLanguage::french: return QStringLiteral("French");
    case PromptLanguage::ukrainian: return QStringLiteral("Ukrainian");
    case PromptLanguage::hungarian: return QStringLiteral("Hungarian");
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new language is missing from the switch.
  return QStringLiteral("English");
}

// The JSON shape described here has to stay in step with what parseResult can decode.
QString AISortingManager::buildPrompt(const QList<AppInfo>& apps, PromptLanguage language, bool minifiedJSONLine) {
  QStringList lines = {
      QStringLiteral("You are helping organize a macOS app launcher."),
      QStringLiteral("Group the following macOS applications into folders by purpose (for example: Productivity, "
                     "Creativity, Communication, Browsers, Entertainment, Finance, Education, Games, Graphic & Design, "
                     "Video & Motion, Audio & Music, Developer, System, Utilities)."),
      QStringLiteral("Folder names must be in ") + languageName(language) + QLatin1Char('.'),
      QStringLiteral("Classification priority:"),
      QStringLiteral("1) First, use your internal knowledge of macOS apps to identify each app's typical purpose."),
      QStringLiteral("2) If the app name is generic (e.g. \"Calculator\", \"Calendar\"), classify it based on its typical "
                     "function for macOS users (Calculator \u2192 Utilities, Calendar \u2192 Productivity, etc.)."),
      QStringLiteral("3) If you still don't know an app, make your best guess based on the semantics of the name (for "
                     "example, \"PhotoEditorPro\" should go to a Photos/Graphics/Design type folder)."),
      QStringLiteral("Web search is optional and should only be used as a fallback; do not rely on it, and do not refuse "
                     "to classify an app just because web search is unavailable."),
      QStringLiteral("Well-known examples you should classify correctly:"),
      QStringLiteral("- \"Games\" app \u2192 Games folder"),
      QStringLiteral("- \"Calculator\" app \u2192 Utilities folder"),
      QStringLiteral("- \"Books\" app \u2192 Education or Entertainment folder (choose the most appropriate)"),
      QStringLiteral("- \"Maps\" app \u2192 Utilities or System folder"),
      QStringLiteral("For third-party apps (for example \"Rectangle\", \"Stats\", \"Hidden Bar\"), use web search results "
                     "to infer whether they are developer tools, utilities, games, customization tools, etc., and place "
                     "them into the best matching folder."),
      QStringLiteral("Try very hard to assign EVERY app name from the list to a folder. Use \"unassignedAppNames\" only as "
                     "a last resort when even after web search you cannot find any plausible category."),
      QStringLiteral("Return ONLY a single JSON object, no explanations, no markdown. The JSON must have:"),
      QStringLiteral("- Top-level keys: \"folders\" and \"unassignedAppNames\"."),
      QStringLiteral("- \"folders\": an array of objects { \"name\": \"<folder name>\", \"appNames\": [\"<app name from "
                     "the list>\", ...] }."),
      QStringLiteral("- \"unassignedAppNames\": an array of app names from the list that do not belong in any folder."),
      QStringLiteral("- Every app name from the list must appear in exactly one place: either in one folder's "
                     "\"appNames\" or in \"unassignedAppNames\"."),
  };
  if (minifiedJSONLine) lines << QStringLiteral("Output minified JSON on a single line, without indentation or line breaks.");
  lines << QStringLiteral("Apps (names only):");
  // placeApps later looks applications up by this same display name, exactly as written, so a name
  // the model alters finds no application.
  for (const AppInfo& app : apps) lines << QStringLiteral("- ") + app.displayName();
  return lines.join(QLatin1Char('\n'));
}

// Drops text around the object, such as an introduction or a code fence. For Here: {"a":1} done,
// open is 6 and close is 12, so mid takes 12 - 6 + 1 = 7 characters. For "} {" close is 0 and open
// is 2, and there is no result.
std::optional<QString> AISortingManager::extractJSONText(const QString& answer) {
  const qsizetype open = answer.indexOf(QLatin1Char('{'));
  const qsizetype close = answer.lastIndexOf(QLatin1Char('}'));
  if (open < 0 || close < 0 || close < open) return std::nullopt;
  return answer.mid(open, close - open + 1);
}

// Both failures throw the same error, which the request loops catch in order to try the next
// model.
AISortingResult AISortingManager::parseResult(const QString& answer) {
  const auto json = extractJSONText(answer);
  if (!json) throw AISortingError::failedToParse();
  const auto decoded = AISortingResult::decode(json->toUtf8());
  if (!decoded) throw AISortingError::failedToParse();
  return normalizeResult(decoded->folders, decoded->unassignedAppNames);
}

// " App Store.app " becomes "app store". The suffix is removed wherever it occurs, not just at the
// end, so "com.apple.AppStore" becomes "comlestore"; isAppStore therefore tests the raw name for
// the identifier as well.
QString AISortingManager::normalizedNameKey(const QString& name) {
  return name.trimmed().remove(QStringLiteral(".app"), Qt::CaseInsensitive).toLower();
}

// Takes the name out of every list before adding it, so afterwards it stands in one place. The
// name must not be a reference into the map, since the removal would destroy it; normalizeResult
// passes copies. A folder emptied here stays in the map until the result is built.
void AISortingManager::moveAppName(const QString& name, const QString& folder, NameMap& map) {
  for (auto& entry : map.folders) entry.second.removeAll(name);
  map.unassigned.removeAll(name);
  appendOnce(namesOf(map, folder), name);
}

// Returns the folder's own spelling. If the map has "system" and "System" is wanted, the result is
// "system", which moveAppName then finds exactly instead of adding a second folder.
std::optional<QString> AISortingManager::existingFolderName(const QString& wanted, const NameMap& map) {
  const QString key = wanted.trimmed().toLower();
  for (const auto& entry : map.folders) {
    if (entry.first.trimmed().toLower() == key) return entry.first;
  }
  return std::nullopt;
}

AISortingResult AISortingManager::normalizeResult(const QList<AISortingFolderSuggestion>& folders,
                                                  const QStringList& unassignedAppNames) {
  NameMap map;
  for (const AISortingFolderSuggestion& folder : folders) {
    // Suggestions whose names are equal after trimming share one entry, so " Games" and "Games"
    // are merged. Each list holds a name once, but a name suggested for two folders stays in both;
    // placeApps settles that later.
    QStringList& names = namesOf(map, folder.name.trimmed());
    for (const QString& app : folder.appNames) appendOnce(names, app);
  }
  for (const QString& app : unassignedAppNames) appendOnce(map.unassigned, app);

  // These two moves override the model and add the names even if the answer lacks them. This does
  // no harm in the layout, since placeApps skips names that no offered application has and creates
  // no folder without applications.
  moveAppName(QStringLiteral("Chess"), QStringLiteral("Games"), map);
  moveAppName(QStringLiteral("iPhone Mirroring"), QStringLiteral("Utilities"), map);

  // The App Store always goes to a system-like folder, whatever the model chose for it.
  const QString appStoreKey = normalizedNameKey(QStringLiteral("App Store"));
  const auto isAppStore = [&](const QString& name) {
    return normalizedNameKey(name) == appStoreKey || name.contains(QLatin1String("com.apple.AppStore"));
  };
  // Holds a copy of the name as the model wrote it, because moveAppName removes the original from
  // the map. Unassigned names are searched first, and only the first match is moved.
  std::optional<QString> appStore;
  for (const QString& name : map.unassigned) {
    if (isAppStore(name)) {
      appStore = name;
      break;
    }
  }
  // The inner break leaves just one folder's list; the !appStore condition is what ends the outer
  // loop.
  for (qsizetype i = 0; !appStore && i < map.folders.size(); ++i) {
    for (const QString& name : map.folders[i].second) {
      if (isAppStore(name)) {
        appStore = name;
        break;
      }
    }
  }
  if (appStore) {
    // Preference runs System, Utilities, Apple, then a new "Utilities": with "Apple" and
    // "utilities" present, "utilities" is chosen. This is the order of systemLike in the layout
    // code, which applies its own fixed placement afterwards, so keep the two in step.
    const QString folder = existingFolderName(QStringLiteral("System"), map)
                               .value_or(existingFolderName(QStringLiteral("Utilities"), map)
                                             .value_or(existingFolderName(QStringLiteral("Apple"), map)
                                                           .value_or(QStringLiteral("Utilities"))));
    moveAppName(*appStore, folder, map);
  }

  // System applications the model left unassigned get a fixed folder; the model's own
  // placements are kept.
  static const QList<QPair<QString, QString>> unassignedSystemApps = {
      {QStringLiteral("Calculator"), QStringLiteral("Utilities")},
      {QStringLiteral("Clock"), QStringLiteral("Utilities")},
      {QStringLiteral("Preview"), QStringLiteral("Utilities")},
      {QStringLiteral("Freeform"), QStringLiteral("Productivity")},
      {QStringLiteral("Voice Memos"), QStringLiteral("Utilities")},
      {QStringLiteral("Feedback Assistant"), QStringLiteral("Apple Services")},
  };
  // A copy, because moveAppName removes entries from map.unassigned while this loop runs.
  const QStringList stillUnassigned = map.unassigned;
  for (const QString& name : stillUnassigned) {
    const QString key = normalizedNameKey(name);
    for (const auto& [app, folder] : unassignedSystemApps) {
      // Compared by key, so "calculator.app" matches "Calculator", but the name is moved in the
      // model's spelling.
      if (normalizedNameKey(app) == key) {
        moveAppName(name, folder, map);
        break;
      }
    }
  }

  AISortingResult result;
  for (auto& [name, apps] : map.folders) {
    // Leaves out folders the model sent empty and those the moves above emptied.
    if (apps.isEmpty()) continue;
    QStringList sorted = apps;
    sortNames(sorted);
    result.folders.append({name, sorted});
  }
  // Sorted only now, because the moves may have added folders at the end.
  std::stable_sort(result.folders.begin(), result.folders.end(),
                   [](const AISortingFolderSuggestion& a, const AISortingFolderSuggestion& b) {
                     return lowerNameLess(a.name, b.name);
                   });
  // Read after all moves, so it holds just the names that no rule placed. The layout does not need
  // this list: an offered application that no folder took goes to the grid anyway.
  result.unassignedAppNames = map.unassigned;
  sortNames(result.unassignedAppNames);
  return result;
}
