#pragma once
// The Calendar application's icon with today's month and day. One shared object: it recognises
// Calendar's tiles and paths, makes today's image on its own serial queue (from the cache file
// or by rendering), hands it to the icon caches and the catalogue on the main thread, refreshes
// it when the day, clock, time zone or locale changes or the machine wakes, and gives the stock
// icon back when the setting is turned off.

#include "status/calendar_icon_composer.h"
#include "status/calendar_stage.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {
class DispatchQueue;
}
class AppManager;
class IconCache;
class SettingsManager;

class CalendarLiveIcon {
 public:
  // What the object reads of the machine; each has the program's own default.
  struct Environment {
    std::function<QDateTime()> now;                             // the current local time
    std::function<QLocale()> locale;                            // the current locale
    std::function<bool()> generation26;                         // the system is of the 26 generation
    std::function<QImage(const QString& path)> workspaceIcon;   // the stock icon of a path
    std::function<std::optional<QImage>(bool generation26)> plate;
    std::function<std::unique_ptr<calendar_icon::DockTileTextStyler>()> makeStyler;
    std::function<void(const QString&)> log;
  };

  CalendarLiveIcon(AppManager& catalogue, SettingsManager& settings, IconCache& icons, IconCache& sizedIcons,
                   Environment environment = {});
  ~CalendarLiveIcon();
  static CalendarLiveIcon& shared();
  static CalendarLiveIcon* sharedIfCreated();

  // Start-up, once: observes the time notifications and refreshes when the setting is on.
  void start();
  void startObserving();
  // Enqueues one load-or-render job; any thread. The callers check the setting.
  void scheduleRefresh();
  // Today's image for a Calendar path, or none; any thread. A miss schedules a refresh.
  std::optional<QImage> liveIcon(const QString& path, const std::optional<QString>& bundleIdentifier);
  void applyCachedIcon();
  void restoreStockIcon();

  // The setting `showDynamicCalendarIcon` as last published on the main thread; any thread.
  bool isEnabled() const { return enabled_.load(); }

  // --- For the render queue and tests.
  QString dayToken() const;
  bool isCalendarAppPath(const QString& path);
  QStringList calendarAppPaths();
  std::optional<QImage> loadOrRenderLiveIcon();
  // Waits for the jobs enqueued so far.
  void waitForRenderQueue();

 private:
  bool styled();

  AppManager& catalogue_;
  SettingsManager& settings_;
  IconCache& icons_;
  IconCache& sizedIcons_;
  Environment env_;
  std::unique_ptr<kit::DispatchQueue> renderQueue_;
  std::atomic<bool> enabled_{false};
  bool started_ = false;
  QList<quint64> observerTokens_;

  mutable std::mutex lock_;
  QHash<QString, bool> pathHandles_;
  std::optional<QImage> cachedImage_;
  std::optional<QString> cachedToken_;
  QSet<QString> knownCalendarPaths_;

  // Made on the render queue at the first need, and kept (even when none could be made).
  bool stylerTried_ = false;
  std::unique_ptr<calendar_icon::DockTileTextStyler> styler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
