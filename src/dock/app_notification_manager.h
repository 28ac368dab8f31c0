#pragma once
// The counts other programs show on their dock tiles, repeated on the launcher's tiles. While
// the feature is on and the launcher's window shows, the dock's badged tiles are read every 5 s
// and matched to the catalogue's applications by title (name, custom name, bundle file name,
// display name); the result is one dictionary from application path to count. Tiles ask for
// their count while they draw and hear `GridNotification::notificationBadgesChanged` when the
// counts change.
// Main thread only, except the walk, which runs on a background queue.

#include "catalogue/app_info.h"
#include "kit/dock_badges.h"
#include "kit/main_queue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AppManager;
class SettingsManager;

class AppNotificationManager {
 public:
  using TitleIndex = QHash<QString, QList<AppInfo>>;
  static constexpr double kPollInterval = 5.0;

  struct Sources {
    // The dock's badged tiles as a walk sees them (none: no dock to read).
    std::function<QList<kit::DockElement>()> dockChildren;
    // Whether the launcher's main window is visible.
    std::function<bool()> hasVisibleMainWindow;
    // Runs `work` off the main thread (none: on the caller).
    std::function<void(std::function<void()> work)> background;
  };

  // Starts monitoring at once when the setting is on.
  AppNotificationManager(SettingsManager& settings, AppManager& apps, Sources sources);
  ~AppNotificationManager();
  AppNotificationManager(const AppNotificationManager&) = delete;
  AppNotificationManager& operator=(const AppNotificationManager&) = delete;

  const QHash<QString, int>& badgeCounts() const { return badgeCounts_; }
  int badgeCount(const AppInfo& app) const;
  int badgeCountForFolder(const Folder& folder) const;

  // On: one read at once (the Accessibility prompt allowed), then the poll while the window
  // shows. Off: no poll and no counts. The setting itself is the settings object's.
  void setMonitoring(bool on);
  void updatePolling();
  void stopMonitoring();
  void refreshBadges(bool promptAllowed);
  bool isMonitoringEnabled() const { return isMonitoringEnabled_; }
  bool isPolling() const { return timer_.has_value(); }

  // The walk, as pure steps.
  TitleIndex buildTitleIndex(const QList<AppInfo>& apps);
  static void collectDockBadges(const kit::DockElement& element, const TitleIndex& index, QHash<QString, int>& counts);
  // The number a badge text stands for: its digits, or 1 when it has none (a dot, a mark, "0"
  // or a number too long to read); nothing for an empty text.
  static std::optional<int> countOfLabel(const QString& label);
  QString cachedDisplayName(const QString& path);
  // The badge reader's name of a desktop-file ID, from the catalogue alone: the Name of the
  // desktop entry with that ID, empty for an application whose title is the ID without
  // ".desktop" (its counts match it by title), none when no application of the catalogue
  // answers to it.
  static std::optional<QString> installedEntryName(const AppManager& apps, const QString& desktopEntryId);

  void publishBadgeCounts(const QHash<QString, int>& counts);
  void clearBadges();

 private:
  QList<AppInfo> collectCatalogueApps() const;
  void pollTick();

  SettingsManager& settings_;
  AppManager& apps_;
  Sources sources_;
  QHash<QString, int> badgeCounts_;
  std::optional<kit::TimerId> timer_;
  bool isMonitoringEnabled_ = false;
  std::mutex displayNameCacheLock_;
  QHash<QString, QString> displayNameCache_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
