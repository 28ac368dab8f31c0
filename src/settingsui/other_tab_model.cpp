/*
 * Decides what the Options tab shows while a change is still settling, and carries out the actions
 * that need a panel, an alert or a delay. Values come from the shared settings, except where a
 * held copy stands in front of them for a moment. Actions write to the settings, and changes of
 * the model's own state go out through onChange so that the view reads everything again. Later
 * work that touches the model first tests a weak reference to alive_, because the tab can be
 * closed while an alert, a fade or a timer is still running.
 */
#include "settingsui/other_tab_model.h"

#include "diagnostics/log_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/panel.h"
#include "kit/screens.h"
#include "kit/security_scope.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "listview/launcher_window_fade.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "settingsui/compact_mode_confirmation.h"
#include "settingsui/option_section_shell.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"
#include "window/main_window_lookup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cmath>

namespace {

// The context is the view's name, so these texts are looked up together with those that the view
// itself translates.
QString tr(const char* text, const char* comment) {
  return QCoreApplication::translate("OtherTabView", text, comment);
}

QString yesNo(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Picture files the background accepts.
const QStringList& pictureExtensions() {
  static const QStringList extensions{"png", "jpg", "jpeg", "heic", "heif", "gif", "bmp", "tif", "tiff", "webp"};
  return extensions;
}

}  // namespace

OtherTabModel::OtherTabModel(SettingsManager& settings, HotCornersManager& hotCorners, GlobalEventManager& events,
                             OptionSectionShell& shell)
    : settings_(settings), hotCorners_(hotCorners), events_(events), shell_(shell) {}

// The pending release of the held background is cancelled here. Other queued work stays in the
// queue and finds out through alive_, whose last strong reference goes with the model.
OtherTabModel::~OtherTabModel() {
  if (backgroundStyleLayoutTask_) kit::mainQueue().cancel(*backgroundStyleLayoutTask_);
}

void OtherTabModel::changed() {
  if (onChange) onChange();
}

// --- Sections -------------------------------------------------------------------------------------

bool OtherTabModel::isSectionCollapsed(OtherSettingsSectionID section) const {
  return settings_.isOtherSettingsSectionCollapsed(section);
}

void OtherTabModel::setSectionCollapsed(OtherSettingsSectionID section, bool collapsed) {
  settings_.toggleOtherSettingsSection(section, collapsed);
}

// --- Held values ----------------------------------------------------------------------------------

BackgroundStyle OtherTabModel::displayedBackgroundStyle() const {
  // Style and text colour are held as one pair, so the rows cannot show the new style with the old
  // text colour, or the reverse.
  return heldBackgroundLayout_ ? heldBackgroundLayout_->style : settings_.backgroundStyle();
}

TextColorStyle OtherTabModel::displayedTextColorStyle() const {
  return heldBackgroundLayout_ ? heldBackgroundLayout_->textColor : settings_.textColorStyle();
}

bool OtherTabModel::shownLauncherStyle() const {
  // The held value is an optional bool, so a held "false" still wins over a stored "true"; an
  // empty one means that no switch is under way.
  return heldMacOSLauncherStyle_.value_or(settings_.macOSLauncherStyle());
}

bool OtherTabModel::displayedMacOSLauncherStyle() const {
  return settings_.compactMode() && shownLauncherStyle();
}

OtherTabModel::AnimationKeys OtherTabModel::animationKeys() const {
  // Built from the displayed values, not the stored ones, so a held change alters the keys when
  // the hold ends, which is when the rows really move.
  return {displayedBackgroundStyle(), shownLauncherStyle(),     settings_.showFavoriteAppsRow(),
          hotCorners_.isEnabled(),    settings_.openShortcut(), displayedTextColorStyle()};
}

// --- Launcher style -------------------------------------------------------------------------------

bool OtherTabModel::launcherStyleToggleValue() const {
  // The switch itself shows the target at once, while the rows stay on the held value. Going from
  // off to on, this returns true from the click onward and shownLauncherStyle() stays false until
  // the hold is released.
  return launcherStyleSwitchTarget_.value_or(settings_.macOSLauncherStyle());
}

void OtherTabModel::switchLauncherStyle(bool newValue) {
  // The flag is shared by the whole program, so a second request is dropped while a fade runs,
  // even if another place started it.
  if (WindowFadeState::shared().launcherStyleSwitchInProgress) return;
  launcherStyleSwitchTarget_ = newValue;
  // The old style is copied before the fade starts, because the stored value changes in the course
  // of the switch and the rows must not follow it yet.
  heldMacOSLauncherStyle_ = settings_.macOSLauncherStyle();
  changed();
  std::weak_ptr<bool> alive = alive_;
  LauncherWindowFade::switchLauncherStyle(settings_, newValue, findVisibleMainWindow(),
                                          kit::application().keyWindow(), [this, alive] {
                                            // The fade can outlast the tab; the callback then does
                                            // nothing, and a new model starts without held values.
                                            if (alive.lock()) finishLauncherStyleSwitch();
                                          });
}

void OtherTabModel::finishLauncherStyleSwitch() {
  // The target goes first, which puts the toggle back on the stored value. The rows keep the held
  // style for another 0.05 s and are then released with a second notification.
  launcherStyleSwitchTarget_.reset();
  changed();
  kit::mainQueue().after(heldLayoutRelease, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    heldMacOSLauncherStyle_.reset();
    changed();
  });
}

