#pragma once
// The Options tab's record without its views: the values held while a background-style or
// launcher-style change applies (so the rows stay steady), the collapse binding of the nine
// sections, the six values whose change animates the column, and the actions of the Design and
// Triggers & shortcuts rows that do more than assign a setting (confirmations, panels, the
// visibility alert, the custom shortcut's text). A fresh one lives while the tab is shown; work it
// schedules holds it weakly. Main thread only.

#include "settings/settings_options.h"
#include "settingsui/options_sections.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Window;
}
class DockTileShortcutController;
class GlobalEventManager;
class HotCornersManager;
class OptionSectionShell;
class SettingsManager;

class OtherTabModel {
 public:
  struct HeldBackgroundLayout {
    BackgroundStyle style;
    TextColorStyle textColor;
  };
  // The values whose every change animates the column (ease in-out, 0.3 s).
  struct AnimationKeys {
    BackgroundStyle backgroundStyle;
    bool launcherStyle;
    bool showFavoriteAppsRow;
    bool hotCornersEnabled;
    OpenShortcutType openShortcut;
    TextColorStyle textColor;
    bool operator==(const AnimationKeys&) const = default;
  };
  static constexpr double animationDuration = 0.3;
  static constexpr double heldLayoutRelease = 0.05;
  static constexpr double compactModeAlertDelay = 0.1;

  OtherTabModel(SettingsManager& settings, HotCornersManager& hotCorners, GlobalEventManager& events,
                OptionSectionShell& shell);
  ~OtherTabModel();
  OtherTabModel(const OtherTabModel&) = delete;
  OtherTabModel& operator=(const OtherTabModel&) = delete;

  SettingsManager& settings() const { return settings_; }
  HotCornersManager& hotCorners() const { return hotCorners_; }
  GlobalEventManager& events() const { return events_; }
  OptionSectionShell& shell() const { return shell_; }
  // The state the seven other sections share with the tab.
  const std::shared_ptr<OptionsTabState>& sectionState() const { return sectionState_; }
  // Runs after the model's own state changed (held values, flags): the view re-derives itself.
  std::function<void()> onChange;
  // The window the tab is shown in (for its alerts); null while it has none.
  std::function<kit::Window*()> hostWindow;

  // --- Sections
  bool isSectionCollapsed(OtherSettingsSectionID section) const;
  void setSectionCollapsed(OtherSettingsSectionID section, bool collapsed);

  // --- Held values and what the rows follow
  const std::optional<HeldBackgroundLayout>& heldBackgroundLayout() const { return heldBackgroundLayout_; }
  const std::optional<bool>& heldMacOSLauncherStyle() const { return heldMacOSLauncherStyle_; }
  const std::optional<bool>& launcherStyleSwitchTarget() const { return launcherStyleSwitchTarget_; }
  BackgroundStyle displayedBackgroundStyle() const;
  TextColorStyle displayedTextColorStyle() const;
  // The launcher style the style-dependent groups follow: always off outside compact mode.
  bool displayedMacOSLauncherStyle() const;
  // The launcher style the compact rows follow: the held value, else the stored one.
  bool shownLauncherStyle() const;
  AnimationKeys animationKeys() const;

  // --- Window mode and launcher style
  bool launcherStyleToggleValue() const;
  void switchLauncherStyle(bool newValue);
  void finishLauncherStyleSwitch();
  // The compact-mode switch's write side: logs, then asks for confirmation when the value changes.
  void compactModeToggle(bool newValue);
  // Shows the relaunch confirmation 0.1 s later, on the settings window when there is one.
  void confirmCompactModeChange(bool newValue);

  // --- Background
  // Stores the style and keeps showing the previous look until 0.05 s after the last choice.
  void applyBackgroundStyle(BackgroundStyle style);
  void refreshWallpaper();
  void chooseBackgroundPicture();
  void removeBackgroundPicture();
  // "Current: <file name>" of the chosen picture; empty without one.
  QString currentPictureText() const;
  void setGlassTransparencyFromSlider(double value);
  // The stored tint, or clear when none is stored or it cannot be read.
  QColor glassTintColor() const;
  void setGlassTintColor(const QColor& color);
  // Runs the colour panel over the current tint, storing each colour picked while it is open; Cancel
  // puts back the tint stored before.
  void pickGlassTintColor();
  void resetGlassTint();

  // --- Triggers
  void setTilefoldVisibility(TilefoldVisibility visibility);
  bool showHiddenVisibilityAlert() const { return showHiddenVisibilityAlert_; }
  // "Add": pins the companion tile, or first offers to drop the program's own Dock icon.
  void addDockTileAction(DockTileShortcutController& tile);
  bool showDockTileVisibilityAlert() const { return showDockTileVisibilityAlert_; }
  void switchToMenuBarOnlyAndAddDockTile(DockTileShortcutController& tile);
  QString customOpenShortcutText() const;
  void setCustomOpenShortcut(const QString& text);

  // --- Sheets
  void performOnMainQueue(std::function<void()> action);

 private:
  void changed();
  void presentHiddenVisibilityAlert();
  void showCompactModeAlert(bool newValue);
  kit::Window* alertWindow() const;

  SettingsManager& settings_;
  HotCornersManager& hotCorners_;
  GlobalEventManager& events_;
  OptionSectionShell& shell_;
  std::shared_ptr<OptionsTabState> sectionState_ = std::make_shared<OptionsTabState>();
  std::optional<HeldBackgroundLayout> heldBackgroundLayout_;
  std::optional<bool> heldMacOSLauncherStyle_;
  std::optional<bool> launcherStyleSwitchTarget_;
  std::optional<quint64> backgroundStyleLayoutTask_;
  bool showHiddenVisibilityAlert_ = false;
  bool showDockTileVisibilityAlert_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
