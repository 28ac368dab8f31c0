#pragma once
// SettingsManager: the one settings object. Every user setting is a typed property read from the
// user defaults at construction (defaults, clamps, fallbacks, one-time migrations) and written
// back by its change reaction on every assignment; beside them the derived values and the
// localized-name resets.
//
// Observability: one QObject signal, settingChanged(name), emitted on every assignment of a
// published property (also of an unchanged value), after the value is stored and before its reaction
// runs; `name` is the property's name (`SettingName::…`). Views subscribe to the names they read.

#include "settings/settings_options.h"
#include "settings/settings_system.h"
#include "settings/wallpaper_snapshot.h"

#include <QColor>
#include <QColorSpace>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLatin1String>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace kit {
class UserDefaults;
class NotificationCenter;
class MainQueue;
}  // namespace kit

using OptionalString = std::optional<QString>;
using StringSet = QSet<QString>;

// Every published, persisted setting: type, property name, the name's upper-camel form (setter).
// The key in the user defaults is the property's name except for the few listed in settings_manager.cpp.
#define TILEFOLD_PERSISTED_SETTINGS(X)                                                      \
  /* appearance, background and tiles */                                        \
  X(BackgroundStyle, backgroundStyle, BackgroundStyle)                                       \
  X(LiquidGlassMaterial, liquidGlassMainWindowMaterial, LiquidGlassMainWindowMaterial)       \
  X(LiquidGlassMaterial, liquidGlassFoldersBackgroundMaterial, LiquidGlassFoldersBackgroundMaterial) \
  X(bool, liquidGlassFolderIcons, LiquidGlassFolderIcons)                                    \
  X(int, liquidGlassTransparency, LiquidGlassTransparency)                                   \
  X(OptionalString, liquidGlassTintHex, LiquidGlassTintHex)                                  \
  X(OptionalString, customBackgroundImagePath, CustomBackgroundImagePath)                    \
  X(bool, applyBlur, ApplyBlur)                                                              \
  X(bool, applyLaunchpadBlurToBackgroundImage, ApplyLaunchpadBlurToBackgroundImage)          \
  X(bool, imageDimmingEnabled, ImageDimmingEnabled)                                          \
  X(bool, imageLighteningEnabled, ImageLighteningEnabled)                                    \
  X(TextColorStyle, textColorStyle, TextColorStyle)                                          \
  X(bool, showAppTitleShadows, ShowAppTitleShadows)                                          \
  X(AppNamesVisibility, appNamesVisibility, AppNamesVisibility)                              \
  X(AppleLaunchpadWallpaperAccess, appleLaunchpadBlurWallpaperAccess, AppleLaunchpadBlurWallpaperAccess) \
  X(bool, showEmptyIcons, ShowEmptyIcons)                                                    \
  X(bool, showAliases, ShowAliases)                                                          \
  X(bool, showAliasIcon, ShowAliasIcon)                                                      \
  X(bool, showNotificationBadges, ShowNotificationBadges)                                    \
  X(bool, showUpdateDots, ShowUpdateDots)                                                    \
  X(bool, showDynamicCalendarIcon, ShowDynamicCalendarIcon)                                  \
  /* grid scale and sizes; "gridScalePercent" is the property once named `_gridScalePercent` */ \
  X(bool, autoDetectGridScale, AutoDetectGridScale)                                          \
  X(int, gridScalePercent, GridScalePercent)                                                 \
  X(int, iconSizePercent, IconSizePercent)                                                   \
  X(int, appNameScalePercent, AppNameScalePercent)                                           \
  X(int, folderAppNameScalePercent, FolderAppNameScalePercent)                               \
  X(int, folderIconSizePercent, FolderIconSizePercent)                                       \
  X(int, normalModeRows, NormalModeRows)                                                     \
  X(bool, applyScalingToFolders, ApplyScalingToFolders)                                      \
  /* grid distances and positions */                                            \
  X(int, normalModeMainGridColumnsDistancePercent, NormalModeMainGridColumnsDistancePercent) \
  X(int, normalModeFolderColumnsDistancePercent, NormalModeFolderColumnsDistancePercent)     \
  X(int, folderNamePositionPercent, FolderNamePositionPercent)                               \
  X(int, normalModeRowsDistancePercent, NormalModeRowsDistancePercent)                       \
  X(int, normalModeFolderRowsDistancePercent, NormalModeFolderRowsDistancePercent)           \
  X(int, normalModeAppGridPositionPercent, NormalModeAppGridPositionPercent)                 \
  X(int, normalModeSearchBoxPositionPercent, NormalModeSearchBoxPositionPercent)             \
  X(int, normalModePageIndicatorsPositionPercent, NormalModePageIndicatorsPositionPercent)   \
  X(int, normalModeFolderBoxHeightPercent, NormalModeFolderBoxHeightPercent)                 \
  X(int, normalModeFolderBoxPositionPercent, NormalModeFolderBoxPositionPercent)             \
  X(int, normalModeFolderPageIndicatorsPositionPercent, NormalModeFolderPageIndicatorsPositionPercent) \
  X(int, compactPageIndicatorsPositionPercent, CompactPageIndicatorsPositionPercent)         \
  /* presentation, pages and folders */                                         \
  X(bool, compactMode, CompactMode)                                                          \
  X(bool, macOSLauncherStyle, MacOSLauncherStyle)                                            \
  X(LauncherContentLayout, launcherContentLayout, LauncherContentLayout)                     \
  X(bool, hideMenuBarInFullScreen, HideMenuBarInFullScreen)                                  \
  X(TilefoldOpeningScreenPreference, tilefoldOpeningScreenPreference, TilefoldOpeningScreenPreference) \
  X(bool, showPageIndicators, ShowPageIndicators)                                            \
  X(bool, darkerPageIndicatorDots, DarkerPageIndicatorDots)                                  \
  X(bool, launchpadStyleSearchBox, LaunchpadStyleSearchBox)                                  \
  X(bool, launchpadStyleFolderSize, LaunchpadStyleFolderSize)                                \
  X(bool, launchpadStyleFolderAnimation, LaunchpadStyleFolderAnimation)                      \
  X(bool, showFolderNamesInNormalMode, ShowFolderNamesInNormalMode)                          \
  X(LaunchAnimationStyle, launchAnimationStyle, LaunchAnimationStyle)                        \
  X(PageSwitchingStyle, pageSwitchingStyle, PageSwitchingStyle)                              \
  X(bool, simplifyAnimationForTwoPages, SimplifyAnimationForTwoPages)                        \
  X(bool, unifiedFoldersBar, UnifiedFoldersBar)                                              \
  X(bool, compactFoldersAnimation, CompactFoldersAnimation)                                  \
  X(FolderPersistenceOnLaunch, folderPersistenceOnLaunch, FolderPersistenceOnLaunch)         \
  X(BackgroundTapBehavior, backgroundTapBehavior, BackgroundTapBehavior)                     \
  X(bool, quitOnWindowClose, QuitOnWindowClose)                                              \
  X(bool, closeOnFocusLost, CloseOnFocusLost)                                                \
  X(bool, showFavoriteAppsRow, ShowFavoriteAppsRow)                                          \
  X(bool, hideFavoriteAppsRowInFolders, HideFavoriteAppsRowInFolders)                        \
  X(bool, stopSearchCursorBlinking, StopSearchCursorBlinking)                                \
  X(bool, showHiddenAppsInSearch, ShowHiddenAppsInSearch)                                    \
  /* input, gestures, shortcuts, menu bar and Dock */                           \
  X(bool, enableKeyboardSelection, EnableKeyboardSelection)                                  \
  X(bool, draggingIconsToDock, DraggingIconsToDock)                                          \
  X(MouseDragAction, mouseDragAction, MouseDragAction)                                       \
  X(ForceTouchAction, forceTouchAction, ForceTouchAction)                                    \
  X(bool, clickAndHoldToEnterDragDropMode, ClickAndHoldToEnterDragDropMode)                  \
  X(bool, enableTrackpadGestures, EnableTrackpadGestures)                                    \
  X(bool, enablePinchOpenGesture, EnablePinchOpenGesture)                                    \
  X(bool, enableSpreadCloseGesture, EnableSpreadCloseGesture)                                \
  X(bool, requireFiveFingerGestures, RequireFiveFingerGestures)                              \
  X(int, gestureSensitivityIndex, GestureSensitivityIndex)                                   \
  X(bool, dynamicGestureAnimation, DynamicGestureAnimation)                                  \
  X(OpenShortcutType, openShortcut, OpenShortcut)                                            \
  X(OptionalString, customOpenShortcut, CustomOpenShortcut)                                  \
  X(TilefoldVisibility, tilefoldVisibility, TilefoldVisibility)                              \
  X(MenuBarIcon, menuBarIcon, MenuBarIcon)                                                   \
  X(MenuBarAppsListMode, menuBarAppsListMode, MenuBarAppsListMode)                           \
  X(DockIconContextMenuMode, dockIconContextMenuMode, DockIconContextMenuMode)               \
  X(bool, showMoreOptionsInTheDock, ShowMoreOptionsInTheDock)                                \
  X(bool, showMoreOptionsInContextMenus, ShowMoreOptionsInContextMenus)                      \
  X(bool, showDockUpdateProgress, ShowDockUpdateProgress)                                    \
  X(bool, launchpadDockBehavior, LaunchpadDockBehavior)                                      \
  X(bool, openAtLogin, OpenAtLogin)                                                          \
  /* launch, updates, localisation, AI sorting, settings window */              \
  X(bool, retryQuickQuitLaunches, RetryQuickQuitLaunches)                                    \
  X(bool, autoCheckUpdatesDaily, AutoCheckUpdatesDaily)                                      \
  X(bool, sendAnonymousUsageData, SendAnonymousUsageData)                                    \
  X(bool, translateAppNamesOnNextLaunch, TranslateAppNamesOnNextLaunch)                      \
  X(bool, appNamesLocalized, AppNamesLocalized)                                              \
  X(bool, hasLaunchedBefore, HasLaunchedBefore)                                              \
  X(bool, hasCompletedOnboarding, HasCompletedOnboarding)                                    \
  X(AISortingModelPreference, aiSortingModelPreference, AiSortingModelPreference)            \
  X(bool, aiSortingOnlyAppsNotInFolders, AiSortingOnlyAppsNotInFolders)                      \
  X(bool, aiSortingCollapsedInSettings, AiSortingCollapsedInSettings)                        \
  X(StringSet, collapsedOtherSettingsSections, CollapsedOtherSettingsSections)               \
  X(FoldersListSortOption, foldersListSortOption, FoldersListSortOption)                     \
  X(int, settingsSelectedTab, SettingsSelectedTab)                                           \
  X(double, settingsWindowHeight, SettingsWindowHeight)                                      \
  /* layout backups (the layout backups'): key "AutomaticLayoutBackupsEnabled" */ \
  X(bool, automaticLayoutBackups, AutomaticLayoutBackups)