// --- Compact mode ---------------------------------------------------------------------------------

void OtherTabModel::compactModeToggle(bool newValue) {
  LogManager& log = LogManager::shared();
  log.log(QStringLiteral("CompactMode Toggle: Attempting to change from ") + yesNo(settings_.compactMode()) +
          QStringLiteral(" to ") + yesNo(newValue));
  // Writing the value that is already stored ends in a log line, so no confirmation appears when a
  // control merely repeats its state.
  if (newValue != settings_.compactMode()) {
    log.log(QStringLiteral("CompactMode Toggle: Showing confirmation dialog"));
    confirmCompactModeChange(newValue);
  } else {
    log.log(QStringLiteral("CompactMode Toggle: No change needed, current value: ") + yesNo(settings_.compactMode()));
  }
}

void OtherTabModel::confirmCompactModeChange(bool newValue) {
  // The confirmation does not depend on the tab: it still comes when the tab was rebuilt.
  SettingsManager* settings = &settings_;
  // Plain pointers to the settings and the shell are captured instead of the model, so both must
  // outlive the delay and the open alert.
  OptionSectionShell* shell = &shell_;
  std::function<void()> relaunch = [shell] { shell->relaunch(); };
  kit::mainQueue().after(compactModeAlertDelay, [settings, relaunch, newValue] {
    // The settings window first, wherever it stands in the list: every window here has a content
    // view, so taking the first such one would pick the launcher, make it key and so close the
    // settings the user was in.
    kit::Window* host = nullptr;
    for (kit::Window* w : kit::application().windows()) {
      if (w->title().contains(QStringLiteral("Settings"))) {
        host = w;
        break;
      }
    }
    // Second choice, when no title contains "Settings": the first window with a content view. The
    // test of host at the top skips the loop if one was found above and also ends it after the
    // first match.
    for (kit::Window* w : kit::application().windows()) {
      if (host) break;
      if (w->contentView()) host = w;
    }
    // Last choice: a visible window that is not the About window. If this fails too, host stays
    // null and the alert runs without a parent.
    if (!host) {
      for (kit::Window* w : kit::application().windows()) {
        if (!w->title().contains(QStringLiteral("About")) && w->isVisible()) {
          host = w;
          break;
        }
      }
    }
    const std::shared_ptr<kit::Alert> alert = CompactModeConfirmation::makeAlert();
    if (host) {
      // The host is brought forward before the sheet is attached, so that the question appears in
      // a window the user can see.
      host->makeKeyAndOrderFront();
      kit::application().activate(true);
      alert->beginSheetModal(*host, [settings, relaunch, newValue, alert](int response) {
        // The answer is applied in a later turn of the main queue, after the sheet's handler has
        // returned, since it may lead to a relaunch.
        kit::mainQueue().async([settings, relaunch, newValue, response] {
          CompactModeConfirmation::applyAndRelaunch(*settings, response, newValue, relaunch);
        });
      });
      return;
    }
    kit::mainQueue().async([settings, relaunch, newValue, alert] {
      CompactModeConfirmation::applyAndRelaunch(*settings, alert->runModal(), newValue, relaunch);
    });
  });
}

// --- Background -----------------------------------------------------------------------------------

void OtherTabModel::applyBackgroundStyle(BackgroundStyle style) {
  // The comparison is with the stored style, not the displayed one. With A stored, choosing B and
  // then A within 0.05 s still writes A, because B is stored by then.
  if (style == settings_.backgroundStyle()) return;
  // Only the first change of a quick series fills the hold. Going A, B, C in quick succession
  // keeps showing A, and C appears 0.05 s after it was chosen, since each choice cancels the
  // earlier timer and starts a new one.
  if (!heldBackgroundLayout_) heldBackgroundLayout_ = HeldBackgroundLayout{settings_.backgroundStyle(), settings_.textColorStyle()};
  settings_.setBackgroundStyle(style);
  if (backgroundStyleLayoutTask_) kit::mainQueue().cancel(*backgroundStyleLayoutTask_);
  backgroundStyleLayoutTask_ =
      kit::mainQueue().after(heldLayoutRelease, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        backgroundStyleLayoutTask_.reset();
        heldBackgroundLayout_.reset();
        changed();
      });
  changed();
}

