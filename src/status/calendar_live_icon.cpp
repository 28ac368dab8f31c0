/*
 * Works out a token from day, locale and system generation, and treats a picture as current only
 * while its token matches. Lookups and time notifications queue a job on the render queue; it
 * takes the face from the disk cache or renders it, composes it with the stock icon and stores
 * picture and token together. The job then posts to the main queue, where the picture goes to the
 * icon caches and the catalogue. The mutex guards the picture, its token, the known paths and the
 * remembered path answers, and is held just for short reads and writes.
 */
#include "status/calendar_live_icon.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_icon.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/icon_cache.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/system_info.h"
#include "kit/system_time_events.h"
#include "settings/settings_manager.h"
#include "status/calendar_face_renderer.h"
#include "status/calendar_icon_cache_file.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kCalendarIdentifier = QStringLiteral("com.apple.iCal");

QString systemCalendarPath() { return kit::paths().system(QStringLiteral("/System/Applications/Calendar.app")); }

// Follows an alias to its target; a path that does not resolve is used as it stands.
QString resolved(const QString& path) { return resolveAliasTargetPath(path).value_or(path); }

// Set by shared() and cleared by the destructor of that same object, so instances made directly
// leave it alone.
CalendarLiveIcon* sharedInstance = nullptr;

}  // namespace

// Functions missing from the environment are filled in one by one, so a test can replace just the
// clock, say, and keep the other defaults.
CalendarLiveIcon::CalendarLiveIcon(AppManager& catalogue, SettingsManager& settings, IconCache& icons,
                                   IconCache& sizedIcons, Environment environment)
    : catalogue_(catalogue),
      settings_(settings),
      icons_(icons),
      sizedIcons_(sizedIcons),
      env_(std::move(environment)),
      renderQueue_(std::make_unique<kit::DispatchQueue>(QStringLiteral("com.tilefold.calendarliveicon.render"),
                                                        kit::DispatchQueue::Kind::Serial,
                                                        kit::QualityOfService::UserInitiated)) {
  if (!env_.now) env_.now = [] { return kit::clock().now(); };
  if (!env_.locale) env_.locale = [] { return QLocale::system(); };
  if (!env_.generation26) {
    // The version is read once here and captured, so the default answer stays the same for the
    // object's lifetime.
    const bool g26 = kit::backend().systemInfo().compatibilityVersion.major >= 26;
    env_.generation26 = [g26] { return g26; };
  }
  if (!env_.workspaceIcon) env_.workspaceIcon = [](const QString& path) { return applicationIconAt(path, 1024); };
  if (!env_.plate) env_.plate = [](bool g26) { return calendar_icon::emptyPlateImage(g26); };
  if (!env_.makeStyler) env_.makeStyler = [] { return calendar_icon::makeDockTileTextStyler(); };
  if (!env_.log) env_.log = [](const QString& line) { LogManager::shared().log(line); };
  // Icon lookups run on any thread; they read this copy, which the setting's observer keeps.
  enabled_ = settings_.showDynamicCalendarIcon();
  // The catalogue is the connection's context, so the connection can outlast this object. The weak
  // pointer is tested before a member is touched.
  QObject::connect(&settings_, &SettingsManager::settingChanged, &catalogue_,
                   [this, alive = std::weak_ptr<bool>(alive_)](const QString& name) {
                     if (!alive.expired() && name == u"showDynamicCalendarIcon") {
                       enabled_ = settings_.showDynamicCalendarIcon();
                     }
                   });
}

// The order matters: waiting first lets running jobs finish while the members still exist, and
// dropping alive_ then turns closures already posted to the main queue into no-ops.
CalendarLiveIcon::~CalendarLiveIcon() {
  renderQueue_->sync([] {});
  alive_.reset();
  for (const quint64 token : observerTokens_) kit::notificationCenter().removeObserver(token);
  if (sharedInstance == this) sharedInstance = nullptr;
}

CalendarLiveIcon& CalendarLiveIcon::shared() {
  if (!sharedInstance) {
    sharedInstance = new CalendarLiveIcon(AppManager::shared(), SettingsManager::shared(), IconCache::shared(),
                                          IconCache::sizedIcons());
  }
  return *sharedInstance;
}

CalendarLiveIcon* CalendarLiveIcon::sharedIfCreated() { return sharedInstance; }

void CalendarLiveIcon::start() {
  if (started_) return;
  started_ = true;
  // Observers are installed even with the setting off; each checks it when its notification comes,
  // so switching it on later needs no new registration.
  startObserving();
  if (settings_.showDynamicCalendarIcon()) scheduleRefresh();
}

