#pragma once
// The option enumerations of the settings: their cases in declaration order, the
// string each case is stored as (its raw value, often not its case name), and their labels.
//
// For every enumeration E: `rawValue(E)`, `optionFromRaw<E>(text)` (exact, case-sensitive, no
// trimming, no aliases) and, where it can list its cases, `allCases<E>()`. Labels are
// `displayName(E)`, computed on each call.

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <array>
#include <optional>
#include <string_view>

enum class BackgroundStyle {
  transparentWhite,
  transparentBlack,
  realLiquidGlass,
  blurredBackground,
  darkBlur,
  appleLaunchpadBlur,
  colorfulBlur,
};

enum class LiquidGlassMaterial { hud, sidebar, chromatic, frosted, widgets, menu, fullscreenUI };

// Not listable: nothing shows it in a picker.
enum class AppleLaunchpadWallpaperAccess { undecided, granted, deferred };

enum class TextColorStyle { white, black };

enum class AppNamesVisibility { inBothModes, normalModeOnly, never };

enum class LaunchAnimationStyle { disabled, launchpadEntrance, buildUp, growing };

enum class PageSwitchingStyle { standard, launchpad, fast, bouncing, smooth, none };

enum class TilefoldOpeningScreenPreference { activeScreen, mainScreen };

enum class ForceTouchAction { none, hideApp, deleteApp };

enum class TilefoldVisibility { dockOnly, dockAndMenuBar, menuBarOnly, hidden };

enum class MenuBarAppsListMode { disabled, showAllVisibleApps, showOnlyFolders };

enum class DockIconContextMenuMode {
  appsAlphabetical,
  appsTilefoldOrder,
  foldersAlphabetical,
  foldersTilefoldOrder,
  disabled,
};

enum class MenuBarIcon {
  grid4x4,
  go,
  magic,
  circleGrid,
  circleGridFill,
  squareGrid3x3,
  squareGrid3x3Fill,
  retroGrid,
  home,
};

enum class OpenShortcutType { none, f4, functionKey, leftCmdLeftOpt, rightCmdRightOpt, doubleShift, custom };

enum class FolderPersistenceOnLaunch { never, compactOnly, always };

enum class BackgroundTapBehavior { always, normalModeOnly, never };

enum class MouseDragAction { multipleAppsSelection, switchPages, doNothing };

enum class FoldersListSortOption { newestFirst, alphabetical, custom };

// Not a setting by itself: derived from the chosen model.
enum class AISortingProvider { google, groq };

enum class AISortingModelPreference {
  geminiFlashLiteLatest,
  geminiFlashLatest,
  geminiProLatest,
  groqGPTOSS120B,
  groqQwen3_27B,
};

enum class OtherSettingsSectionID {
  design,
  triggers,
  grid,
  appManagement,
  localization,
  emptyIcons,
  launchpadImport,
  performance,
  otherOptions,
};

// Declared by the launcher-style list view; only its stored form is fixed here, its
// labels belong to that view.
enum class LauncherContentLayout { grid, list, listAZ };

// ---------------------------------------------------------------------------------------------
// Raw values. One table per enumeration, in declaration order; the position is the case.

template <typename E>
struct OptionTraits;

