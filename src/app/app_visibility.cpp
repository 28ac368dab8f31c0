// Where the program shows itself, open at login, and hiding when another program comes forward.

#include "app/app_delegate.h"
#include "app/window_control.h"
#include "dock/dock_tile_shortcut_controller.h"

#include "kit/application.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/main_bundle.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/main_window_lookup.h"

#include <QDir>
#include <QFile>

namespace {

// Both registering and removing the login entry build their path from this name, so renaming it
// would leave an entry written under the old name behind.
const QString kAutostartFileName = QStringLiteral("tilefold.desktop");

// A desktop entry's Exec argument, quoted as the Desktop Entry rules ask.
QString quotedExecArgument(const QString& path) {
  QString escaped;
  for (QChar c : path) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') escaped += u'\\';
    escaped += c;
  }
  // In an Exec value a percent sign starts a field code such as %f, so a literal one is doubled:
  // /opt/50%/app becomes "/opt/50%%/app".
  escaped.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return u'"' + escaped + u'"';
}

}  // namespace

// Without the hook the item counts as hidden, so a mode that shows it still goes on to the setter.
bool WindowControl::isMenuBarItemVisible() const { return deps_.isMenuBarItemVisible && deps_.isMenuBarItemVisible(); }

// Turns the one visibility setting into two independent results, the tray item and the activation
// policy. For example, menuBarOnly gives a shown item with the policy for no Dock icon, and
// dockOnly gives no item with the regular policy.
void WindowControl::applyAppVisibility() {
  const TilefoldVisibility visibility = settings_.tilefoldVisibility();
  log(QStringLiteral("SettingsManager: Applying app visibility - ") + rawValue(visibility));
  // The modes without a Dock icon become accessory only outside a presentation through
  // presentation options. The answer is taken once per call, so this method has to run again after
  // that presentation starts or ends for the policy to follow.
  const kit::ActivationPolicy whenNoDockIcon = services_.isPresentedThroughPresentationOptions()
                                                   ? kit::ActivationPolicy::regular
                                                   : kit::ActivationPolicy::accessory;
  // These starting values are already the dockOnly result; the other cases change just what
  // differs from it.
  bool showItem = false;
  kit::ActivationPolicy policy = kit::ActivationPolicy::regular;
  QString changeLine;
  switch (visibility) {
    case TilefoldVisibility::dockOnly:
      changeLine = QStringLiteral("SettingsManager: Hiding menu bar (dock only)");
      break;
    case TilefoldVisibility::dockAndMenuBar:
      showItem = true;
      changeLine = QStringLiteral("SettingsManager: Showing menu bar (dock and menu bar)");
      break;
    case TilefoldVisibility::menuBarOnly:
      showItem = true;
      policy = whenNoDockIcon;
      changeLine = QStringLiteral("SettingsManager: Showing menu bar (menu bar only)");
      break;
    case TilefoldVisibility::hidden:
      policy = whenNoDockIcon;
      changeLine = QStringLiteral("SettingsManager: Hiding menu bar (hidden)");
      break;
  }
  // The setter and its log line run only on a real change, so repeated calls do not touch the tray
  // item. The policy below is set on every call.
  if (isMenuBarItemVisible() != showItem) {
    log(changeLine);
    // The tray item keeps "showHotCornersMenuBar" itself.
    if (deps_.setMenuBarItemVisible) deps_.setMenuBarItemVisible(showItem);
  }
  // The Dock icon has no counterpart on this desktop: the policy is kept as the program's state.
  kit::application().setActivationPolicy(policy);
  log(QStringLiteral("SettingsManager: App visibility applied successfully"));
}

QString WindowControl::autostartEntryPath() const {
  const QString folder = deps_.autostartFolder.isEmpty() ? kit::paths().home + QStringLiteral("/.config/autostart")
                                                         : deps_.autostartFolder;
  return folder + u'/' + kAutostartFileName;
}

