/*
 * Turns settings enum values into the text shown for them, and answers small questions about those
 * values, such as which provider serves a model. Labels come from switches over literals passed to
 * the translate macro, and a value that matches no case gives an empty result. The AI model
 * functions build on each other: the display name joins a base label with an optional plan note,
 * and the per-provider model list is found by asking for the provider of each model. Nothing here
 * keeps state, so calls can come in any order, and labels are looked up again on each call.
 */
#include "settings/settings_options.h"

#include "kit/localized.h"

// Labels are spelled out as literals in the translate calls so that the translation tools find
// them with their comments.
#define TF_TR(english, comment) kit::localized("Tilefold", english, comment)

// The switch has no default, so a compiler with switch warnings on can point out an enumerator
// that was added without a label. Keep it that way when adding styles; the same holds for the
// other label switches here.
QString displayName(BackgroundStyle value) {
  switch (value) {
    case BackgroundStyle::transparentWhite: return TF_TR("Transparent white", "Background style");
    case BackgroundStyle::transparentBlack: return TF_TR("Transparent black", "Background style");
    case BackgroundStyle::realLiquidGlass: return TF_TR("Liquid Glass", "Background style");
    case BackgroundStyle::blurredBackground: return TF_TR("White blur", "Background style");
    case BackgroundStyle::darkBlur: return TF_TR("Dark blur", "Background style");
    case BackgroundStyle::appleLaunchpadBlur: return TF_TR("Apple Launchpad blur", "Background style");
    // The label is not a rewording of the enumerator: users see a picture option here, and "White
    // blur" for blurredBackground. Match a user's report to the label, not to the enumerator name.
    case BackgroundStyle::colorfulBlur: return TF_TR("Background picture", "Background style");
  }
  // Reached when the value equals none of the enumerators, for example after a cast from a bad
  // number. The result is a null QString, for which isEmpty() is true.
  return {};
}

// Labels describe the look, while enumerators name a material, so the two rarely match: hud reads
// "Clear glass" and widgets reads "Dark blur". That last text is also the label of
// BackgroundStyle::darkBlur, so a label alone does not tell which setting it belongs to.
QString displayName(LiquidGlassMaterial value) {
  switch (value) {
    case LiquidGlassMaterial::hud: return TF_TR("Clear glass", "Liquid Glass material");
    case LiquidGlassMaterial::sidebar: return TF_TR("White glass", "Liquid Glass material");
    case LiquidGlassMaterial::chromatic: return TF_TR("Chromatic", "Liquid Glass material");
    case LiquidGlassMaterial::frosted: return TF_TR("Frosted", "Liquid Glass material");
    case LiquidGlassMaterial::widgets: return TF_TR("Dark blur", "Liquid Glass material");
    case LiquidGlassMaterial::menu: return TF_TR("Thick glass", "Liquid Glass material");
    case LiquidGlassMaterial::fullscreenUI: return TF_TR("Thick bright glass", "Liquid Glass material");
  }
  return {};
}

QString displayName(TextColorStyle value) {
  switch (value) {
    case TextColorStyle::white: return TF_TR("White text", "Text color style");
    case TextColorStyle::black: return TF_TR("Black text", "Text color style");
  }
  return {};
}

QString displayName(AppNamesVisibility value) {
  switch (value) {
    case AppNamesVisibility::inBothModes: return TF_TR("Compact + normal mode", "App names visibility option");
    case AppNamesVisibility::normalModeOnly: return TF_TR("Only in normal mode", "App names visibility option");
    case AppNamesVisibility::never: return TF_TR("Never", "App names visibility option");
  }
  return {};
}

QString displayName(LaunchAnimationStyle value) {
  switch (value) {
    case LaunchAnimationStyle::disabled: return TF_TR("Disabled", "Launch animation option");
    case LaunchAnimationStyle::launchpadEntrance: return TF_TR("Launchpad style", "Launch animation option");
    case LaunchAnimationStyle::buildUp: return TF_TR("Build up", "Launch animation option");
    case LaunchAnimationStyle::growing: return TF_TR("Growing", "Launch animation option");
  }
  return {};
}