void OtherTabModel::refreshWallpaper() {
  settings_.setAppleLaunchpadBlurWallpaperAccess(AppleLaunchpadWallpaperAccess::granted);
  settings_.saveAppleLaunchpadBlurWallpaperAccess();
  // Raised before the refresh starts, so that a completion that comes at once still leaves it
  // lowered. The completion holds the settings weakly and does not need the tab.
  settings_.isWallpaperFolderAccessRequestInProgress = true;
  QPointer<SettingsManager> settings(&settings_);
  settings_.refreshWallpaperSnapshots(kit::backend().screens().screens(), [settings] {
    if (settings) settings->isWallpaperFolderAccessRequestInProgress = false;
  });
}

void OtherTabModel::chooseBackgroundPicture() {
  kit::OpenPanel panel;
  panel.allowsMultipleSelection = false;
  panel.canChooseDirectories = false;
  panel.canChooseFiles = true;
  panel.allowedFileExtensions = pictureExtensions();
  panel.message = tr("Select a background image", "File picker dialog message");
  panel.prompt = tr("Select", "File picker dialog button");
  // Leaving the panel without a choice keeps the present picture and its bookmark.
  if (panel.runModal() != kit::ModalResponse::ok) return;
  const QUrl url = panel.url();
  if (!url.isValid() || !url.isLocalFile()) return;  // only files of this machine can be shown
  const std::optional<QByteArray> bookmark = kit::makeSecurityScopedBookmark(url);
  if (bookmark) {
    settings_.userDefaults().set(QStringLiteral("CustomBackgroundImageBookmark"), *bookmark);
  } else {
    // The picture is found through the bookmark first: an older one would show the previous
    // picture instead of the one just chosen.
    settings_.userDefaults().remove(QStringLiteral("CustomBackgroundImageBookmark"));
  }
  // The path is written last, so that whatever reacts to it finds the bookmark already replaced or
  // removed.
  settings_.setCustomBackgroundImagePath(url.toLocalFile());
}

void OtherTabModel::removeBackgroundPicture() {
  settings_.setCustomBackgroundImagePath(std::nullopt);
}

QString OtherTabModel::currentPictureText() const {
  // This test must come first, because the optional path is dereferenced below. A picture at
  // /Pictures/sea.png gives "Current: sea.png".
  if (!settings_.hasCustomBackgroundImage()) return {};
  const QString name = QUrl::fromLocalFile(*settings_.customBackgroundImagePath()).fileName();
  return tr("Current: %1", "Current image path").arg(name);
}

void OtherTabModel::setGlassTransparencyFromSlider(double value) {
  // Converting NaN or infinity to int is undefined in C++, so such values are dropped. Others are
  // rounded to the nearest whole number, with halves away from zero: 42.5 is stored as 43.
  if (!std::isfinite(value)) return;
  settings_.setLiquidGlassTransparency(static_cast<int>(std::round(value)));
}

QColor OtherTabModel::glassTintColor() const {
  const OptionalString stored = settings_.liquidGlassTintHex();
  if (!stored) return QColor(Qt::transparent);
  return colorFromHex(*stored).value_or(QColor(Qt::transparent));
}

void OtherTabModel::setGlassTintColor(const QColor& color) {
  settings_.setLiquidGlassTintHex(SettingsManager::tintHexString(color));
}

void OtherTabModel::pickGlassTintColor() {
  kit::ColorPanel panel;
  panel.showsAlpha = true;
  panel.color = glassTintColor();
  // Taken before the panel runs, because each colour picked overwrites the stored tint. An empty
  // value is kept as such, so Cancel can return to "no tint".
  const OptionalString before = settings_.liquidGlassTintHex();
  const std::weak_ptr<bool> alive = alive_;
  // The well and the glass follow the colour while it is being picked.
  panel.onChange = [this, alive](const QColor& color) {
    if (alive.lock()) setGlassTintColor(color);
  };
  const kit::ModalResponse response = panel.runModal();
  // runModal() returns after the panel has closed, and the tab may have gone in the meantime;
  // settings_ must not be reached through a dead model.
  if (!alive.lock()) return;
  if (response == kit::ModalResponse::ok) {
    setGlassTintColor(panel.color);
  } else if (settings_.liquidGlassTintHex() != before) {
    // Cancel puts back the tint there was, or none.
    settings_.setLiquidGlassTintHex(before);
  }
}

void OtherTabModel::resetGlassTint() {
  settings_.setLiquidGlassTintHex(std::nullopt);
}

// --- Triggers -------------------------------------------------------------------------------------

