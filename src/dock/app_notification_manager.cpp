/*
 * Turns the badge labels of the dock into a count per application path. A refresh takes the dock's
 * tiles and a copy of the catalogue, matches them by title, on the background runner when one is
 * given, and goes back to the main queue to publish. Publishing notifies only when the counts
 * differ from those held. A timer runs only while monitoring is on and the window shows; it stops
 * itself once the window is hidden, but updatePolling has to be called when the window appears
 * again.
 */
#include "dock/app_notification_manager.h"

#include "catalogue/app_manager.h"
#include "catalogue/desktop_entry_apps.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "settings/settings_manager.h"

#include <QFileInfo>
#include <QSet>
#include <limits>

AppNotificationManager::AppNotificationManager(SettingsManager& settings, AppManager& apps, Sources sources)
    : settings_(settings), apps_(apps), sources_(std::move(sources)) {
  if (settings_.showNotificationBadges()) {
    isMonitoringEnabled_ = true;
    updatePolling();
    refreshBadges(false);
  }
}

AppNotificationManager::~AppNotificationManager() {
  *alive_ = false;
  // At shutdown the backend, and the main queue with it, may be gone before this object. Callbacks
  // still waiting on the main queue find their weak pointer expired and do nothing.
  if (timer_ && kit::hasBackend()) kit::mainQueue().cancel(*timer_);
}

int AppNotificationManager::badgeCount(const AppInfo& app) const {
  if (app.isEmptyIcon || app.isFolderTile()) return 0;
  return badgeCounts_.value(app.path, 0);
}