// This has its own name rather than being a displayName overload, so code that calls displayName
// for any option type has to treat page switching separately.
QString pageSwitchingStyleChoiceLabel(PageSwitchingStyle value) {
  switch (value) {
    case PageSwitchingStyle::standard: return TF_TR("Standard", "Page switching style option");
    case PageSwitchingStyle::launchpad: return TF_TR("Launchpad style (Beta)", "Page switching style option");
    case PageSwitchingStyle::fast: return TF_TR("Fast", "Page switching style option");
    case PageSwitchingStyle::bouncing: return TF_TR("Bouncing", "Page switching style option");
    case PageSwitchingStyle::smooth: return TF_TR("Smooth", "Page switching style option");
    case PageSwitchingStyle::none: return TF_TR("No animation", "Page switching style option");
  }
  return {};
}

QString displayName(TilefoldOpeningScreenPreference value) {
  switch (value) {
    case TilefoldOpeningScreenPreference::activeScreen: return TF_TR("Active screen", "Tilefold opening screen option");
    case TilefoldOpeningScreenPreference::mainScreen: return TF_TR("Main screen", "Tilefold opening screen option");
  }
  return {};
}

QString displayName(ForceTouchAction value) {
  switch (value) {
    // "None" is a real, visible choice and differs from the empty string returned for an unmatched
    // value.
    case ForceTouchAction::none: return TF_TR("None", "Force Touch action");
    case ForceTouchAction::hideApp: return TF_TR("Hide App", "Force Touch action");
    case ForceTouchAction::deleteApp: return TF_TR("Delete App (picker)", "Force Touch action");
  }
  return {};
}

QString displayName(TilefoldVisibility value) {
  switch (value) {
    case TilefoldVisibility::dockOnly: return TF_TR("Only Dock", "Tilefold visibility option");
    case TilefoldVisibility::dockAndMenuBar: return TF_TR("Menu bar and Dock", "Tilefold visibility option");
    case TilefoldVisibility::menuBarOnly: return TF_TR("Only menu bar", "Tilefold visibility option");
    case TilefoldVisibility::hidden: return TF_TR("Hidden", "Tilefold visibility option");
  }
  return {};
}

QString displayName(MenuBarAppsListMode value) {
  switch (value) {
    case MenuBarAppsListMode::disabled: return TF_TR("Disabled", "Menu bar apps list option");
    case MenuBarAppsListMode::showAllVisibleApps: return TF_TR("Show all visible apps", "Menu bar apps list option");
    case MenuBarAppsListMode::showOnlyFolders: return TF_TR("Show only folders", "Menu bar apps list option");
  }
  return {};
}

// Apart from disabled, each value combines two choices, what is listed and in which order.
// listsApps and isAlphabetical take them apart again: foldersAlphabetical gives false and true,
// appsTilefoldOrder gives true and false.
QString displayName(DockIconContextMenuMode value) {
  switch (value) {
    case DockIconContextMenuMode::appsAlphabetical:
      return TF_TR("Apps list in alphabetical order", "Dock icon context menu option");
    case DockIconContextMenuMode::appsTilefoldOrder:
      return TF_TR("Apps list in Tilefold order", "Dock icon context menu option");
    case DockIconContextMenuMode::foldersAlphabetical:
      return TF_TR("Show only folders (alphabetical)", "Dock icon context menu option");
    case DockIconContextMenuMode::foldersTilefoldOrder:
      return TF_TR("Show only folders (Tilefold order)", "Dock icon context menu option");
    case DockIconContextMenuMode::disabled: return TF_TR("Disabled", "Dock icon context menu option");
  }
  return {};
}

