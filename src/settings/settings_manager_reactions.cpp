// The setters of the published settings and their change reactions. Every assignment
// stores the value, announces it (settingChanged), then runs the reaction, also when the value did
// not change. A clamped setting whose value is out of range re-assigns the bound and does nothing
// else itself, so an out-of-range assignment ends with one write of the bound.

#include "settings/settings_manager.h"

#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "settings/settings_helpers.h"
#include "settings/slider_value_mapping.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Stored forms: booleans, integers and doubles natively, options as their raw
// strings, an absent optional string removes the key, a set of strings is an array.
QVariant storedForm(bool value) { return QVariant(value); }
// Only an absent value becomes the invalid QVariant; a present but empty string is still stored as
// a string.
QVariant storedForm(const OptionalString& value) { return value ? QVariant(*value) : QVariant(); }
QVariant storedForm(const StringSet& value) {
  QStringList list(value.cbegin(), value.cend());
  list.sort();  // the order carries no meaning; sorted keeps the file stable
  return QVariant(list);
}
// The constraint limits this to enums. A plain int would pick the bool overload and lose its
// value, so the integer setters pass theirs to the defaults directly.
template <typename E>
  requires std::is_enum_v<E>
QVariant storedForm(E value) {
  return QVariant(rawValue(value));
}

}  // namespace

template <typename T>
void SettingsManager::store(T& field, T value, QLatin1String name) {
  // The field changes before the signal, so a directly connected slot already reads the new value.
  // The setters write to the defaults only after this returns, so such a slot still finds the old
  // value there. For a clamped setting the slot may briefly see a value out of range.
  field = std::move(value);
  emit settingChanged(QString(name));
}

// Takes the calling setter itself and runs it again with the nearest bound. For example,
// setIconSizePercent(250) stores and announces 250, then this calls it with 200, which is
// announced too and written as 2.0. The second call is within range, so the recursion ends there.
bool SettingsManager::reassignIfOutside(int value, int minimum, int maximum, void (SettingsManager::*setter)(int)) {
  const int admissible = std::clamp(value, minimum, maximum);
  if (admissible == value) return false;
  (this->*setter)(admissible);
  // True tells the caller to return at once. If it went on, it would write its own out-of-range
  // value over the bound the nested call has just saved.
  return true;
}

// Both flags are false: the disk reload is neither skipped nor forced.
void SettingsManager::refreshApps() { emit appsRefreshRequested(false, false); }

void SettingsManager::requestAppsRefresh(bool skipDiskReload, bool forceDiskReload) {
  emit appsRefreshRequested(skipDiskReload, forceDiskReload);
}

void SettingsManager::applyAppVisibility() { emit appVisibilityApplyRequested(); }

void SettingsManager::post(QLatin1String notification) const { center_->post(QString(notification)); }

// "gridScale" as the older factor, then "gridScalePercent".
void SettingsManager::writeGridScale(int percent) const {
  // The older factor comes from the stops table and not from percent / 100.0, so the two keys are
  // separate forms of one percent and have to be written together.
  defaults_.set(QStringLiteral("gridScale"), piecewiseLinearValue(percent, gridScaleFactorStops));
  defaults_.set(QStringLiteral("gridScalePercent"), percent);
}

// --- Settings whose reaction only writes the value ---------------------------------------------