#define TILEFOLD_OPTION_TRAITS(E, listable_, ...)                                 \
  template <>                                                                     \
  struct OptionTraits<E> {                                                        \
    static constexpr bool listable = listable_;                                   \
    static constexpr std::array rawValues = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

TILEFOLD_OPTION_TRAITS(BackgroundStyle, true, "TransparentWhite", "TransparentBlack", "RealLiquidGlass", "Classic",
                       "AppleLaunchpadBlur", "AppleLaunchpadBlurWallpaper", "Background picture")
TILEFOLD_OPTION_TRAITS(LiquidGlassMaterial, true, "Hud", "Sidebar", "Chromatic", "Frosted", "Widgets", "Menu",
                       "FullscreenUI")
TILEFOLD_OPTION_TRAITS(AppleLaunchpadWallpaperAccess, false, "undecided", "granted", "deferred")
TILEFOLD_OPTION_TRAITS(TextColorStyle, true, "White text", "Black text")
TILEFOLD_OPTION_TRAITS(AppNamesVisibility, true, "InBothModes", "NormalModeOnly", "Never")
TILEFOLD_OPTION_TRAITS(LaunchAnimationStyle, true, "Disabled", "LaunchpadEntrance", "BuildUp", "Growing")
TILEFOLD_OPTION_TRAITS(PageSwitchingStyle, true, "Standard", "LaunchpadStyle", "Fast", "Bouncing", "Smooth",
                       "NoneAnimation")
TILEFOLD_OPTION_TRAITS(TilefoldOpeningScreenPreference, true, "ActiveScreen", "MainScreen")
TILEFOLD_OPTION_TRAITS(ForceTouchAction, true, "None", "HideApp", "DeleteApp")
TILEFOLD_OPTION_TRAITS(TilefoldVisibility, true, "DockOnly", "DockAndMenuBar", "MenuBarOnly", "Hidden")
TILEFOLD_OPTION_TRAITS(MenuBarAppsListMode, true, "Disabled", "ShowAllVisibleApps", "ShowOnlyFolders")
TILEFOLD_OPTION_TRAITS(DockIconContextMenuMode, true, "AppsAlphabetical", "AppsTilefoldOrder", "FoldersAlphabetical",
                       "FoldersTilefoldOrder", "Disabled")
TILEFOLD_OPTION_TRAITS(MenuBarIcon, true, "square.grid.4x3.fill", "arrowshape.turn.up.left.2", "sparkles",
                       "circle.grid.3x3", "circle.grid.3x3.fill", "square.grid.3x3", "square.grid.3x3.fill",
                       "rectangle.split.3x3.fill", "house")
TILEFOLD_OPTION_TRAITS(OpenShortcutType, true, "None", "F4", "FunctionKey", "LeftCmdLeftOpt", "RightCmdRightOpt",
                       "DoubleShift", "Custom")
TILEFOLD_OPTION_TRAITS(FolderPersistenceOnLaunch, true, "Never", "CompactOnly", "Always")
TILEFOLD_OPTION_TRAITS(BackgroundTapBehavior, true, "Always", "NormalModeOnly", "Never")
TILEFOLD_OPTION_TRAITS(MouseDragAction, true, "MultipleAppsSelection", "SwitchPages", "DoNothing")
TILEFOLD_OPTION_TRAITS(FoldersListSortOption, true, "NewestFirst", "Alphabetical", "Custom")
TILEFOLD_OPTION_TRAITS(AISortingProvider, true, "google", "groq")
TILEFOLD_OPTION_TRAITS(AISortingModelPreference, true, "gemini-flash-lite-latest", "gemini-flash-latest",
                       "gemini-pro-latest", "openai/gpt-oss-120b", "qwen/qwen3.8-27b")
TILEFOLD_OPTION_TRAITS(OtherSettingsSectionID, true, "design", "triggers", "grid", "appManagement", "localization",
                       "emptyIcons", "launchpadImport", "performance", "otherOptions")
TILEFOLD_OPTION_TRAITS(LauncherContentLayout, true, "Grid", "List", "ListAZ")

#undef TILEFOLD_OPTION_TRAITS

template <typename E>
QString rawValue(E value) {
  const std::string_view raw = OptionTraits<E>::rawValues[static_cast<std::size_t>(value)];
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

template <typename E>
std::optional<E> optionFromRaw(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view wanted(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  const auto& table = OptionTraits<E>::rawValues;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == wanted) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <typename E>
  requires OptionTraits<E>::listable
QList<E> allCases() {
  QList<E> out;
  for (std::size_t i = 0; i < OptionTraits<E>::rawValues.size(); ++i) out.append(static_cast<E>(i));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Labels (localised; the English text is the key, the comment the one of the enumeration).

QString displayName(BackgroundStyle value);
QString displayName(LiquidGlassMaterial value);
QString displayName(TextColorStyle value);
QString displayName(AppNamesVisibility value);
QString displayName(LaunchAnimationStyle value);
QString displayName(TilefoldOpeningScreenPreference value);
QString displayName(ForceTouchAction value);
QString displayName(TilefoldVisibility value);
QString displayName(MenuBarAppsListMode value);
QString displayName(DockIconContextMenuMode value);
QString displayName(MenuBarIcon value);
QString displayName(OpenShortcutType value);
QString displayName(FolderPersistenceOnLaunch value);
QString displayName(BackgroundTapBehavior value);
QString displayName(MouseDragAction value);
QString displayName(FoldersListSortOption value);
// The model label, followed by " (" + plan note + ")" when the model has one.
QString displayName(AISortingModelPreference value);

// `PageSwitchingStyle` has no label property of its own; the settings window and the application
// menu build their choices in case order from these labels (comment "Page switching style option").
QString pageSwitchingStyleChoiceLabel(PageSwitchingStyle value);

// ---------------------------------------------------------------------------------------------
// Further properties.

// True for the two Launchpad-blur styles ("AppleLaunchpadBlur", "AppleLaunchpadBlurWallpaper").
bool usesLaunchpadBlur(BackgroundStyle value);

bool listsApps(DockIconContextMenuMode value);
bool isAlphabetical(DockIconContextMenuMode value);

AISortingProvider provider(AISortingModelPreference value);
// The localised note about free and paid API keys; none for most models.
std::optional<QString> planNote(AISortingModelPreference value);
// The models served by the provider, in case order.
QList<AISortingModelPreference> models(AISortingProvider value);
// The provider's web page where a user creates an API key.
QUrl apiKeysPageURL(AISortingProvider value);

// The raw values of all nine sections: every section of the Options tab starts collapsed.
QSet<QString> defaultCollapsedOtherSettingsSections();