// Published values that are never persisted and have no reaction.
#define TILEFOLD_TRANSIENT_PUBLISHED(X)                                \
  X(double, normalModeTopContentInset, NormalModeTopContentInset)     \
  X(int, wallpaperSnapshotVersion, WallpaperSnapshotVersion)         \
  X(bool, isSystemAppearanceDark, IsSystemAppearanceDark)

// The names carried by settingChanged, one constant per published property.
namespace SettingName {
#define TILEFOLD_SETTING_NAME(Type, name, Name) inline constexpr QLatin1String name{#name};
TILEFOLD_PERSISTED_SETTINGS(TILEFOLD_SETTING_NAME)
TILEFOLD_TRANSIENT_PUBLISHED(TILEFOLD_SETTING_NAME)
#undef TILEFOLD_SETTING_NAME
}  // namespace SettingName

// Posted by the reactions besides the names of settings_helpers.h (built from the literal).
inline constexpr QLatin1String hotCornersSettingsChangedNotification{"HotCornersSettingsChanged"};
inline constexpr QLatin1String openShortcutChangedNotification{"OpenShortcutChanged"};
inline constexpr QLatin1String launchHoldEndedByClickNotification{"TilefoldLaunchHoldEndedByClick"};

class SettingsManager : public QObject {
  Q_OBJECT