#define TILEFOLD_WRITE_ONLY(Type, name, Name)                          \
  void SettingsManager::set##Name(Type value) {                         \
    store(name##_, std::move(value), SettingName::name);                \
    defaults_.set(QString(SettingName::name), storedForm(name##_));    \
  }

// Each line needs a member with a trailing underscore and a SettingName entry of the same name.
// The argument is moved into store, so the macro writes from the field. This also means that if a
// slot assigns the setting again during the signal, the outer call writes the latest value and not
// its own.
TILEFOLD_WRITE_ONLY(LiquidGlassMaterial, liquidGlassMainWindowMaterial, LiquidGlassMainWindowMaterial)
TILEFOLD_WRITE_ONLY(LiquidGlassMaterial, liquidGlassFoldersBackgroundMaterial, LiquidGlassFoldersBackgroundMaterial)
TILEFOLD_WRITE_ONLY(bool, liquidGlassFolderIcons, LiquidGlassFolderIcons)
TILEFOLD_WRITE_ONLY(bool, showAliasIcon, ShowAliasIcon)
TILEFOLD_WRITE_ONLY(bool, showNotificationBadges, ShowNotificationBadges)
TILEFOLD_WRITE_ONLY(bool, enableKeyboardSelection, EnableKeyboardSelection)
TILEFOLD_WRITE_ONLY(bool, showPageIndicators, ShowPageIndicators)
TILEFOLD_WRITE_ONLY(bool, launchpadStyleSearchBox, LaunchpadStyleSearchBox)
TILEFOLD_WRITE_ONLY(bool, launchpadStyleFolderSize, LaunchpadStyleFolderSize)
TILEFOLD_WRITE_ONLY(bool, launchpadStyleFolderAnimation, LaunchpadStyleFolderAnimation)
TILEFOLD_WRITE_ONLY(bool, draggingIconsToDock, DraggingIconsToDock)
TILEFOLD_WRITE_ONLY(bool, darkerPageIndicatorDots, DarkerPageIndicatorDots)
TILEFOLD_WRITE_ONLY(bool, retryQuickQuitLaunches, RetryQuickQuitLaunches)
TILEFOLD_WRITE_ONLY(bool, showFolderNamesInNormalMode, ShowFolderNamesInNormalMode)
TILEFOLD_WRITE_ONLY(LaunchAnimationStyle, launchAnimationStyle, LaunchAnimationStyle)
TILEFOLD_WRITE_ONLY(PageSwitchingStyle, pageSwitchingStyle, PageSwitchingStyle)
TILEFOLD_WRITE_ONLY(bool, simplifyAnimationForTwoPages, SimplifyAnimationForTwoPages)
TILEFOLD_WRITE_ONLY(TilefoldOpeningScreenPreference, tilefoldOpeningScreenPreference, TilefoldOpeningScreenPreference)
TILEFOLD_WRITE_ONLY(ForceTouchAction, forceTouchAction, ForceTouchAction)
TILEFOLD_WRITE_ONLY(bool, clickAndHoldToEnterDragDropMode, ClickAndHoldToEnterDragDropMode)
TILEFOLD_WRITE_ONLY(bool, applyScalingToFolders, ApplyScalingToFolders)
TILEFOLD_WRITE_ONLY(DockIconContextMenuMode, dockIconContextMenuMode, DockIconContextMenuMode)
TILEFOLD_WRITE_ONLY(bool, showMoreOptionsInTheDock, ShowMoreOptionsInTheDock)
TILEFOLD_WRITE_ONLY(bool, showMoreOptionsInContextMenus, ShowMoreOptionsInContextMenus)
TILEFOLD_WRITE_ONLY(bool, appNamesLocalized, AppNamesLocalized)
TILEFOLD_WRITE_ONLY(bool, hasLaunchedBefore, HasLaunchedBefore)
TILEFOLD_WRITE_ONLY(bool, hasCompletedOnboarding, HasCompletedOnboarding)
TILEFOLD_WRITE_ONLY(bool, showFavoriteAppsRow, ShowFavoriteAppsRow)
TILEFOLD_WRITE_ONLY(bool, hideFavoriteAppsRowInFolders, HideFavoriteAppsRowInFolders)
TILEFOLD_WRITE_ONLY(bool, stopSearchCursorBlinking, StopSearchCursorBlinking)
TILEFOLD_WRITE_ONLY(LauncherContentLayout, launcherContentLayout, LauncherContentLayout)
TILEFOLD_WRITE_ONLY(bool, unifiedFoldersBar, UnifiedFoldersBar)
TILEFOLD_WRITE_ONLY(bool, compactFoldersAnimation, CompactFoldersAnimation)
TILEFOLD_WRITE_ONLY(FolderPersistenceOnLaunch, folderPersistenceOnLaunch, FolderPersistenceOnLaunch)
TILEFOLD_WRITE_ONLY(BackgroundTapBehavior, backgroundTapBehavior, BackgroundTapBehavior)
TILEFOLD_WRITE_ONLY(bool, quitOnWindowClose, QuitOnWindowClose)
TILEFOLD_WRITE_ONLY(bool, closeOnFocusLost, CloseOnFocusLost)
TILEFOLD_WRITE_ONLY(MouseDragAction, mouseDragAction, MouseDragAction)
TILEFOLD_WRITE_ONLY(bool, enablePinchOpenGesture, EnablePinchOpenGesture)
TILEFOLD_WRITE_ONLY(bool, enableSpreadCloseGesture, EnableSpreadCloseGesture)
TILEFOLD_WRITE_ONLY(bool, requireFiveFingerGestures, RequireFiveFingerGestures)
TILEFOLD_WRITE_ONLY(bool, dynamicGestureAnimation, DynamicGestureAnimation)
TILEFOLD_WRITE_ONLY(AISortingModelPreference, aiSortingModelPreference, AiSortingModelPreference)
TILEFOLD_WRITE_ONLY(bool, aiSortingOnlyAppsNotInFolders, AiSortingOnlyAppsNotInFolders)
TILEFOLD_WRITE_ONLY(bool, aiSortingCollapsedInSettings, AiSortingCollapsedInSettings)
TILEFOLD_WRITE_ONLY(FoldersListSortOption, foldersListSortOption, FoldersListSortOption)
TILEFOLD_WRITE_ONLY(bool, showHiddenAppsInSearch, ShowHiddenAppsInSearch)
TILEFOLD_WRITE_ONLY(StringSet, collapsedOtherSettingsSections, CollapsedOtherSettingsSections)
// Changed only by the window-background code, saved on every change.
TILEFOLD_WRITE_ONLY(AppleLaunchpadWallpaperAccess, appleLaunchpadBlurWallpaperAccess, AppleLaunchpadBlurWallpaperAccess)

#undef TILEFOLD_WRITE_ONLY

// Clamped settings whose reaction writes the integer and may refresh the catalogue.
#define TILEFOLD_CLAMPED_INT(name, Name, minimum, maximum, refresh)                          \
  void SettingsManager::set##Name(int value) {                                             \
    store(name##_, value, SettingName::name);                                              \
    if (reassignIfOutside(value, minimum, maximum, &SettingsManager::set##Name)) return;   \
    defaults_.set(QString(SettingName::name), value);                                      \
    if (refresh) refreshApps();                                                            \
  }

TILEFOLD_CLAMPED_INT(liquidGlassTransparency, LiquidGlassTransparency, 0, 100, false)
TILEFOLD_CLAMPED_INT(normalModeMainGridColumnsDistancePercent, NormalModeMainGridColumnsDistancePercent, 0, 150, true)
TILEFOLD_CLAMPED_INT(normalModeFolderColumnsDistancePercent, NormalModeFolderColumnsDistancePercent, -100, 150, true)
TILEFOLD_CLAMPED_INT(folderNamePositionPercent, FolderNamePositionPercent, 70, 130, false)
TILEFOLD_CLAMPED_INT(normalModeRowsDistancePercent, NormalModeRowsDistancePercent, 0, 500, true)
TILEFOLD_CLAMPED_INT(normalModeFolderRowsDistancePercent, NormalModeFolderRowsDistancePercent, 0, 175, true)
TILEFOLD_CLAMPED_INT(normalModeAppGridPositionPercent, NormalModeAppGridPositionPercent, 70, 130, false)
TILEFOLD_CLAMPED_INT(normalModeSearchBoxPositionPercent, NormalModeSearchBoxPositionPercent, 70, 130, false)
TILEFOLD_CLAMPED_INT(normalModePageIndicatorsPositionPercent, NormalModePageIndicatorsPositionPercent, 0, 150, false)
TILEFOLD_CLAMPED_INT(normalModeFolderBoxHeightPercent, NormalModeFolderBoxHeightPercent, 0, 200, false)
TILEFOLD_CLAMPED_INT(normalModeFolderBoxPositionPercent, NormalModeFolderBoxPositionPercent, 70, 130, false)
TILEFOLD_CLAMPED_INT(normalModeFolderPageIndicatorsPositionPercent, NormalModeFolderPageIndicatorsPositionPercent, 70,
                     130, false)
TILEFOLD_CLAMPED_INT(compactPageIndicatorsPositionPercent, CompactPageIndicatorsPositionPercent, 90, 130, false)
TILEFOLD_CLAMPED_INT(gestureSensitivityIndex, GestureSensitivityIndex, 0, 4, false)
TILEFOLD_CLAMPED_INT(settingsSelectedTab, SettingsSelectedTab, 0, 3, false)

#undef TILEFOLD_CLAMPED_INT

// Sizes: percents stored as double factors under their older keys.
#define TILEFOLD_SIZE_PERCENT(name, Name, key, maximum)                                   \
  void SettingsManager::set##Name(int value) {                                           \
    store(name##_, value, SettingName::name);                                            \
    if (reassignIfOutside(value, 50, maximum, &SettingsManager::set##Name)) return;      \
    defaults_.set(QStringLiteral(key), value / 100.0);                                   \
    refreshApps();                                                                       \
  }

TILEFOLD_SIZE_PERCENT(iconSizePercent, IconSizePercent, "iconSize", 200)
TILEFOLD_SIZE_PERCENT(appNameScalePercent, AppNameScalePercent, "appNameScale", 150)
TILEFOLD_SIZE_PERCENT(folderAppNameScalePercent, FolderAppNameScalePercent, "folderAppNameScale", 150)
TILEFOLD_SIZE_PERCENT(folderIconSizePercent, FolderIconSizePercent, "folderIconSize", 200)

#undef TILEFOLD_SIZE_PERCENT

// --- Appearance ------------------------------------------------------------------------------------

void SettingsManager::setBackgroundStyle(BackgroundStyle value) {
  store(backgroundStyle_, value, SettingName::backgroundStyle);
  defaults_.set(QStringLiteral("backgroundStyle"), rawValue(value));
  // Runs before the refresh below, so the tiles are rebuilt with the new text colour. When the
  // colour does change, setTextColorStyle asks for a refresh of its own, and one style change then
  // requests two.
  applyTextColorForBackgroundStyle(value);
  if (value == BackgroundStyle::appleLaunchpadBlur) {
    QPointer<SettingsManager> self(this);
    // The snapshots are taken in a later turn of the main queue, and the list of screens is read
    // then, not now. The style is not checked again when the task runs.
    mainQueue_->async([self] {
      if (self) self->refreshWallpaperSnapshots(kit::backend().screens().screens());
    });
  } else if (value == BackgroundStyle::colorfulBlur) {
    primeCustomPictureImage();
  }
  refreshApps();
  emit folderTilesRefreshRequested();
}

// Titles get the colour that suits the style; the glass style leaves them alone. Assigned only when
// it differs, so "textColorChanged" is posted only for a real change.
void SettingsManager::applyTextColorForBackgroundStyle(BackgroundStyle style) {
  // Stays empty when the style has no preferred colour, which the last line takes as leaving the
  // user's choice alone.
  std::optional<TextColorStyle> suited;
  switch (style) {
    case BackgroundStyle::transparentWhite:
    case BackgroundStyle::blurredBackground:
      suited = TextColorStyle::black;
      break;
    case BackgroundStyle::realLiquidGlass:
      break;
    // Every style not named above gets white titles, including one added to the enum later.
    default:
      suited = TextColorStyle::white;
  }
  // Switching from a white-text style to blurredBackground assigns black and posts the
  // notification; going on to transparentWhite finds black already set and posts nothing.
  if (suited && *suited != textColorStyle_) setTextColorStyle(*suited);
}

void SettingsManager::setLiquidGlassTintHex(OptionalString value) {
  store(liquidGlassTintHex_, value, SettingName::liquidGlassTintHex);
  // Blank text counts as no tint: " #FF0000 " becomes "#FF0000", and a string of spaces becomes
  // absent.
  OptionalString normalised;
  if (value) {
    const QString trimmed = value->trimmed();
    if (!trimmed.isEmpty()) normalised = trimmed;
  }
  // The untrimmed value has already been stored and announced, so the setter runs again with the
  // normalised one and leaves the write to that call. Trimmed text does not change when trimmed
  // again, so there is only one repeat.
  if (normalised != value) {
    setLiquidGlassTintHex(normalised);
    return;
  }
  // An absent tint arrives here as an invalid QVariant, which takes the key out of the defaults.
  defaults_.set(QStringLiteral("liquidGlassTintHex"), storedForm(value));
}

// A picture removed takes its bookmark along; any change drops the primed picture and primes the
// new one when it shows.
void SettingsManager::setCustomBackgroundImagePath(OptionalString value) {
  store(customBackgroundImagePath_, std::move(value), SettingName::customBackgroundImagePath);
  // The argument has been moved from, so the field is read from here on. An empty but present path
  // takes the first branch and keeps the bookmark, although hasCustomBackgroundImage reports no
  // picture for it.
  if (customBackgroundImagePath_) {
    defaults_.set(QStringLiteral("customBackgroundImagePath"), *customBackgroundImagePath_);
  } else {
    defaults_.remove(QStringLiteral("customBackgroundImagePath"));
    defaults_.remove(QStringLiteral("CustomBackgroundImageBookmark"));
  }
  // The image and its source path are dropped together and before priming, so the old picture
  // can't pass for the new one. This also happens when the same path is assigned again.
  primedCustomPictureImage = QImage();
  primedCustomPictureSourcePath.reset();
  primeCustomPictureImage();
}

void SettingsManager::setTextColorStyle(TextColorStyle value) {
  store(textColorStyle_, value, SettingName::textColorStyle);
  defaults_.set(QStringLiteral("textColorStyle"), rawValue(value));
  // Posted after the field and the defaults are updated, so an observer may read the new colour
  // from either.
  post(textColorChangedNotification);
  refreshApps();
}

void SettingsManager::setShowAppTitleShadows(bool value) {
  store(showAppTitleShadows_, value, SettingName::showAppTitleShadows);
  defaults_.set(QStringLiteral("showAppTitleShadows"), value);
  refreshApps();
}

void SettingsManager::setAppNamesVisibility(AppNamesVisibility value) {
  store(appNamesVisibility_, value, SettingName::appNamesVisibility);
  defaults_.set(QStringLiteral("appNamesVisibility"), rawValue(value));
  refreshApps();
}

// --- Background picture effects: at most one of the four is on -----------------------------------

void SettingsManager::setApplyBlur(bool value) {
  store(applyBlur_, value, SettingName::applyBlur);
  defaults_.set(QStringLiteral("applyBlur"), value);
  // Switching an effect off ends here. This also stops the recursion, since the setters below are
  // called only with false and so never reach back to this one.
  if (!value) return;
  // Each effect is checked before it is switched off, so those already off are neither announced
  // nor written again. With dimming on, setApplyBlur(true) saves the blur as on and then dimming
  // as off; between the two, both are on for a moment.
  if (imageDimmingEnabled_) setImageDimmingEnabled(false);
  if (imageLighteningEnabled_) setImageLighteningEnabled(false);
  if (applyLaunchpadBlurToBackgroundImage_) setApplyLaunchpadBlurToBackgroundImage(false);
}

void SettingsManager::setApplyLaunchpadBlurToBackgroundImage(bool value) {
  store(applyLaunchpadBlurToBackgroundImage_, value, SettingName::applyLaunchpadBlurToBackgroundImage);
  defaults_.set(QStringLiteral("applyLaunchpadBlurToBackgroundImage"), value);
  // All four effects may be off at once: switching one off does not bring another back.
  if (!value) return;
  if (imageDimmingEnabled_) setImageDimmingEnabled(false);
  if (imageLighteningEnabled_) setImageLighteningEnabled(false);
  if (applyBlur_) setApplyBlur(false);
}

void SettingsManager::setImageDimmingEnabled(bool value) {
  store(imageDimmingEnabled_, value, SettingName::imageDimmingEnabled);
  defaults_.set(QStringLiteral("imageDimmingEnabled"), value);
  // The new effect is already stored and written by this point, and the others are cleared after
  // it. A slot reacting to its signal can therefore still find the previous effect on.
  if (!value) return;
  if (applyBlur_) setApplyBlur(false);
  if (applyLaunchpadBlurToBackgroundImage_) setApplyLaunchpadBlurToBackgroundImage(false);
  if (imageLighteningEnabled_) setImageLighteningEnabled(false);
}

void SettingsManager::setImageLighteningEnabled(bool value) {
  store(imageLighteningEnabled_, value, SettingName::imageLighteningEnabled);
  defaults_.set(QStringLiteral("imageLighteningEnabled"), value);
  if (!value) return;
  // Each of the four setters names the other three. A further effect would have to be added to all
  // of them to keep the rule.
  if (applyBlur_) setApplyBlur(false);
  if (applyLaunchpadBlurToBackgroundImage_) setApplyLaunchpadBlurToBackgroundImage(false);
  if (imageDimmingEnabled_) setImageDimmingEnabled(false);
}

// --- Tiles ---------------------------------------------------------------------------------------

void SettingsManager::setShowEmptyIcons(bool value) {
  store(showEmptyIcons_, value, SettingName::showEmptyIcons);
  defaults_.set(QStringLiteral("showEmptyIcons"), value);
  // Sent before the refresh request, so directly connected receivers know the new visibility by
  // the time the apps are refreshed.
  emit emptyIconsVisibilityChanged(value);
  refreshApps();
}

void SettingsManager::setShowAliases(bool value) {
  store(showAliases_, value, SettingName::showAliases);
  defaults_.set(QStringLiteral("showAliases"), value);
  // Unlike refreshApps, this forces a reload from disk instead of leaving that to the receiver.
  emit appsRefreshRequested(false, true);
}

void SettingsManager::setShowUpdateDots(bool value) {
  store(showUpdateDots_, value, SettingName::showUpdateDots);
  defaults_.set(QStringLiteral("showUpdateDots"), value);
  emit updateIndicatorsEnabledChanged(value);
}

// Queued; the task reads the setting again when it runs, so a later assignment wins.
void SettingsManager::setShowDynamicCalendarIcon(bool value) {
  store(showDynamicCalendarIcon_, value, SettingName::showDynamicCalendarIcon);
  defaults_.set(QStringLiteral("showDynamicCalendarIcon"), value);
  QPointer<SettingsManager> self(this);
  // Switching on and then off before the queue runs leaves two tasks; both read the setting as
  // off, and both ask for the stock icon.
  mainQueue_->async([self] {
    if (!self) return;
    if (self->showDynamicCalendarIcon()) {
      emit self->calendarIconRefreshRequested();
    } else {
      emit self->stockCalendarIconRestoreRequested();
    }
  });
}

// --- Grid scale, detection, rows -----------------------------------------------------------------

// The detected scale is not saved as the user's choice: nothing is written while detection is on.
void SettingsManager::setGridScalePercent(int value) {
  store(gridScalePercent_, value, SettingName::gridScalePercent);
  // Comes before the write, so a value of 200 is saved only as 150, and only when detection is
  // off.
  if (reassignIfOutside(value, 50, 150, &SettingsManager::setGridScalePercent)) return;
  // With detection on, the scale lives in memory alone and the defaults keep the last percent
  // written there.
  if (!autoDetectGridScale_) writeGridScale(value);
  refreshApps();
}

void SettingsManager::setAutoDetectGridScale(bool value) {
  // The flag is set before any scale is assigned, because setGridScalePercent reads it to decide
  // whether to write.
  store(autoDetectGridScale_, value, SettingName::autoDetectGridScale);
  defaults_.set(QStringLiteral("autoDetectGridScale"), value);
  if (!value) {
    // Switching detection off saves a scale again. In normal mode the percent in use, perhaps a
    // detected one, becomes the stored choice; in compact mode 100 is stored while the field keeps
    // its value.
    writeGridScale(compactMode_ ? 100 : gridScalePercent_);
    return;
  }
  // The clamp keeps the detected step within 0 to 8 before it is used as an index, so a result
  // outside that range takes the first or the last of those steps.
  const int detected = gridScaleSteps[static_cast<std::size_t>(std::clamp(detectGridScaleStep(), 0, 8))];
  // In compact mode the detection has run but its result is dropped, and the scale stays
  // unchanged.
  if (compactMode_) return;
  // An unchanged scale is not assigned again, which spares an announcement and a refresh.
  if (detected != gridScalePercent_) setGridScalePercent(detected);
}

void SettingsManager::setNormalModeRows(int value) {
  store(normalModeRows_, value, SettingName::normalModeRows);
  if (reassignIfOutside(value, 4, 7, &SettingsManager::setNormalModeRows)) return;
  defaults_.set(QStringLiteral("normalModeRows"), value);
  // Six rows set the icons to 90 percent and seven to 80. Four or five rows change no size, so
  // going back from seven to five leaves the icons at 80. Compact mode skips all of this.
  if (!compactMode_) {
    if (value == 6) setIconSizePercent(90);
    if (value == 7) setIconSizePercent(80);
    // The grid scale follows only while detection is on, so the 70 or 50 assigned here is not
    // written to the defaults.
    if (autoDetectGridScale_ && !compactMode_) {
      if (value == 6) setGridScalePercent(70);
      if (value == 7) setGridScalePercent(50);
    }
  }
  // The nested setters refresh as well: seven rows in normal mode with detection on request three
  // refreshes, one each for the icon size, the grid scale and the rows.
  refreshApps();
}

// --- Settings window -------------------------------------------------------------------------------

// Lower bound first, then the upper one, so a value that is not a number becomes 300.
void SettingsManager::setSettingsWindowHeight(double value) {
  store(settingsWindowHeight_, value, SettingName::settingsWindowHeight);
  double admissible = value;
  // Written as a negated comparison because every comparison with NaN is false; a plain admissible
  // < 300.0 would let NaN through.
  if (!(admissible >= 300.0)) admissible = 300.0;
  if (admissible > 747.0) admissible = 747.0;
  // True for NaN too, since NaN differs from everything. A height of 200 is assigned again as 300
  // and one of 900 as 747, and only that second call writes.
  if (admissible != value) {
    setSettingsWindowHeight(admissible);
    return;
  }
  defaults_.set(QStringLiteral("settingsWindowHeight"), value);
}

// --- Updates, usage data, localisation, login item -------------------------------------------------

void SettingsManager::setAutoCheckUpdatesDaily(bool value) {
  store(autoCheckUpdatesDaily_, value, SettingName::autoCheckUpdatesDaily);
  defaults_.set(QStringLiteral("autoCheckUpdatesDaily"), value);
  // Sparkle reads its automatic-check switch from this key, so it has to change together with the
  // app's own one.
  defaults_.set(QStringLiteral("SUEnableAutomaticChecks"), value);
  // Asked on every assignment of true, even when the setting was already on.
  if (value) emit updatePermissionRequested();
}

void SettingsManager::setSendAnonymousUsageData(bool value) {
  store(sendAnonymousUsageData_, value, SettingName::sendAnonymousUsageData);
  defaults_.set(QStringLiteral("sendAnonymousUsageData"), value);
  post(anonymousUsageDataSettingChangedNotification);
}

void SettingsManager::setTranslateAppNamesOnNextLaunch(bool value) {
  store(translateAppNamesOnNextLaunch_, value, SettingName::translateAppNamesOnNextLaunch);
  defaults_.set(QStringLiteral("translateAppNamesOnNextLaunch"), value);
  // Only a request for translation throws the old names away. The invalidation does not call this
  // setter, so there is no loop, and passing false merely withdraws the request.
  if (value) invalidateLocalizedAppNames();
}

void SettingsManager::setOpenAtLogin(bool value) {
  store(openAtLogin_, value, SettingName::openAtLogin);
  defaults_.set(QStringLiteral("openAtLogin"), value);
  // The flag is raised while syncOpenAtLoginFromSystem runs. The value is then stored and saved as
  // usual, but the request that would apply it to the system is held back.
  if (!isSyncingOpenAtLoginFromSystem) emit openAtLoginApplyRequested();
}

void SettingsManager::setAutomaticLayoutBackups(bool value) {
  store(automaticLayoutBackups_, value, SettingName::automaticLayoutBackups);
  // The key differs from the setting's name, so anything that reads the defaults directly must use
  // this one.
  defaults_.set(QStringLiteral("AutomaticLayoutBackupsEnabled"), value);
}

// --- Presentation, menu bar, Dock ------------------------------------------------------------------

void SettingsManager::setTilefoldVisibility(TilefoldVisibility value) {
  store(tilefoldVisibility_, value, SettingName::tilefoldVisibility);
  defaults_.set(QStringLiteral("tilefoldVisibility"), rawValue(value));
  // Emitted after the field is set, so a receiver that asks showsDockIcon gets the answer for the
  // new visibility.
  emit appVisibilityApplyRequested();
  emit fullScreenPresentationRefreshRequested();
}

void SettingsManager::setMenuBarAppsListMode(MenuBarAppsListMode value) {
  store(menuBarAppsListMode_, value, SettingName::menuBarAppsListMode);
  defaults_.set(QStringLiteral("menuBarAppsListMode"), rawValue(value));
  // The menu bar settings share the hot corners notification, so its observers can't assume that a
  // hot corner has changed.
  post(hotCornersSettingsChangedNotification);
}

void SettingsManager::setMenuBarIcon(MenuBarIcon value) {
  store(menuBarIcon_, value, SettingName::menuBarIcon);
  defaults_.set(QStringLiteral("menuBarIcon"), rawValue(value));
  post(hotCornersSettingsChangedNotification);
}

void SettingsManager::setShowDockUpdateProgress(bool value) {
  store(showDockUpdateProgress_, value, SettingName::showDockUpdateProgress);
  defaults_.set(QStringLiteral("showDockUpdateProgress"), value);
  emit dockUpdateProgressChanged(value);
}

void SettingsManager::setCompactMode(bool value) {
  store(compactMode_, value, SettingName::compactMode);
  defaults_.set(QStringLiteral("compactMode"), value);
  post(compactModeChangedNotification);
  // The launcher style takes effect only in compact mode, so switching the mode can change the
  // glass, the text colour and the title shadows even though macOSLauncherStyle_ stays the same.
  // Its observers must therefore be told as well.
  post(macOSLauncherStyleChangedNotification);
  emit fullScreenPresentationRefreshRequested();
  emit launchpadDockRefreshRequested();
}

void SettingsManager::setHideMenuBarInFullScreen(bool value) {
  store(hideMenuBarInFullScreen_, value, SettingName::hideMenuBarInFullScreen);
  defaults_.set(QStringLiteral("hideMenuBarInFullScreen"), value);
  emit fullScreenPresentationRefreshRequested();
}

void SettingsManager::setLaunchpadDockBehavior(bool value) {
  store(launchpadDockBehavior_, value, SettingName::launchpadDockBehavior);
  defaults_.set(QStringLiteral("launchpadDockBehavior"), value);
  emit launchpadDockRefreshRequested();
}

void SettingsManager::setMacOSLauncherStyle(bool value) {
  store(macOSLauncherStyle_, value, SettingName::macOSLauncherStyle);
  defaults_.set(QStringLiteral("macOSLauncherStyle"), value);
  // No other reaction is needed for the derived appearance: the effective values are computed from
  // the field on each call.
  post(macOSLauncherStyleChangedNotification);
}

// --- Gestures and shortcuts ------------------------------------------------------------------------

void SettingsManager::setEnableTrackpadGestures(bool value) {
  store(enableTrackpadGestures_, value, SettingName::enableTrackpadGestures);
  // Stored under a key that differs from the setting's name; renaming either would lose the saved
  // choice.
  defaults_.set(QStringLiteral("enablePinchToOpen"), value);
  if (value) {
    // The recognizer may be unavailable. The setting is then still stored and saved, but nothing
    // is started.
    if (PinchGestureRecognizer* pinch = obtainSharedPinchGestureManager(*system_)) {
      pinch->setIsEnabled(true);
      pinch->startIfNeeded();
    }
  } else if (const auto& pinch = sharedPinchGestureManager()) {
    // Switching off only touches a recognizer that already exists and does not obtain one just to
    // stop it.
    pinch->setIsEnabled(false);
    pinch->stop();
  }
}

void SettingsManager::setOpenShortcut(OpenShortcutType value) {
  // Has to be read before store overwrites the field, or the change away from none could not be
  // recognised.
  const OpenShortcutType previous = openShortcut_;
  store(openShortcut_, value, SettingName::openShortcut);
  defaults_.set(QStringLiteral("openShortcut"), rawValue(value));
  // Accessibility is requested only on the step from no shortcut to some shortcut; changing from
  // one shortcut to another, or back to none, does not ask.
  if (previous == OpenShortcutType::none && value != OpenShortcutType::none) {
    emit accessibilityRequested();
  }
  post(openShortcutChangedNotification);
}

void SettingsManager::setCustomOpenShortcut(OptionalString value) {
  store(customOpenShortcut_, std::move(value), SettingName::customOpenShortcut);
  // Reads the field because the argument has been moved from. Clearing the shortcut removes the
  // key, and observers are notified in that case too.
  defaults_.set(QStringLiteral("customOpenShortcut"), storedForm(customOpenShortcut_));
  post(openShortcutChangedNotification);
}

// --- Plain and transient published properties ------------------------------------------------------

void SettingsManager::setLastSelectedFolderID(OptionalString value) {
  // Assigned without store, so a change of the selected folder is saved but does not emit
  // settingChanged.
  lastSelectedFolderID_ = std::move(value);
  defaults_.set(QStringLiteral("lastSelectedFolderID"), storedForm(lastSelectedFolderID_));
}

void SettingsManager::setNormalModeTopContentInset(double value) {
  // Announced but not written to the defaults: the inset depends on the current screen, and
  // updateNormalModeTopContentInset works it out again.
  store(normalModeTopContentInset_, value, SettingName::normalModeTopContentInset);
}

void SettingsManager::setWallpaperSnapshotVersion(int value) {
  // Announced but not saved, so the number has no meaning beyond the running process.
  store(wallpaperSnapshotVersion_, value, SettingName::wallpaperSnapshotVersion);
}

void SettingsManager::setIsSystemAppearanceDark(bool value) {
  // Not saved either, since the system holds the real value. Repeated values are filtered out in
  // handleSystemAppearanceChange, not here, so a direct call announces even an unchanged
  // appearance.
  store(isSystemAppearanceDark_, value, SettingName::isSystemAppearanceDark);
}