// Brings the autostart entry in line with the setting. A success returns from inside its branch
// after posting the change notification; falling through to the last line means failure, which is
// logged without a notification and leaves the setting as it is.
void WindowControl::applyOpenAtLogin() {
  const QString path = autostartEntryPath();
  QString error;
  if (settings_.openAtLogin()) {
    const QString executable =
        deps_.executablePath.isEmpty() ? kit::backend().mainBundle().executablePath : deps_.executablePath;
    const QString folder = QFileInfo(path).absolutePath();
    // The entry is written anew on every call with the setting on, so the path of a moved
    // executable is corrected the next time this runs.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Tilefold\nExec=" +
                             quotedExecArgument(executable).toUtf8() + "\nX-GNOME-Autostart-enabled=true\n";
    if (!QDir().mkpath(folder)) {
      error = QStringLiteral("The folder %1 cannot be created.").arg(folder);
    } else if (const std::optional<QString> failed = kit::writeFileAtomically(path, entry)) {
      error = *failed;
    }
    if (error.isEmpty()) {
      log(QStringLiteral("SettingsManager: Registered Tilefold for launch at login"));
      kit::notificationCenter().post(hotCornersSettingsChangedNotification);
      return;
    }
  } else {
    // A file that is already absent counts as removed, so switching the setting off twice succeeds
    // both times.
    if (!QFile::exists(path) || QFile::remove(path)) {
      log(QStringLiteral("SettingsManager: Unregistered Tilefold from launch at login"));
      kit::notificationCenter().post(hotCornersSettingsChangedNotification);
      return;
    }
    error = QStringLiteral("The file %1 cannot be removed.").arg(path);
  }
  log(QStringLiteral("SettingsManager: Failed to update 'Open at login' – ") + error);
}

// Compares whole lines, trimmed and in lower case: "Hidden=TRUE" followed by a carriage return
// still disables the entry. An entry with neither line, even an empty one, counts as enabled.
bool autostartEntryEnabled(const QByteArray& entry) {
  for (const QByteArray& raw : entry.split('\n')) {
    const QByteArray line = raw.trimmed().toLower();
    if (line == "hidden=true" || line == "x-gnome-autostart-enabled=false") return false;
  }
  return true;
}

// A missing file means a definite no, while one that exists but cannot be opened gives no answer,
// so callers can tell "off" from "unknown".
std::optional<bool> readAutostartEntry(const QString& path) {
  QFile file(path);
  if (!file.exists()) return false;
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The entry is the program's own few lines; a file grown past any entry's size is read in part.
  return autostartEntryEnabled(file.read(1024 * 1024));
}

// Each early return is a reason to keep the window open. An activation without a known program
// skips the identity checks and can still hide the window.
void WindowControl::hideOnOtherAppActivation(const std::optional<kit::RunningApplication>& app) {
  if (!settings_.closeOnFocusLost()) return;
  if (settings_.isWallpaperFolderAccessRequestInProgress) return;
  if (isLaunchHoldActive()) return;
  // The end itself is outside the grace: with an end of 103.0, an activation at 102.9 is ignored
  // and one at 103.0 is handled.
  if (const auto graceEnd = services_.relaunchGraceEndsAtMediaTime();
      graceEnd && kit::clock().mediaTime() < *graceEnd) {
    return;
  }
  if (app) {
    // Activations of this process and of its Dock tile helper are not another program coming
    // forward.
    if (app->processIdentifier == kit::application().currentApplication().processIdentifier) return;
    if (app->bundleIdentifier == DockTileShortcutController::helperBundleIdentifier) return;
  }
  if (!findVisibleMainWindow()) return;
  // The launchpad exit is chosen only for a pending Dock launch outside compact mode, and the
  // choice applies equally to closing and to quitting.
  const bool launchpadExit = services_.isDockLaunchPending() && !settings_.compactMode();
  if (settings_.quitOnWindowClose()) closeWindowAndQuit(launchpadExit);
  else closeMainWindow(launchpadExit);
}