 public:
  using WallpaperSourceFingerprint = ::WallpaperSourceFingerprint;

  struct LaunchpadBackdrop {
    QImage wallpaper;
    QSizeF screenSize;
    QColorSpace colorSpace;
    QImage backdrop;
  };

  // What a test may pass in place of the program's own services; empty members take the backend's.
  struct Services {
    std::function<void(const QString& line)> log;  // the session log (LogManager::shared().log)
    kit::NotificationCenter* notificationCenter = nullptr;
    kit::MainQueue* mainQueue = nullptr;
    // The desktop picture of a screen (the workspace's), by default the desktop's settings.
    std::function<std::optional<QString>(const kit::ScreenInfo& screen)> desktopImageURLForScreen{};
    // Asks the user for a picture to stand for the desktop's when the desktop names none; by
    // default an open panel. Answers the chosen path, or none when cancelled.
    std::function<std::optional<QString>()> chooseDesktopPicture{};
    // What the settings object asks of the running system; none answers nothing.
    SettingsSystem* system = nullptr;
  };

  // The one instance, over the standard user defaults; created on first use, never released.
  static SettingsManager& shared();
  // The running system the shared instance asks; the composition root gives it once, before the
  // shared instance is first used.
  static void provideSharedSystem(SettingsSystem& system);