// The keys are identifiers, not English text; the translation table supplies the shown text.
QString displayName(MenuBarIcon value) {
  switch (value) {
    // Since these strings are lookup keys, changing one means changing its entry in the
    // translation table too, even for English.
    case MenuBarIcon::grid4x4: return TF_TR("Menu bar icon option - Grid 4x4", "Menu bar icon option");
    case MenuBarIcon::go: return TF_TR("Menu bar icon option - Go", "Menu bar icon option");
    case MenuBarIcon::magic: return TF_TR("Menu bar icon option - Magic", "Menu bar icon option");
    case MenuBarIcon::circleGrid: return TF_TR("Menu bar icon option - Circle grid", "Menu bar icon option");
    case MenuBarIcon::circleGridFill: return TF_TR("Menu bar icon option - Circle grid fill", "Menu bar icon option");
    case MenuBarIcon::squareGrid3x3: return TF_TR("Menu bar icon option - Square grid 3x3", "Menu bar icon option");
    case MenuBarIcon::squareGrid3x3Fill:
      return TF_TR("Menu bar icon option - Square grid 3x3 fill", "Menu bar icon option");
    case MenuBarIcon::retroGrid: return TF_TR("Menu bar icon option - Retro grid", "Menu bar icon option");
    case MenuBarIcon::home: return TF_TR("Menu bar icon option - Home", "Menu bar icon option");
  }
  return {};
}

QString displayName(OpenShortcutType value) {
  switch (value) {
    case OpenShortcutType::none: return TF_TR("None", "Open shortcut option");
    case OpenShortcutType::f4: return TF_TR("F4", "Open shortcut option");
    case OpenShortcutType::functionKey: return TF_TR("fn", "Open shortcut option");
    // The escapes are the Command sign (U+2318) and the Option sign (U+2325); the one in the
    // custom label is an ellipsis. They are part of the string handed to the translation, so a
    // table entry has to contain the same characters.
    case OpenShortcutType::leftCmdLeftOpt: return TF_TR("Left \u2318 + Left \u2325", "Open shortcut option");
    case OpenShortcutType::rightCmdRightOpt: return TF_TR("Right \u2318 + Right \u2325", "Open shortcut option");
    case OpenShortcutType::doubleShift: return TF_TR("Double Shift", "Open shortcut option");
    case OpenShortcutType::custom: return TF_TR("Custom\u2026", "Open shortcut option");
  }
  return {};
}

QString displayName(FolderPersistenceOnLaunch value) {
  switch (value) {
    case FolderPersistenceOnLaunch::never: return TF_TR("Never", "Folder persistence on launch option");
    case FolderPersistenceOnLaunch::compactOnly:
      return TF_TR("Only in compact mode", "Folder persistence on launch option");
    case FolderPersistenceOnLaunch::always: return TF_TR("Always", "Folder persistence on launch option");
  }
  return {};
}

QString displayName(BackgroundTapBehavior value) {
  switch (value) {
    case BackgroundTapBehavior::always: return TF_TR("Always", "Click to hide behavior");
    // Here normalModeOnly is shown as full screen mode, while the app names option with the same
    // enumerator name says "normal mode".
    case BackgroundTapBehavior::normalModeOnly: return TF_TR("Only in full screen mode", "Click to hide behavior");
    case BackgroundTapBehavior::never: return TF_TR("Never", "Click to hide behavior");
  }
  return {};
}

QString displayName(MouseDragAction value) {
  switch (value) {
    case MouseDragAction::multipleAppsSelection: return TF_TR("Multiple apps selection", "Mouse drag action");
    case MouseDragAction::switchPages: return TF_TR("Switch pages", "Mouse drag action");
    case MouseDragAction::doNothing: return TF_TR("Do nothing", "Mouse drag action");
  }
  return {};
}

QString displayName(FoldersListSortOption value) {
  switch (value) {
    case FoldersListSortOption::newestFirst: return TF_TR("Newest first", "Folders list sort option");
    case FoldersListSortOption::alphabetical: return TF_TR("Alphabetical", "Folders list sort option");
    case FoldersListSortOption::custom: return TF_TR("Custom", "Folders list sort option");
  }
  return {};
}

