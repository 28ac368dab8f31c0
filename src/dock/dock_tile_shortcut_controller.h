#pragma once
// The companion Dock tile: a small program in the launcher's "Helpers" folder whose only job is to
// post the toggle notification when its tile is clicked. The controller finds it, pins it to the
// Dock by appending an entry to the Dock's "persistent-apps" and unpins it by removing every entry
// that points to it, watches the Dock's list (a 2 s poll and the Dock's change notification),
// keeps the companion's icon in line with the chosen application icon, and publishes what it saw.
// The Dock is the kit's stand-in: the list lives in its "com.apple.dock" domain, and its icon
// cache removal and restart are logged calls of the stand-in (no shell, no process ended).
// Main thread only, except the icon copy, which runs on its own serial queue.

#include "kit/main_queue.h"
#include "kit/notification_center.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DispatchQueue;
class DistributedNotificationCenter;
class DockStandIn;
class PendingWrites;
}  // namespace kit

class DockTileShortcutController : public QObject {
  Q_OBJECT

 public:
  static inline const QString toggleNotificationName = QStringLiteral("com.marvek.ostrel.app.dockTile.toggle");
  static inline const QString dockPreferencesChangedNotification = QStringLiteral("com.apple.dock.prefchanged");
  static inline const QString helperBundleIdentifier = QStringLiteral("com.marvek.ostrel.app.docktile");
  static inline const QString persistentAppsKey = QStringLiteral("persistent-apps");
  static inline const QString modCountKey = QStringLiteral("mod-count");
  // The companion's own desktop entry inside its bundle, offered to docks that take dropped entries.
  static inline const QString helperDesktopEntryName = QStringLiteral("tilefold-dock.desktop");
  static constexpr double kPollInterval = 2.0;
  static constexpr double kSettlingDuration = 10.0;

  // The application-icon store's operations on the companion's bundle.
  struct IconServices {
    std::function<bool(const QString& bundlePath)> appliedIconMatchesSelection;
    std::function<std::optional<QString>()> selectedIconPath;  // nothing: the program's own icon
    std::function<void(const QString& iconPath, const QString& bundlePath)> applyCustomIcon;
    std::function<void(const QString& bundlePath)> syncBundleIcon;

    QStringList unsetEntries() const;
  };

  struct Environment {
    std::function<QString()> bundlePath;  // the program's bundle (where "Helpers" lies)
    std::function<void(const QList<QUrl>&)> revealInFileManager;
    std::function<void(const QString&)> log;  // the system log
    // Where the companion's icon writes count as pending until done (none: nowhere).
    kit::PendingWrites* pendingWrites = nullptr;
  };

  // `distributed` null: no Dock change notification is observed.
  DockTileShortcutController(kit::DockStandIn& dock, kit::DistributedNotificationCenter* distributed,
                             Environment environment);
  ~DockTileShortcutController() override;

  // Over the kit's Dock stand-in, the backend's distributed centre and the running program's bundle.
  static DockTileShortcutController& shared();

  IconServices& iconServices() { return icons_; }

  bool isInDock() const { return isInDock_; }
  bool helperAvailable() const { return helperAvailable_; }
  bool isSettling() const { return isSettling_; }
  const std::optional<QString>& lastErrorMessage() const { return lastErrorMessage_; }
  bool isMonitoring() const { return pollTimer_.has_value(); }

  // The companion in `bundlePath`'s "Contents/Helpers" (a bundle) or "Helpers" (an installed
  // program): "Tilefold.app", else "Tilefold Dock.app"; empty when there is none.
  static QString helperAppPath(const QString& bundlePath);
  QString helperAppPath() const;
  // The companion's desktop entry, when it has one.
  static QString helperDesktopEntryPath(const QString& helperPath);

  void refresh();
  void startMonitoring();
  void stopMonitoring();
  bool isHelperInDock();
  bool addToDock();
  bool removeFromDock();
  void syncHelperIcon();
  void revealHelperInFinder();

  static QVariantMap makeDockEntry(const QString& helperPath);
  static bool isHelperEntry(const QVariantMap& entry, const QString& helperPath);
  bool writePersistentApps(const QVariantList& list);
  std::optional<QVariantList> readPersistentAppsFromFile();
  QVariantList readPersistentAppsFromPreferences();

  void beginSettling();
  void endSettling();

  // Texts shown to the user.
  static QString missingHelperText();
  static QString addFailedText();
  static QString removeHintText();
  static QString dragHintText();

 signals:
  // Any published value was assigned, or the companion's icon changed.
  void changed();

 private:
  QVariantList currentList();
  void pinChanged();
  void log(const QString& line) const;

  kit::DockStandIn& dock_;
  kit::DistributedNotificationCenter* distributed_;
  Environment env_;
  IconServices icons_;
  bool isInDock_ = false;
  bool helperAvailable_ = false;
  bool isSettling_ = false;
  std::optional<QString> lastErrorMessage_;
  std::optional<kit::TimerId> pollTimer_;
  std::optional<kit::TimerId> settleTimer_;
  std::optional<kit::ObserverToken> dockPrefObserver_;
  std::unique_ptr<kit::DispatchQueue> iconSyncQueue_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