void CalendarLiveIcon::startObserving() {
  // Existing tokens mean the observers are in place; a second set would queue each refresh twice.
  if (!observerTokens_.isEmpty()) return;
  for (const QString& name : {kit::kCalendarDayChangedNotification, kit::kSystemClockDidChangeNotification,
                              kit::kSystemTimeZoneDidChangeNotification, kit::kCurrentLocaleDidChangeNotification,
                              kit::kWorkspaceDidWakeNotification}) {
    observerTokens_ << kit::notificationCenter().addObserver(
        name, [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
          if (!alive.expired() && settings_.showDynamicCalendarIcon()) scheduleRefresh();
        });
  }
}

// Because the queue is serial, a burst of requests renders once: later jobs find the token current
// and return the stored picture. A job that yields no picture ends before the main queue is
// involved.
void CalendarLiveIcon::scheduleRefresh() {
  renderQueue_->async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (!loadOrRenderLiveIcon()) return;
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) applyCachedIcon();
    });
  });
}

void CalendarLiveIcon::waitForRenderQueue() { renderQueue_->sync([] {}); }

// 5 March 2025 under en_GB on the 26 generation gives "v36|2025-3-5|en_GB|26". A change in one
// part makes the stored picture stale.
QString CalendarLiveIcon::dayToken() const {
  const QDate date = env_.now().date();
  const QString day = date.isValid() ? QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day())
                                     : QStringLiteral("0-0-0");
  return QStringLiteral("v36|") + day + u'|' + env_.locale().name() + u'|' +
         (env_.generation26() ? QStringLiteral("26") : QStringLiteral("15"));
}

std::optional<QImage> CalendarLiveIcon::liveIcon(const QString& path, const std::optional<QString>& bundleIdentifier) {
  if (!enabled_) return std::nullopt;
  // A given identifier decides alone; the path is examined only when there is none.
  if (bundleIdentifier ? *bundleIdentifier != kCalendarIdentifier : !isCalendarAppPath(path)) return std::nullopt;
  const QString token = dayToken();
  std::optional<QImage> image;
  {
    std::lock_guard guard(lock_);
    // The path is remembered even on a miss, so that the render job queued below can take its
    // stock icon from it.
    knownCalendarPaths_.insert(path);
    if (cachedToken_ == token) image = cachedImage_;
  }
  if (!image) scheduleRefresh();
  return image;
}

// Answers, negative ones too, are remembered under both the path and its alias target. The bundle
// is read with the mutex released, so two threads may do the same lookup at once and store their
// answers in turn.
bool CalendarLiveIcon::isCalendarAppPath(const QString& path) {
  {
    std::lock_guard guard(lock_);
    if (const auto it = pathHandles_.constFind(path); it != pathHandles_.cend()) return *it;
  }
  const QString target = resolved(path);
  std::optional<bool> answer;
  if (target != path) {
    std::lock_guard guard(lock_);
    if (const auto it = pathHandles_.constFind(target); it != pathHandles_.cend()) answer = *it;
  }
  if (!answer) answer = bundleIdentifierAt(target) == kCalendarIdentifier;
  std::lock_guard guard(lock_);
  pathHandles_.insert(path, *answer);
  if (target != path) pathHandles_.insert(target, *answer);
  return *answer;
}

QStringList CalendarLiveIcon::calendarAppPaths() {
  QSet<QString> paths;
  {
    std::lock_guard guard(lock_);
    // Copied out under the mutex because isCalendarAppPath() below locks the same non-recursive
    // mutex; holding it across the loops would deadlock.
    paths = knownCalendarPaths_;
  }
  const auto consider = [&](const AppInfo& tile) {
    if (tile.isEmptyIcon || tile.isFolderTile()) return;
    if (tile.bundleIdentifier ? *tile.bundleIdentifier == kCalendarIdentifier : isCalendarAppPath(tile.path)) {
      paths.insert(tile.path);
    }
  };
  for (const AppInfo& tile : catalogue_.apps()) consider(tile);
  for (const Folder& folder : catalogue_.folders()) {
    for (const AppInfo& tile : folder.apps) consider(tile);
  }
  // The system's own copy is a last resort, used when neither earlier lookups nor the catalogue
  // gave a path.
  if (paths.isEmpty() && QFileInfo::exists(systemCalendarPath())) paths.insert(systemCalendarPath());
  return QStringList(paths.cbegin(), paths.cend());
}

// The setting and token are checked again because time has passed since the job was queued: a
// picture finished just before midnight and delivered after it no longer matches and is dropped.
void CalendarLiveIcon::applyCachedIcon() {
  if (!settings_.showDynamicCalendarIcon()) return;
  const QString token = dayToken();
  std::optional<QImage> image;
  {
    std::lock_guard guard(lock_);
    if (cachedToken_ == token) image = cachedImage_;
  }
  // The catalogue is asked first, so repeated refreshes with an unchanged picture stop here and
  // leave the caches alone.
  if (!image || !catalogue_.iconNeedsReplacing(kCalendarIdentifier, *image)) return;
  const QStringList paths = calendarAppPaths();
  {
    std::lock_guard guard(lock_);
    for (const QString& path : paths) knownCalendarPaths_.insert(path);
  }
  for (const QString& path : paths) {
    icons_.store(path, *image);
    // Sized entries for this path came from the previous picture, so they are pruned when the
    // full-size one is replaced.
    sizedIcons_.pruneKeys(path);
  }
  catalogue_.replaceIconOnMain(kCalendarIdentifier, *image);
}