namespace {

// Gives the bare model name without the plan note. It is local to this file; displayName adds the
// note for callers outside.
QString modelLabel(AISortingModelPreference value) {
  switch (value) {
    case AISortingModelPreference::geminiFlashLiteLatest:
      return TF_TR("Gemini Flash-Lite Latest", "AI sorting model option");
    case AISortingModelPreference::geminiFlashLatest: return TF_TR("Gemini Flash Latest", "AI sorting model option");
    case AISortingModelPreference::geminiProLatest: return TF_TR("Gemini Pro Latest", "AI sorting model option");
    case AISortingModelPreference::groqGPTOSS120B: return TF_TR("GPT-OSS 120B", "AI sorting model option");
    case AISortingModelPreference::groqQwen3_27B: return TF_TR("Qwen3.8 27B", "AI sorting model option");
  }
  return {};
}

}  // namespace

// An absent value means there is nothing to remark. Because of the default, a newly added model
// gets no note and no compiler warning, so check here whether it needs one.
std::optional<QString> planNote(AISortingModelPreference value) {
  switch (value) {
    case AISortingModelPreference::geminiProLatest:
      return TF_TR("paid plan only", "AI sorting model note: not available with a free API key");
    case AISortingModelPreference::groqQwen3_27B:
      return TF_TR("limited with free plan", "AI sorting model note: free API keys limit this model");
    default:
      return std::nullopt;
  }
}

QString displayName(AISortingModelPreference value) {
  QString label = modelLabel(value);
  // The space and brackets are added outside the translated texts, so neither translation should
  // contain them. For geminiProLatest the result in English is "Gemini Pro Latest (paid plan
  // only)"; geminiFlashLatest has no note and stays "Gemini Flash Latest".
  if (const auto note = planNote(value)) label += QStringLiteral(" (") + *note + QStringLiteral(")");
  return label;
}

// Goes by exact style, not by the word blur: blurredBackground and colorfulBlur both give false.
bool usesLaunchpadBlur(BackgroundStyle value) {
  return value == BackgroundStyle::darkBlur || value == BackgroundStyle::appleLaunchpadBlur;
}

// False does not imply folders, because disabled gives false as well. Test for disabled first
// where that matters.
bool listsApps(DockIconContextMenuMode value) {
  return value == DockIconContextMenuMode::appsAlphabetical || value == DockIconContextMenuMode::appsTilefoldOrder;
}

bool isAlphabetical(DockIconContextMenuMode value) {
  return value == DockIconContextMenuMode::appsAlphabetical ||
         value == DockIconContextMenuMode::foldersAlphabetical;
}

// Models not listed here fall to google. A new groq model therefore needs its own case, or
// models() will list it under the wrong provider.
AISortingProvider provider(AISortingModelPreference value) {
  switch (value) {
    case AISortingModelPreference::groqGPTOSS120B:
    case AISortingModelPreference::groqQwen3_27B:
      return AISortingProvider::groq;
    default:
      return AISortingProvider::google;
  }
}

// Derived from provider(), so there is no second table to maintain and a model appears under one
// provider only. The order is that of allCases; a provider without models gives an empty list.
QList<AISortingModelPreference> models(AISortingProvider value) {
  QList<AISortingModelPreference> out;
  for (AISortingModelPreference model : allCases<AISortingModelPreference>()) {
    if (rawValue(provider(model)) == rawValue(value)) out.append(model);
  }
  return out;
}

// An unmatched provider gives an empty QUrl, whose isValid() is false.
QUrl apiKeysPageURL(AISortingProvider value) {
  switch (value) {
    case AISortingProvider::google: return QUrl(QStringLiteral("https://aistudio.google.com/app/api-keys"));
    case AISortingProvider::groq: return QUrl(QStringLiteral("https://console.groq.com/keys"));
  }
  return {};
}

// Starts with every section that allCases reports, so a section added there is collapsed by
// default too. Entries are raw values, and lookups in the set must use rawValue(section) as well.
QSet<QString> defaultCollapsedOtherSettingsSections() {
  QSet<QString> out;
  for (OtherSettingsSectionID section : allCases<OtherSettingsSectionID>()) out.insert(rawValue(section));
  return out;
}