  explicit SettingsManager(kit::UserDefaults& defaults);
  SettingsManager(kit::UserDefaults& defaults, Services services);
  ~SettingsManager() override;

  kit::UserDefaults& userDefaults() const { return defaults_; }

  // Every published property's name, persisted ones first, in declaration order.
  static const QList<QLatin1String>& publishedSettingNames();

  // Calls `handler` (in `context`'s lifetime) after every assignment of one of the named settings.
  QMetaObject::Connection observe(std::initializer_list<QLatin1String> names, QObject* context,
                                  std::function<void()> handler);

  // --- Published settings: `name()` reads, `setName(value)` assigns and runs the reaction ------
#define TILEFOLD_DECLARE_SETTING(Type, name, Name) \
  Type name() const { return name##_; }            \
  void set##Name(Type value);
  TILEFOLD_PERSISTED_SETTINGS(TILEFOLD_DECLARE_SETTING)
  TILEFOLD_TRANSIENT_PUBLISHED(TILEFOLD_DECLARE_SETTING)
#undef TILEFOLD_DECLARE_SETTING

  // --- Plain persisted properties (not published) ----------------------------------------------
  OptionalString lastSelectedFolderID() const { return lastSelectedFolderID_; }
  // Stores the value and writes "lastSelectedFolderID"; none removes the key.
  void setLastSelectedFolderID(OptionalString value);
  // Read at construction from "wasInFolderView"; whoever changes it writes the key itself.
  bool wasInFolderView = false;

  // --- Transient state of the window and launch logic (never persisted) -----------
  std::optional<quint64> optionKeyMonitor;       // the left-mouse-up monitor of construction
  bool isSliderTracking = false;
  bool isLaunchingExternalApp = false;
  QVariant pendingLaunchActivation;              // the launched application's handle, when any
  std::function<void()> pendingActionAfterClose;
  OptionalString pendingLaunchAppName;
  bool isCloseAnimationInProgress = false;
  int hiddenWindowCleanupGeneration = 0;
  std::optional<QDateTime> launchAnimationHoldUntil;
  std::optional<quint64> launchHoldClickMonitor;
  QImage primedCustomPictureImage;               // null: none
  OptionalString primedCustomPictureSourcePath;
  QHash<int, QImage> cachedWallpaperImageByScreenNumber;
  QHash<int, LaunchpadBackdrop> launchpadBackdropByScreenNumber;
  std::optional<int> lastAutoWallpaperRefreshScreenNumber;
  QHash<int, WallpaperSourceFingerprint> wallpaperSourceFingerprintByScreenNumber;
  bool isWallpaperFolderAccessRequestInProgress = false;
  bool isSyncingOpenAtLoginFromSystem = false;
  std::shared_ptr<void> systemAppearanceObservation;  // releasing it ends the observation
  bool isInteractiveGestureSessionActive = false;

  // --- Derived values, computed on every read ------------------------------------
  // Compact mode neutralises the full-screen adjustments: factor 1.0, offset 0.
  double percentScale(int percent) const;
  double folderIconSizeScale() const;
  double normalModeRowsDistanceScale() const;
  double normalModeFolderRowsDistanceScale() const;
  double normalModeAppGridOffset() const;
  double normalModeSearchBoxOffset() const;
  double normalModePageIndicatorsOffset() const;
  double normalModeFolderBoxOffset() const;
  double normalModeFolderBoxHeightDelta() const;
  double normalModeFolderPageIndicatorsOffset() const;
  double iconLabelSpacing() const;
  bool usesRealLiquidGlass() const;
  // True: tile titles are drawn white.
  bool effectiveTextColorStyle() const;
  bool effectiveShowAppTitleShadows() const;
  // The visibility setting includes a Dock icon.
  bool showsDockIcon() const;
  // Tile titles are shown in the current presentation (`appNamesVisibility` with `compactMode`).
  bool showsAppNames() const;
  // `customBackgroundImagePath` is present and not empty.
  bool hasCustomBackgroundImage() const;
  // Writes `appleLaunchpadBlurWallpaperAccess` under its key (the setter does too).
  void saveAppleLaunchpadBlurWallpaperAccess();

  // --- Custom background picture -------------------------------------------------------------
  struct ResolvedPicture {
    QString path;
    bool needsSecurityScope = false;  // true only for a path that came from the bookmark
  };
  // The picture the bookmark "CustomBackgroundImageBookmark" names; a stale or unresolvable one
  // is removed from the user defaults.
  std::optional<QString> resolveCustomBackgroundImageBookmark();
  // The bookmark's picture, else the chosen path outside the protected folders, else the
  // bundled default picture.
  std::optional<ResolvedPicture> resolvedCustomPictureURL();
  // Decodes the picture into the primed pair when the style is "Background picture"; files of
  // the HEIF family in the background.
  void primeCustomPictureImage();
  // The pixel size the picture is primed at: the largest screen's longer side in pixels, at
  // least 1024; 2048 without screens.
  static int customPicturePixelSize(const QList<kit::ScreenInfo>& screens);

  // --- Wallpaper snapshots -------------------------------------------------------------------
  // The default desktop picture: the system's when it is readable (its place under the system
  // root), else the bundled default picture.
  std::optional<QString> defaultDesktopPictureURL() const;
  std::optional<QString> defaultWallpaperSnapshotURL() const;
  std::optional<QString> userWallpaperSnapshotURL(int screenNumber) const;
  std::optional<QString> currentDefaultWallpaperSnapshotURL() const;
  // The desktop picture of a screen as the workspace names it.
  std::optional<QString> desktopImageURLForScreen(const kit::ScreenInfo& screen) const;
  static std::optional<WallpaperSourceFingerprint> wallpaperSourceFingerprint(const QString& path, int pixelSize);
  std::optional<WallpaperSourceFingerprint> storedWallpaperFingerprint(const QString& snapshotPath) const;
  // With the wallpaper style and no wallpaper image yet: decodes the stored snapshots on a worker,
  // shows them on the main queue's next turn and then refreshes every screen. Calls while the
  // snapshots are on their way do nothing, and so does loading one screen's wallpaper.
  void prepareWallpaperSnapshotsIfNeeded();
  // Refreshes the given screens' wallpaper images in the background; the completion runs once on
  // the main queue afterwards, also when there was nothing to do.
  void refreshWallpaperSnapshots(const QList<kit::ScreenInfo>& screens, std::function<void()> completion = {});
  void loadWallpaperImage(const kit::ScreenInfo& screen);
  // Refreshes the wallpaper of the screen a window is on, once per change of screen.
  void autoRefreshWallpaper(const std::optional<kit::ScreenInfo>& windowScreen);
  // The screen's blurred backdrop, made and kept on demand; null without a wallpaper image.
  QImage launchpadBackdropImage(const std::optional<kit::ScreenInfo>& screen);
  // The same in three steps, so that the filter can run on a worker: what the screen's backdrop
  // is made from, with the backdrop already kept for it (null when still to be made); none
  // without a wallpaper image.
  std::optional<LaunchpadBackdrop> launchpadBackdropSource(const std::optional<kit::ScreenInfo>& screen) const;
  // Any thread: the backdrop of that source (the unblurred wallpaper when the filter fails).
  static QImage makeLaunchpadBackdrop(const LaunchpadBackdrop& source);
  // Keeps a made backdrop for the screen while the screen's wallpaper is still the one it came from.
  void keepLaunchpadBackdrop(int screenNumber, const LaunchpadBackdrop& made);

  // --- Wallpaper folder access ---------------------------------------------------------------
  // Whether a desktop picture may be read: outside the protected folders always, inside them
  // only with access granted.
  bool canReadWallpaper(const QString& path) const;
  // Records the user's consent and refreshes every screen; `completion` runs on the main queue
  // when the refresh is done. When the desktop names no picture at all, the user is first asked
  // for one.
  void grantWallpaperFolderAccess(std::function<void()> completion = {});

  // Slider stops of the size sliders (21 values) and of the name-scale sliders.
  static const QList<int>& iconSizePercentSteps();
  static const QList<int>& nameScalePercentSteps();

  // "#RRGGBB", or "#RRGGBBAA" when the alpha is below 255 of 255; "#000000" for an invalid colour.
  static QString tintHexString(const QColor& color);
  bool isOtherSettingsSectionCollapsed(OtherSettingsSectionID section) const;
  void toggleOtherSettingsSection(OtherSettingsSectionID section, bool collapsed);

  // --- Localized names ----------------------------------------------------
  // The catalogue now shows localized names. Any thread: from another one it hops to the main queue.
  void markAppNamesLocalized();
  // Forgets every localized name so the next scan produces them afresh. Any thread.
  void invalidateLocalizedAppNames();
  // Back to untranslated names, with a catalogue refresh. Main thread.
  void resetLocalizedAppNames();
  // The write side of "Show notifications badges", shared by the settings' checkbox and the menu
  // item: stores the setting, then starts or stops the Dock-badge poller
  // (settings/notification_badge_switch.h).
  void showNotificationBadgesToggle(bool on);

  // --- System appearance ----------------------------------------------------------
  // Whether the system appearance is dark now: "AppleInterfaceStyle" equals "Dark".
  bool systemAppearanceIsDark() const;
  // The appearance observation's handler: applies the appearance on a later turn of the main queue,
  // when the settings object still exists and the value differs. Any thread.
  void handleSystemAppearanceChange();
  void handleSystemAppearanceChange(bool isDark);

  // --- Deferred set-up of construction ----------
  void updateNormalModeTopContentInset();
  void observeSystemAppearance();
  void installMouseUpMonitor();
  void installMouseUpMonitorDeferred();
  void readLoginItemStatusAsync();
  void syncOpenAtLoginFromSystem(bool enabled);
  // Marks that another application is being launched. Any thread.
  void beginExternalAppLaunch();

  // Asks the catalogue for a refresh (AppManager.refreshApps): a cached repagination when
  // `skipDiskReload`, else a scan; `forceDiskReload` scans even before the first load ended.
  void requestAppsRefresh(bool skipDiskReload, bool forceDiskReload);
  // Asks the shell to apply the visibility setting now (SettingsManager.applyAppVisibility).
  void applyAppVisibility();

 signals:
  void settingChanged(const QString& name);

  // What the settings object asks of the subsystems above it. The composition root connects each
  // one, directly, when it makes the subsystem that answers; until then nothing happens.
  void appsRefreshRequested(bool skipDiskReload, bool forceDiskReload);
  void folderTilesRefreshRequested();
  void emptyIconsVisibilityChanged(bool visible);
  void appVisibilityApplyRequested();
  void openAtLoginApplyRequested();         // not sent while the setting follows the system's
  void updatePermissionRequested();
  // The badges' switch, after the setting is stored: the Dock-badge poller reads the badges once
  // and polls while the launcher shows (on), or stops polling and clears the counts (off).
  void notificationBadgeMonitoringRequested(bool on);
  void fullScreenPresentationRefreshRequested();
  void accessibilityRequested();
  void launchpadDockRefreshRequested();
  // The update dots on or off: on observes launches and refreshes the catalogue's dots, off stops
  // observing and clears them.
  void updateIndicatorsEnabledChanged(bool enabled);
  // The download progress on Dock tiles on or off; whoever shows it starts or stops following
  // downloads when that differs from what it does now.
  void dockUpdateProgressChanged(bool enabled);
  void calendarIconRefreshRequested();
  void stockCalendarIconRestoreRequested();

 private:
  void load();
  void loadAppearanceAndTiles();
  void loadGridAndSizes();
  void runDeferredSetUp();

  template <typename T>
  void store(T& field, T value, QLatin1String name);
  bool reassignIfOutside(int value, int minimum, int maximum, void (SettingsManager::*setter)(int));
  void refreshApps();
  void post(QLatin1String notification) const;
  void writeGridScale(int percent) const;
  void applyTextColorForBackgroundStyle(BackgroundStyle style);
  void applyInvalidationOnMainThread();
  void applyMarkLocalizedOnMainThread();
  void log(const QString& line) const;
  struct StoredSnapshotsLoad;
  StoredSnapshotsLoad storedWallpaperSnapshots() const;
  void showStoredWallpaperSnapshots(const StoredSnapshotsLoad& load);
  void loadDefaultWallpaperSnapshot(const StoredSnapshotsLoad& load);
  void applyDefaultWallpaperImage(const QImage& image, const std::optional<WallpaperSourceFingerprint>& fingerprint,
                                  const QList<kit::ScreenInfo>& screens);
  void cacheWallpaperImage(int screenNumber, const QImage& image,
                           const std::optional<WallpaperSourceFingerprint>& fingerprint);
  void storePrimedPictureImage(const QImage& image, const QString& path);
  std::optional<WallpaperSourceFingerprint> previousFingerprint(int screenNumber) const;

  kit::UserDefaults& defaults_;
  std::function<std::optional<QString>(const kit::ScreenInfo&)> desktopImageURLForScreen_;
  std::function<std::optional<QString>()> chooseDesktopPicture_;
  std::function<void(const QString&)> log_;
  kit::NotificationCenter* center_;
  kit::MainQueue* mainQueue_;
  SettingsSystem* system_;
  bool hasSystem_;  // false: `system_` is the one that answers nothing, not worth a background read
  bool isLoadingStoredWallpaperSnapshots_ = false;

#define TILEFOLD_SETTING_FIELD(Type, name, Name) Type name##_{};
  TILEFOLD_PERSISTED_SETTINGS(TILEFOLD_SETTING_FIELD)
  TILEFOLD_TRANSIENT_PUBLISHED(TILEFOLD_SETTING_FIELD)
#undef TILEFOLD_SETTING_FIELD
  OptionalString lastSelectedFolderID_;
};