void CalendarLiveIcon::restoreStockIcon() {
  const QStringList paths = calendarAppPaths();
  {
    std::lock_guard guard(lock_);
    // Picture and token go before the caches are pruned, so a lookup in between is not served the
    // old live picture from here.
    cachedImage_.reset();
    cachedToken_.reset();
    for (const QString& path : paths) knownCalendarPaths_.insert(path);
  }
  QImage stock;
  for (const QString& path : paths) {
    // With several paths, the icon of the last one visited is what the catalogue receives below.
    stock = env_.workspaceIcon(resolved(path));
    icons_.pruneKeys(path);
    sizedIcons_.pruneKeys(path);
  }
  if (paths.isEmpty()) stock = env_.workspaceIcon(systemCalendarPath());
  catalogue_.replaceIconOnMain(kCalendarIdentifier, stock);
}

bool CalendarLiveIcon::styled() {
  if (!stylerTried_) {
    // Noted before the attempt, so a null result is remembered too and the factory is not called
    // for each render.
    stylerTried_ = true;
    styler_ = env_.makeStyler();
  }
  return styler_ != nullptr;
}

// Runs on the render queue, which also owns the styler. Returns the stored picture when its token
// is current; otherwise it builds one and stores it under the token taken at the start.
std::optional<QImage> CalendarLiveIcon::loadOrRenderLiveIcon() {
  const QString token = dayToken();
  QSet<QString> known;
  {
    std::lock_guard guard(lock_);
    if (cachedToken_ == token && cachedImage_) return cachedImage_;
    known = knownCalendarPaths_;
  }
  QElapsedTimer elapsed;
  elapsed.start();
  QStringList sorted(known.cbegin(), known.cend());
  // A QSet has no fixed order; sorting makes the choice of stock icon repeatable, with the first
  // existing path winning.
  std::sort(sorted.begin(), sorted.end());
  QString stockPath = systemCalendarPath();
  for (const QString& path : sorted) {
    if (QFileInfo::exists(path)) {
      stockPath = path;
      break;
    }
  }
  QImage stock = env_.workspaceIcon(resolved(stockPath));
  const QDateTime now = env_.now();
  const QLocale locale = env_.locale();
  const bool g26 = env_.generation26();

  // styled() must run before styler_ is read further down, since it creates it. Its answer is part
  // of the disk token, which keeps styled and unstyled faces apart.
  const QString cacheToken = calendar_icon::diskCacheToken(token, styled());
  QString source = QStringLiteral("disk cache");
  auto stage = calendar_icon::loadDiskCache(cacheToken);
  if (!stage) {
    stage = calendar_icon::renderStage({now.date(), locale, stock, env_.plate(g26), styled(), g26});
    // Without a stage nothing is stored, so a later request tries again.
    if (!stage) return std::nullopt;
    // The disk keeps the stage and not the finished icon, so a cache hit still goes through the
    // composer and needs the stock icon loaded above.
    calendar_icon::writeDiskCache(*stage, cacheToken);
    source = QStringLiteral("render");
  }
  std::optional<calendar_icon::PerRepresentationFace> face;
  // A tile rectangle means the text is still to be styled over the face. Without one, or without a
  // plate, the composer gets no face.
  if (stage->tileRect) {
    if (const auto plate = env_.plate(g26)) {
      const auto [month, day] = calendar_icon::monthAndDayStrings(now.date(), locale);
      face = calendar_icon::PerRepresentationFace{*plate, month, day, *stage->tileRect};
    }
  }
  // The stage and the stock icon are handed over: the composer draws on them instead of copies.
  calendar_icon::LiveIconImage composed =
      g26 ? calendar_icon::composeLiveIcon26(std::move(stage->bitmap), face, std::move(stock), styler_.get())
          : calendar_icon::composeLiveIconLegacy(stage->bitmap, face, stock, styler_.get());
  // Tiles draw premultiplied ARGB pictures: converted here once (in place when the bitmap is not
  // shared), and not by each tile that shows it whenever the tiles are made.
  QImage bitmap = std::move(composed.bitmap);
  // Dropping the other holders of the pixels leaves `bitmap` as unshared as possible, which the
  // in-place conversion depends on.
  composed = {};
  stage.reset();
  bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
  {
    std::lock_guard guard(lock_);
    // Picture and token change under one lock, so a reader cannot pair a new picture with an old
    // token.
    cachedImage_ = bitmap;
    cachedToken_ = token;
  }
  env_.log(QStringLiteral("CALENDAR ICON: live icon ready (") + source + QStringLiteral(") in ") +
           QString::number(elapsed.elapsed()) + QStringLiteral(" ms"));
  return bitmap;
}