int AppNotificationManager::badgeCountForFolder(const Folder& folder) const {
  qint64 sum = 0;
  for (const AppInfo& app : folder.apps) {
    if (app.isEmptyIcon || app.isFolderTile()) continue;
    sum += badgeCounts_.value(app.path, 0);
  }
  // Summed in 64 bits and capped, so very large badges give the greatest int and not a negative
  // number.
  return static_cast<int>(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

void AppNotificationManager::setMonitoring(bool on) {
  if (on) {
    refreshBadges(true);
    isMonitoringEnabled_ = true;
    updatePolling();
  } else {
    stopMonitoring();
  }
}

void AppNotificationManager::updatePolling() {
  const bool windowShows = sources_.hasVisibleMainWindow && sources_.hasVisibleMainWindow();
  if (isMonitoringEnabled_ && windowShows) {
    // A running timer is left alone, so repeated calls neither add a second one nor restart the
    // interval.
    if (timer_) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = kit::mainQueue().every(kPollInterval, [this, alive] {
      if (alive.lock()) pollTick();
    });
    refreshBadges(false);
    return;
  }
  if (timer_) kit::mainQueue().cancel(*timer_);
  timer_.reset();
}

void AppNotificationManager::pollTick() {
  if (sources_.hasVisibleMainWindow && sources_.hasVisibleMainWindow()) {
    refreshBadges(false);
  } else {
    // The window is hidden now; updatePolling finds the same and cancels the timer this tick came
    // from.
    updatePolling();
  }
}

void AppNotificationManager::stopMonitoring() {
  isMonitoringEnabled_ = false;
  if (timer_) kit::mainQueue().cancel(*timer_);
  timer_.reset();
  std::weak_ptr<bool> alive = alive_;
  // Clearing waits for a later turn of the main queue, so observers are not notified from inside
  // the caller's own call.
  kit::mainQueue().async([this, alive] {
    if (alive.lock()) clearBadges();
  });
}

void AppNotificationManager::refreshBadges(bool /*promptAllowed*/) {
  // Counts travel on the session bus: no permission to ask for. Without a dock to read (no bus)
  // the walk finds nothing and the counts are cleared.
  QList<kit::DockElement> children = sources_.dockChildren ? sources_.dockChildren() : QList<kit::DockElement>{};
  const QList<AppInfo> apps = children.isEmpty() ? QList<AppInfo>{} : collectCatalogueApps();
  std::weak_ptr<bool> alive = alive_;
  // The closure carries its own copies of the dock's tiles and the catalogue, so the walk does not
  // read the manager's main-thread state. With no dock tiles both lists are empty, and publishing
  // the empty result removes the old counts.
  auto work = [this, alive, children = std::move(children), apps] {
    QHash<QString, int> counts;
    if (!apps.isEmpty()) {
      const TitleIndex index = buildTitleIndex(apps);
      for (const kit::DockElement& child : children) collectDockBadges(child, index, counts);
    }
    kit::mainQueue().async([this, alive, counts] {
      if (alive.lock()) publishBadgeCounts(counts);
    });
  };
  if (sources_.background) {
    sources_.background(std::move(work));
  } else {
    work();
  }
}

// An application found both in the main list and in a folder is taken once, by path, and the first
// entry is kept.
QList<AppInfo> AppNotificationManager::collectCatalogueApps() const {
  QList<AppInfo> all;
  QSet<QString> seen;
  auto add = [&](const AppInfo& app) {
    if (seen.contains(app.path)) return;
    seen.insert(app.path);
    all.append(app);
  };
  for (const AppInfo& app : apps_.apps()) add(app);
  for (const Folder& folder : apps_.folders()) {
    for (const AppInfo& app : folder.apps) add(app);
  }
  return all;
}

QString AppNotificationManager::cachedDisplayName(const QString& path) {
  // The lock is needed because the title index, which fills this cache, can be built off the main
  // thread.
  std::lock_guard lock(displayNameCacheLock_);
  auto it = displayNameCache_.constFind(path);
  if (it != displayNameCache_.constEnd()) return *it;
  // What a file manager shows for the path: its file name with the bundle or entry extension
  // hidden.
  const QFileInfo info(path);
  QString name = info.fileName();
  for (const QLatin1String ext : {QLatin1String(".app"), QLatin1String(".desktop")}) {
    if (name.endsWith(ext)) {
      name.chop(ext.size());
      break;
    }
  }
  displayNameCache_.insert(path, name);
  return name;
}

std::optional<QString> AppNotificationManager::installedEntryName(const AppManager& apps,
                                                                   const QString& desktopEntryId) {
  // "org.example.Editor.desktop" gives "org.example.Editor"; 8 is the length of ".desktop". An ID
  // without that suffix is used whole and can then match by title only.
  const QString base =
      desktopEntryId.endsWith(QLatin1String(".desktop")) ? desktopEntryId.chopped(8) : desktopEntryId;
  std::optional<QString> found;
  // True when the entry itself is found; a title match is kept in `found` while the walk goes on.
  const auto consider = [&](const AppInfo& app) {
    if (app.isEmptyIcon || app.isFolderTile()) return false;
    if (isDesktopEntryPath(app.path) && app.bundleIdentifier &&
        *app.bundleIdentifier + QLatin1String(".desktop") == desktopEntryId) {
      found = app.name;
      return true;
    }
    if (!found && (app.name == base || app.displayName() == base || QFileInfo(app.path).completeBaseName() == base)) {
      found = QString();
    }
    return false;
  };
  for (const AppInfo& app : apps.apps()) {
    if (consider(app)) return found;
  }
  for (const Folder& folder : apps.folders()) {
    for (const AppInfo& app : folder.apps) {
      if (consider(app)) return found;
    }
  }
  return found;
}

AppNotificationManager::TitleIndex AppNotificationManager::buildTitleIndex(const QList<AppInfo>& apps) {
  TitleIndex index;
  index.reserve(apps.size() * 2);
  for (const AppInfo& app : apps) {
    if (app.isEmptyIcon || app.isFolderTile()) continue;
    QString fileTitle = QFileInfo(app.path).fileName();
    const int dot = fileTitle.lastIndexOf(QLatin1Char('.'));
    // "Editor.app" becomes "Editor". A dot in first place does not count, so ".hidden" is not cut
    // down to nothing.
    if (dot > 0) fileTitle.truncate(dot);
    const QString candidates[] = {app.name, app.displayName(), fileTitle, cachedDisplayName(app.path)};
    // The set drops repeated titles, so an application whose names are all alike is listed once
    // under that title. Two applications with the same title share one list.
    QSet<QString> titles;
    for (const QString& candidate : candidates) {
      const QString t = candidate.trimmed();
      if (!t.isEmpty()) titles.insert(t);
    }
    for (const QString& t : titles) index[t].append(app);
  }
  return index;
}

std::optional<int> AppNotificationManager::countOfLabel(const QString& label) {
  const QString s = label.trimmed();
  if (s.isEmpty()) return std::nullopt;
  QString digits;
  for (const QChar c : s) {
    if (c.isDigit()) digits.append(QChar(c.digitValue() + '0'));
  }
  bool ok = false;
  // "1,234" reads as 1234 and "99+" as 99. Without digits `ok` stays false, and toInt sets it
  // false for 3000000000, which is past the range of int; both give 1.
  const int n = digits.isEmpty() ? 0 : digits.toInt(&ok);
  if (!ok) return 1;
  return n >= 2 ? n : 1;
}

void AppNotificationManager::collectDockBadges(const kit::DockElement& element, const TitleIndex& index,
                                               QHash<QString, int>& counts) {
  if (element.statusLabel && element.title) {
    const std::optional<int> count = countOfLabel(*element.statusLabel);
    const QString title = element.title->trimmed();
    if (count && !title.isEmpty()) {
      const auto it = index.constFind(title);
      if (it != index.constEnd()) {
        // Every application with this title gets the count, and a later dock tile with the same
        // title replaces it rather than adding to it.
        for (const AppInfo& app : *it) counts.insert(app.path, *count);
      }
    }
  }
  for (const kit::DockElement& child : element.children) collectDockBadges(child, index, counts);
}

void AppNotificationManager::publishBadgeCounts(const QHash<QString, int>& counts) {
  if (counts == badgeCounts_) return;
  badgeCounts_ = counts;
  kit::notificationCenter().post(GridNotification::notificationBadgesChanged);
}

void AppNotificationManager::clearBadges() { publishBadgeCounts({}); }