void OtherTabModel::setTilefoldVisibility(TilefoldVisibility visibility) {
  // Read before the write, since the hint depends on the transition: it appears when the
  // visibility goes from something else to hidden, and not when hidden is chosen again.
  const TilefoldVisibility old = settings_.tilefoldVisibility();
  settings_.setTilefoldVisibility(visibility);
  if (old == TilefoldVisibility::hidden) return;
  if (visibility == TilefoldVisibility::hidden) {
    // The flag is announced before the alert is shown, because runModal() would hold back
    // everything after it until the alert is closed.
    showHiddenVisibilityAlert_ = true;
    changed();
    presentHiddenVisibilityAlert();
  }
}

void OtherTabModel::presentHiddenVisibilityAlert() {
  auto alert = std::make_shared<kit::Alert>();
  alert->messageText = tr("How to use", "Alert title for Hidden Tilefold visibility");
  alert->informativeText = tr("Hidden visibility hint", "Instruction when Tilefold is hidden");
  alert->style = kit::Alert::Style::informational;
  alert->addButton(tr("OK", "Default alert OK button"));
  // The handler owns a reference to the alert, which keeps it alive after this function returns
  // while the sheet is open. There is one button, so the response is ignored.
  auto dismissed = [this, alive = std::weak_ptr<bool>(alive_), alert](int) {
    if (!alive.lock()) return;
    showHiddenVisibilityAlert_ = false;
    changed();
  };
  if (kit::Window* window = alertWindow()) {
    alert->beginSheetModal(*window, dismissed);
  } else {
    dismissed(alert->runModal());
  }
}

// Prefers the window the tab is in, then the visible settings window. Callers must expect null and
// run the alert without a parent in that case.
kit::Window* OtherTabModel::alertWindow() const {
  if (hostWindow) {
    if (kit::Window* window = hostWindow()) return window;
  }
  return shell_.visibleSettingsWindow();
}

void OtherTabModel::addDockTileAction(DockTileShortcutController& tile) {
  // Without a Dock icon of its own, the program has nothing to ask and the tile is added directly.
  if (!settings_.showsDockIcon()) {
    tile.addToDock();
    return;
  }
  showDockTileVisibilityAlert_ = true;
  changed();
  auto alert = std::make_shared<kit::Alert>();
  alert->messageText = tr("Add Launchpad style icon?",
                          "Alert title before pinning Dock tile while Tilefold is in the Dock");
  alert->informativeText = tr("Launchpad style Dock icon visibility alert",
                              "Alert body when Tilefold still appears in the Dock");
  alert->style = kit::Alert::Style::informational;
  alert->addButton(tr("Switch to Only menu bar", "Switch visibility then add Dock tile"));
  alert->addButton(tr("Add anyway", "Add Dock tile without changing visibility"));
  alert->addButton(tr("Cancel", "Cancel button"));
  QPointer<DockTileShortcutController> weakTile(&tile);
  SettingsManager* settings = &settings_;
  auto answered = [this, alive = std::weak_ptr<bool>(alive_), weakTile, settings, alert](int response) {
    // Only the flag belongs to the model. The answer itself works on the settings and the tile, so
    // it is carried out even if the tab was closed while the alert was open.
    if (alive.lock()) {
      showDockTileVisibilityAlert_ = false;
      changed();
    }
    // With the tile gone, no answer has an effect, so the visibility is not changed for a tile
    // that cannot be added.
    if (!weakTile) return;
    if (response == kit::Alert::firstButtonReturn) {
      settings->setTilefoldVisibility(TilefoldVisibility::menuBarOnly);
      weakTile->addToDock();
    } else if (response == kit::Alert::secondButtonReturn) {
      weakTile->addToDock();
    }
  };
  if (kit::Window* window = alertWindow()) {
    alert->beginSheetModal(*window, answered);
  } else {
    answered(alert->runModal());
  }
}

void OtherTabModel::switchToMenuBarOnlyAndAddDockTile(DockTileShortcutController& tile) {
  settings_.setTilefoldVisibility(TilefoldVisibility::menuBarOnly);
  tile.addToDock();
}

QString OtherTabModel::customOpenShortcutText() const {
  return settings_.customOpenShortcut().value_or(QString());
}

void OtherTabModel::setCustomOpenShortcut(const QString& text) {
  // The reverse of customOpenShortcutText(): an empty field is stored as "no shortcut", and no
  // shortcut is shown as an empty field.
  settings_.setCustomOpenShortcut(text.isEmpty() ? OptionalString() : OptionalString(text));
}

// --- Sheets ---------------------------------------------------------------------------------------

void OtherTabModel::performOnMainQueue(std::function<void()> action) {
  // The action runs even if the model is gone by then, so it must guard whatever it captures. An
  // empty function is ignored.
  kit::mainQueue().async([action = std::move(action)] {
    if (action) action();
  });
}
