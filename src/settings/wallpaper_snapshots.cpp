// The per-screen wallpaper images of the settings object: stored JPEG snapshots shown at start,
// background refreshes that decode a desktop picture only when its fingerprint changed, the
// blurred backdrop of each screen, and the access to desktop pictures in protected folders.

#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "settings/launchpad_blur_filter.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <mutex>

namespace {

constexpr auto kDefaultDesktopPicture = "/System/Library/CoreServices/DefaultDesktop.heic";

// The choice is made for each picture, so when a HEIF desktop picture fails, a JPEG fallback still
// runs in the higher class.
kit::DispatchQueue& decodingQueue(const QString& path) {
  return kit::DispatchQueue::global(isHeifFamilyPicture(path) ? kit::QualityOfService::Default
                                                              : kit::QualityOfService::UserInitiated);
}

// A fingerprint taken for a larger need serves a smaller one, rewritten to the smaller size.
std::optional<WallpaperSourceFingerprint> usableStoredFingerprint(const std::optional<WallpaperSourceFingerprint>& stored,
                                                                  const QString& sourcePath, int pixelSize) {
  // A record taken at 2560 serves a need of 1440 and is returned with 1440, so it equals the
  // fingerprint a refresh then takes at 1440. Without the rewrite the comparison would fail on the
  // size alone and the picture would be decoded again. The other way round, a record of 1440
  // cannot serve 2560 and gives none.
  if (!stored || stored->url != QUrl::fromLocalFile(sourcePath) || stored->maxPixelSize < pixelSize) return std::nullopt;
  WallpaperSourceFingerprint used = *stored;
  used.maxPixelSize = pixelSize;
  return used;
}

std::optional<QString> snapshotURL(const QString& fileName) {
  const QString folder = kit::paths().applicationSupport;
  // Without a folder there is no snapshot path; callers then still decode and show the picture but
  // write no file.
  if (folder.isEmpty()) return std::nullopt;
  if (!QFileInfo::exists(folder)) QDir().mkpath(folder);  // a failure shows when writing
  return wallpaperSnapshotPath(fileName);
}

// Everything a job needs is worked out before it is queued, so the job reads no member of the
// settings object from its worker thread.
struct RefreshItem {
  int screenNumber = 0;
  std::optional<QString> source;
  std::optional<QString> fallback;  // the default picture, for a source that is the screen's own
  bool ownPicture = false;          // the source is the screen's own desktop picture
  int pixelSize = 256;
  std::optional<WallpaperSourceFingerprint> previous;
};

// One refresh of several screens: its group of jobs, its results queue and what they produced.
// The maps belong to the results queue.
struct RefreshRun {
  std::shared_ptr<kit::DispatchQueue> results;
  std::mutex mutex;
  // Counts decode jobs and result insertions alike, under the mutex, because the two finish on
  // different threads.
  int pending = 0;
  std::function<void()> whenDone;
  QHash<int, QImage> images;
  QHash<int, WallpaperSourceFingerprint> fingerprints;

  void enter() {
    std::lock_guard lock(mutex);
    ++pending;
  }
  void leave() {
    std::function<void()> done;
    {
      std::lock_guard lock(mutex);
      // Moving the closure out makes it run once. It also breaks an ownership cycle, since the
      // closure holds the run that holds it, and the run could not be freed otherwise.
      if (--pending == 0) done = std::move(whenDone);
    }
    if (done) results->async(std::move(done));
  }
};

void storeResult(const std::shared_ptr<RefreshRun>& run, int screenNumber, const QImage& image,
                 const std::optional<WallpaperSourceFingerprint>& fingerprint) {
  // The insertion is counted before the calling job leaves. For a last job the count goes 1, 2, 1
  // and then 0 inside the insertion, so it cannot reach zero between decoding and storing, and
  // whenDone is queued behind the final insertion.
  run->enter();
  run->results->async([run, screenNumber, image, fingerprint] {
    run->images.insert(screenNumber, image);
    if (fingerprint) {
      run->fingerprints.insert(screenNumber, *fingerprint);
    } else {
      run->fingerprints.remove(screenNumber);
    }
    run->leave();
  });
}

// The default picture in place of a screen's own that could not be decoded; no file is written.
void refreshScreenFallbackWallpaper(const std::shared_ptr<RefreshRun>& run, const QString& url, const RefreshItem& item) {
  const auto fingerprint = SettingsManager::wallpaperSourceFingerprint(url, item.pixelSize);
  // When the default picture is what the screen already shows, nothing is stored and the cached
  // image stays. A failed decode below leaves the screen unchanged in the same way.
  if (!(fingerprint && item.previous && *fingerprint == *item.previous)) {
    const QImage image = downsampledImage(url, item.pixelSize);
    if (!image.isNull()) storeResult(run, item.screenNumber, image, fingerprint);
  }
  // Pairs with the enter that refreshScreenWallpaper made before queuing this job.
  run->leave();
}

void refreshScreenWallpaper(const std::shared_ptr<RefreshRun>& run, const RefreshItem& item,
                            const std::optional<QString>& snapshot) {
  // Relies on refreshWallpaperSnapshots having skipped the items without a source.
  const QString url = *item.source;
  // Taken before the decode on purpose: if the file is replaced while it is being read, the record
  // describes the older file, and the next refresh notices the difference and decodes again.
  const auto fingerprint = SettingsManager::wallpaperSourceFingerprint(url, item.pixelSize);
  // A source that no longer exists has no fingerprint, so it goes on to a decode that fails and
  // from there to the fallback.
  if (fingerprint && item.previous && *fingerprint == *item.previous) {
    run->leave();
    return;
  }
  const QImage image = downsampledImage(url, item.pixelSize);
  if (!image.isNull()) {
    if (snapshot) writeWallpaperSnapshot(image, *snapshot, fingerprint);
    storeResult(run, item.screenNumber, image, fingerprint);
  } else if (item.fallback) {
    // The fallback counts as a job of its own, entered before this one leaves, so the group stays
    // open until it is done.
    run->enter();
    decodingQueue(*item.fallback).async([run, item] { refreshScreenFallbackWallpaper(run, *item.fallback, item); });
  }
  run->leave();
}

}  // namespace

// --- File locations -------------------------------------------------------------------------

std::optional<QString> SettingsManager::defaultDesktopPictureURL() const {
  const QString system = kit::paths().system(QString::fromLatin1(kDefaultDesktopPicture));
  const QFileInfo info(system);
  // The system's picture is preferred as long as it is a readable file. The bundled one may be
  // absent too, so callers have to expect none.
  if (info.isFile() && info.isReadable()) return system;
  return bundledDefaultWallpaperURL();
}

std::optional<QString> SettingsManager::defaultWallpaperSnapshotURL() const {
  return snapshotURL(defaultWallpaperSnapshotFileName);
}

std::optional<QString> SettingsManager::userWallpaperSnapshotURL(int screenNumber) const {
  return snapshotURL(userWallpaperSnapshotFileName(screenNumber));
}

std::optional<QString> SettingsManager::currentDefaultWallpaperSnapshotURL() const {
  const auto snapshot = defaultWallpaperSnapshotURL();
  const auto source = defaultDesktopPictureURL();
  if (!snapshot || !source) return std::nullopt;
  const QFileInfo info(*snapshot);
  // An outdated snapshot of the default picture is reported as none, which leads
  // loadDefaultWallpaperSnapshot to decode the source and write a new one.
  if (!info.isFile() || !info.isReadable() || !isSnapshotUpToDate(*snapshot, *source)) return std::nullopt;
  return snapshot;
}

std::optional<QString> SettingsManager::desktopImageURLForScreen(const kit::ScreenInfo& screen) const {
  // With no lookup function set, no screen has a picture of its own and the default picture takes
  // its place.
  return desktopImageURLForScreen_ ? desktopImageURLForScreen_(screen) : std::nullopt;
}

// --- Fingerprints ---------------------------------------------------------------------------

std::optional<WallpaperSourceFingerprint> SettingsManager::wallpaperSourceFingerprint(const QString& path, int pixelSize) {
  // Called from worker threads without an object, so it must not come to depend on member state.
  const QFileInfo info(path);  // reads through links
  if (!info.exists()) return std::nullopt;
  WallpaperSourceFingerprint fingerprint;
  // The path is recorded as given while size and date come from a link's target, so pointing the
  // link at a picture of another size or date changes the fingerprint.
  fingerprint.url = QUrl::fromLocalFile(path);
  fingerprint.fileSize = info.size();
  const QDateTime modified = info.lastModified();
  if (modified.isValid()) fingerprint.modificationDate = modified.toUTC();
  fingerprint.maxPixelSize = pixelSize;
  return fingerprint;
}

std::optional<WallpaperSourceFingerprint> SettingsManager::storedWallpaperFingerprint(const QString& snapshotPath) const {
  const auto data = defaults_.data(wallpaperSnapshotSourceKey(snapshotPath));
  if (!data) return std::nullopt;
  // A record that does not decode counts as absent, and the next refresh then decodes the picture
  // and replaces it.
  return decodeWallpaperSourceFingerprint(*data);
}

std::optional<WallpaperSourceFingerprint> SettingsManager::previousFingerprint(int screenNumber) const {
  // A fingerprint counts only together with a cached image. Otherwise a refresh would find the
  // picture unchanged, skip the decode and leave the screen with nothing to show.
  if (!cachedWallpaperImageByScreenNumber.contains(screenNumber)) return std::nullopt;
  const auto it = wallpaperSourceFingerprintByScreenNumber.constFind(screenNumber);
  if (it == wallpaperSourceFingerprintByScreenNumber.constEnd()) return std::nullopt;
  return *it;
}

// --- Start-up -------------------------------------------------------------------------------

namespace {

// A stored snapshot to show at start: what the main thread found, and what the decode made of it.
struct StoredSnapshot {
  // Stays 0 for the default picture's snapshot, whose screens are listed in StoredSnapshotsLoad
  // instead.
  int screenNumber = 0;
  QString path;
  int pixelSize = 256;
  std::optional<WallpaperSourceFingerprint> fingerprint;  // usable for the screen's source
  QImage image;
};

}  // namespace

// What the start shows before any source picture is decoded: the snapshots of the screens' own
// pictures and, for the other screens, the current snapshot of the default picture. The files
// are found and their fingerprints read here; they are decoded on a worker and shown when the
// main queue next turns, after which the refresh of every screen starts (it then finds their
// fingerprints and decodes only what changed).
struct SettingsManager::StoredSnapshotsLoad {
  QList<StoredSnapshot> screens;
  // Kept even when no usable snapshot exists, because loadDefaultWallpaperSnapshot then decodes
  // this picture itself.
  std::optional<QString> defaultSource;
  QList<kit::ScreenInfo> defaultScreens;  // the screens the default picture stands in for
  std::optional<StoredSnapshot> defaultSnapshot;
};

void SettingsManager::prepareWallpaperSnapshotsIfNeeded() {
  // One cached image is enough to skip the start-up load, and the flag keeps a second call from
  // starting another while the first is still decoding.
  if (backgroundStyle_ != BackgroundStyle::appleLaunchpadBlur || !cachedWallpaperImageByScreenNumber.isEmpty() ||
      isLoadingStoredWallpaperSnapshots_) {
    return;
  }
  StoredSnapshotsLoad load = storedWallpaperSnapshots();
  // Until showStoredWallpaperSnapshots clears this, loadWallpaperImage returns at once, which
  // avoids decoding a source whose snapshot is about to appear.
  isLoadingStoredWallpaperSnapshots_ = true;
  // The pointer is tested back on the main queue and not on the worker, where the object could
  // vanish between the test and its use. The queue is copied out for the same reason: the worker
  // must not read a member.
  QPointer<SettingsManager> self(this);
  kit::MainQueue* main = mainQueue_;
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([self, main, load]() mutable {
    // The closure is mutable, so the images go into its own copy of the load. A failed decode
    // leaves a null image, which the main-queue step passes over.
    for (StoredSnapshot& snapshot : load.screens) snapshot.image = downsampledImage(snapshot.path, snapshot.pixelSize);
    if (load.defaultSnapshot) {
      load.defaultSnapshot->image = downsampledImage(load.defaultSnapshot->path, load.defaultSnapshot->pixelSize);
    }
    main->async([self, load] {
      if (self) self->showStoredWallpaperSnapshots(load);
    });
  });
}

SettingsManager::StoredSnapshotsLoad SettingsManager::storedWallpaperSnapshots() const {
  StoredSnapshotsLoad load;
  const QList<kit::ScreenInfo> screens = kit::backend().screens().screens();
  int defaultSize = 0;
  for (const kit::ScreenInfo& screen : screens) {
    const auto url = desktopImageURLForScreen(screen);
    // A picture in a protected folder without granted access is treated like no picture. One
    // default image serves all such screens, so it takes the largest need: screens of 1440 and
    // 2560 share one of 2560.
    if (!url || !canReadWallpaper(*url)) {
      load.defaultScreens << screen;
      defaultSize = std::max(defaultSize, wallpaperSnapshotMaxPixelSize(screen));
      continue;
    }
    const int n = screen.number;
    const int size = wallpaperSnapshotMaxPixelSize(screen);
    const auto snapshot = userWallpaperSnapshotURL(n);
    // Such a screen enters neither list and stays without an image until the following refresh
    // decodes its source.
    if (!snapshot || !QFileInfo(*snapshot).isReadable()) continue;
    // The snapshot is used even when its record does not fit the current source. It then shows the
    // older picture for a moment, and the missing fingerprint makes the refresh decode the current
    // one.
    load.screens << StoredSnapshot{n, *snapshot, size, usableStoredFingerprint(storedWallpaperFingerprint(*snapshot), *url, size), {}};
  }
  load.defaultSource = defaultDesktopPictureURL();
  if (!load.defaultSource || load.defaultScreens.isEmpty()) return load;
  if (const auto snapshot = currentDefaultWallpaperSnapshotURL()) {
    load.defaultSnapshot = StoredSnapshot{
        0, *snapshot, defaultSize,
        usableStoredFingerprint(storedWallpaperFingerprint(*snapshot), *load.defaultSource, defaultSize), {}};
  }
  return load;
}

void SettingsManager::showStoredWallpaperSnapshots(const StoredSnapshotsLoad& load) {
  isLoadingStoredWallpaperSnapshots_ = false;
  // A screen that got its image meanwhile keeps it: it is newer than any snapshot.
  bool stored = false;
  for (const StoredSnapshot& snapshot : load.screens) {
    const int n = snapshot.screenNumber;
    if (snapshot.image.isNull() || cachedWallpaperImageByScreenNumber.contains(n)) continue;
    cachedWallpaperImageByScreenNumber.insert(n, snapshot.image);
    // Image and fingerprint change as a pair. An old fingerprint left beside a new image would
    // make a later refresh take that image for current.
    if (snapshot.fingerprint) {
      wallpaperSourceFingerprintByScreenNumber.insert(n, *snapshot.fingerprint);
    } else {
      wallpaperSourceFingerprintByScreenNumber.remove(n);
    }
    stored = true;
  }
  if (stored) setWallpaperSnapshotVersion(wallpaperSnapshotVersion_ + 1);
  loadDefaultWallpaperSnapshot(load);
  // Comes last because it compares against the fingerprints the steps above have just put in
  // place.
  refreshWallpaperSnapshots(kit::backend().screens().screens());
}

void SettingsManager::loadDefaultWallpaperSnapshot(const StoredSnapshotsLoad& load) {
  if (!load.defaultSource) return;
  QList<kit::ScreenInfo> screens;
  int size = 0;
  for (const kit::ScreenInfo& screen : load.defaultScreens) {
    // Screens that received an image during the decode drop out, and the size is worked out again
    // for those that remain, so it can be smaller than the one the load was prepared with.
    if (cachedWallpaperImageByScreenNumber.contains(screen.number)) continue;
    screens << screen;
    size = std::max(size, wallpaperSnapshotMaxPixelSize(screen));
  }
  if (screens.isEmpty()) return;
  if (load.defaultSnapshot && !load.defaultSnapshot->image.isNull()) {
    applyDefaultWallpaperImage(load.defaultSnapshot->image, load.defaultSnapshot->fingerprint, screens);
    return;
  }
  QPointer<SettingsManager> self(this);
  const auto snapshotPath = defaultWallpaperSnapshotURL();
  kit::MainQueue* main = mainQueue_;
  decodingQueue(*load.defaultSource).async([self, main, source = *load.defaultSource, size, screens, snapshotPath] {
    const QImage image = downsampledImage(source, size);
    // A failure here leaves the screens as they are; the refresh started right after this call
    // tries the default picture for them as well.
    if (image.isNull()) return;
    const auto fingerprint = SettingsManager::wallpaperSourceFingerprint(source, size);
    // The refreshes write no file for the default picture, so its snapshot is made here, for the
    // next start to find.
    if (snapshotPath) writeWallpaperSnapshot(image, *snapshotPath, fingerprint);
    main->async([self, image, fingerprint, screens] {
      if (self) self->applyDefaultWallpaperImage(image, fingerprint, screens);
    });
  });
}

void SettingsManager::applyDefaultWallpaperImage(const QImage& image,
                                                 const std::optional<WallpaperSourceFingerprint>& fingerprint,
                                                 const QList<kit::ScreenInfo>& screens) {
  for (const kit::ScreenInfo& screen : screens) {
    const int n = screen.number;
    const int s = wallpaperSnapshotMaxPixelSize(screen);
    cachedWallpaperImageByScreenNumber.insert(n, image);
    // An image made at 2560 gives a screen of 2560 a record of 2560 and a screen of 1440 one of
    // 1440, so both match in the next refresh. Where the image is too small for the screen, the
    // record is dropped and that refresh decodes a larger one.
    if (fingerprint && fingerprint->maxPixelSize >= s) {
      WallpaperSourceFingerprint copy = *fingerprint;
      copy.maxPixelSize = s;
      wallpaperSourceFingerprintByScreenNumber.insert(n, copy);
    } else {
      wallpaperSourceFingerprintByScreenNumber.remove(n);
    }
  }
  setWallpaperSnapshotVersion(wallpaperSnapshotVersion_ + 1);
}

// --- Refreshes ------------------------------------------------------------------------------

void SettingsManager::refreshWallpaperSnapshots(const QList<kit::ScreenInfo>& screens, std::function<void()> completion) {
  kit::MainQueue* main = mainQueue_;
  // The completion is queued rather than called directly, so a caller gets it through the main
  // queue whether or not there was anything to refresh.
  const auto finishWithoutStoring = [main, completion] {
    if (completion) main->async(completion);
  };
  if (screens.isEmpty()) {
    finishWithoutStoring();
    return;
  }
  const auto defaultPicture = defaultDesktopPictureURL();
  QList<RefreshItem> items;
  bool anything = false;
  for (const kit::ScreenInfo& screen : screens) {
    RefreshItem item;
    item.screenNumber = screen.number;
    const auto desktop = desktopImageURLForScreen(screen);
    const std::optional<QString> readable = desktop && canReadWallpaper(*desktop) ? desktop : std::nullopt;
    item.source = readable ? readable : defaultPicture;
    // A fallback makes sense only behind the screen's own picture; without one, the source already
    // is the default picture and would just be tried twice.
    item.fallback = readable ? defaultPicture : std::nullopt;
    item.ownPicture = readable.has_value();
    item.pixelSize = wallpaperSnapshotMaxPixelSize(screen);
    // Read here because the jobs run on workers, while the cached images and their fingerprints
    // are members changed on the main queue.
    item.previous = previousFingerprint(item.screenNumber);
    anything = anything || item.source || item.fallback;
    items << item;
  }
  if (!anything) {
    finishWithoutStoring();
    return;
  }

  auto run = std::make_shared<RefreshRun>();
  // A serial queue keeps the insertions in order ahead of whenDone and lets the run's maps do
  // without a lock.
  run->results = std::make_shared<kit::DispatchQueue>(QStringLiteral("Tilefold.wallpaperRefreshResults"),
                                                       kit::DispatchQueue::Kind::Serial,
                                                       kit::QualityOfService::UserInitiated);
  QPointer<SettingsManager> self(this);
  // On the results queue, after the last job of the group.
  run->whenDone = [run, main, self, completion] {
    const QHash<int, QImage> images = run->images;
    const QHash<int, WallpaperSourceFingerprint> fingerprints = run->fingerprints;
    // No images means that the pictures were unchanged or could not be read. The cache and the
    // version then stay as they are, but the completion is still delivered.
    if (images.isEmpty()) {
      if (completion) main->async(completion);
      return;
    }
    main->async([self, images, fingerprints, completion] {
      if (self) {
        self->log(QStringLiteral("WALLPAPER: refreshed snapshot for ") + QString::number(images.size()) +
                  QStringLiteral(" screen(s)"));
        for (auto it = images.begin(); it != images.end(); ++it) {
          self->cachedWallpaperImageByScreenNumber.insert(it.key(), it.value());
          if (fingerprints.contains(it.key())) {
            self->wallpaperSourceFingerprintByScreenNumber.insert(it.key(), fingerprints.value(it.key()));
          } else {
            self->wallpaperSourceFingerprintByScreenNumber.remove(it.key());
          }
        }
        self->setWallpaperSnapshotVersion(self->wallpaperSnapshotVersion_ + 1);
      }
      // Outside the test of self, so the caller hears of the end even when the settings object is
      // gone; when it exists, the cache is already up to date at this point.
      if (completion) completion();
    });
  };
  run->enter();  // held while the jobs are handed out, so that the group cannot empty early
  for (const RefreshItem& item : items) {
    if (!item.source) continue;
    // The screen's own picture gets its snapshot, also where no default picture exists to fall
    // back on.
    const auto snapshot = item.ownPicture ? userWallpaperSnapshotURL(item.screenNumber) : std::nullopt;
    run->enter();
    decodingQueue(*item.source).async([run, item, snapshot] { refreshScreenWallpaper(run, item, snapshot); });
  }
  run->leave();
}

void SettingsManager::cacheWallpaperImage(int screenNumber, const QImage& image,
                                          const std::optional<WallpaperSourceFingerprint>& fingerprint) {
  cachedWallpaperImageByScreenNumber.insert(screenNumber, image);
  if (fingerprint) {
    wallpaperSourceFingerprintByScreenNumber.insert(screenNumber, *fingerprint);
  } else {
    wallpaperSourceFingerprintByScreenNumber.remove(screenNumber);
  }
  setWallpaperSnapshotVersion(wallpaperSnapshotVersion_ + 1);
}

void SettingsManager::loadWallpaperImage(const kit::ScreenInfo& screen) {
  // The stored snapshots are on their way, and the refresh of every screen follows them.
  if (isLoadingStoredWallpaperSnapshots_) return;
  const int n = screen.number;
  const auto desktop = desktopImageURLForScreen(screen);
  // The same choice as in refreshWallpaperSnapshots: the screen's own picture when it may be read,
  // otherwise the default one.
  const bool ownPicture = desktop && canReadWallpaper(*desktop);
  const auto fallback = defaultDesktopPictureURL();
  const auto source = ownPicture ? desktop : fallback;
  if (!source) return;  // neither the screen's picture nor the default one
  const int size = wallpaperSnapshotMaxPixelSize(screen);
  const auto previous = previousFingerprint(n);
  const auto snapshot = ownPicture ? userWallpaperSnapshotURL(n) : std::nullopt;
  QPointer<SettingsManager> self(this);
  kit::MainQueue* main = mainQueue_;
  // Captures no member directly, so it can be copied into the worker's jobs; both the first decode
  // and the fallback hand over their result through it.
  const auto cacheOnMain = [self, main, n](const QImage& image, const std::optional<WallpaperSourceFingerprint>& fp) {
    main->async([self, n, image, fp] {
      if (self) self->cacheWallpaperImage(n, image, fp);
    });
  };
  decodingQueue(*source).async([url = *source, fallback, size, previous, snapshot, cacheOnMain] {
    const auto fingerprint = SettingsManager::wallpaperSourceFingerprint(url, size);
    // A match implies that an image was cached when this load began, so nothing goes to the main
    // queue and the version does not move.
    if (fingerprint && previous && *fingerprint == *previous) return;
    const QImage image = downsampledImage(url, size);
    if (!image.isNull()) {
      if (snapshot) writeWallpaperSnapshot(image, *snapshot, fingerprint);
      cacheOnMain(image, fingerprint);
      return;
    }
    // The default picture in place of one that failed, unless that was the default picture.
    if (!fallback || *fallback == url) return;
    // No snapshot path is passed on, so the default picture is not written under the screen's own
    // file name, where the next start would show it as that screen's picture.
    decodingQueue(*fallback).async([url = *fallback, size, previous, cacheOnMain] {
      const auto fallbackFingerprint = SettingsManager::wallpaperSourceFingerprint(url, size);
      if (fallbackFingerprint && previous && *fallbackFingerprint == *previous) return;
      const QImage fallbackImage = downsampledImage(url, size);
      if (!fallbackImage.isNull()) cacheOnMain(fallbackImage, fallbackFingerprint);
    });
  });
}

void SettingsManager::autoRefreshWallpaper(const std::optional<kit::ScreenInfo>& windowScreen) {
  if (backgroundStyle_ != BackgroundStyle::appleLaunchpadBlur) return;
  if (!compactMode_ && tilefoldOpeningScreenPreference_ == TilefoldOpeningScreenPreference::mainScreen) return;
  if (!windowScreen) return;
  const int n = windowScreen->number;
  // Repeated calls for the same screen stop here. Going from screen 1 to 2 and back to 1 passes
  // this test each time, but the cached image then prevents another load.
  if (lastAutoWallpaperRefreshScreenNumber == n) return;
  // Recorded before the load and whatever its outcome, so a picture that fails is not tried again
  // from here until another screen has come in between.
  lastAutoWallpaperRefreshScreenNumber = n;
  if (!cachedWallpaperImageByScreenNumber.contains(n)) loadWallpaperImage(*windowScreen);
}

std::optional<SettingsManager::LaunchpadBackdrop> SettingsManager::launchpadBackdropSource(
    const std::optional<kit::ScreenInfo>& screen) const {
  if (!screen) return std::nullopt;
  const int n = screen->number;
  const auto wallpaper = cachedWallpaperImageByScreenNumber.constFind(n);
  if (wallpaper == cachedWallpaperImageByScreenNumber.constEnd() || wallpaper->isNull()) return std::nullopt;
  // QImage copies share their pixels, so this is a cheap, self-contained description from which
  // the blur can be made without touching the settings object.
  LaunchpadBackdrop source{*wallpaper, screen->frame.size(), launchpadBlurColorSpace(*screen), {}};
  const auto cached = launchpadBackdropByScreenNumber.constFind(n);
  // The cache key changes when an image is replaced or altered, which reveals a new wallpaper
  // without comparing pixels. Size and colour space belong to the match because the blur is
  // computed for both.
  if (cached != launchpadBackdropByScreenNumber.constEnd() && cached->wallpaper.cacheKey() == wallpaper->cacheKey() &&
      cached->screenSize == source.screenSize && cached->colorSpace == source.colorSpace) {
    source.backdrop = cached->backdrop;
  }
  return source;
}

QImage SettingsManager::makeLaunchpadBackdrop(const LaunchpadBackdrop& source) {
  if (!source.backdrop.isNull()) return source.backdrop;
  const QImage backdrop = launchpadBlurredImage(source.wallpaper, source.colorSpace, source.screenSize.width(),
                                                source.screenSize.height());
  // A failed blur falls back to the plain wallpaper. That result is kept like a real backdrop, so
  // the blur is not attempted again until the wallpaper, the size or the colour space changes.
  return backdrop.isNull() ? source.wallpaper : backdrop;
}

void SettingsManager::keepLaunchpadBackdrop(int screenNumber, const LaunchpadBackdrop& made) {
  // Only while the screen still shows the wallpaper it was made from.
  const auto wallpaper = cachedWallpaperImageByScreenNumber.constFind(screenNumber);
  if (wallpaper == cachedWallpaperImageByScreenNumber.constEnd() || wallpaper->cacheKey() != made.wallpaper.cacheKey()) {
    return;
  }
  launchpadBackdropByScreenNumber.insert(screenNumber, made);
}

QImage SettingsManager::launchpadBackdropImage(const std::optional<kit::ScreenInfo>& screen) {
  auto source = launchpadBackdropSource(screen);
  if (!source) return {};
  // The blur runs on the calling thread and is waited for. The separate steps for looking up,
  // making and keeping allow the middle one to run elsewhere, since it works from its argument
  // alone.
  if (source->backdrop.isNull()) {
    source->backdrop = makeLaunchpadBackdrop(*source);
    keepLaunchpadBackdrop(screen->number, *source);
  }
  return source->backdrop;
}

// --- Folder access --------------------------------------------------------------------------

bool SettingsManager::canReadWallpaper(const QString& path) const {
  // The granted state matters only for pictures in protected folders; a picture elsewhere passes
  // without it.
  return !isInProtectedHomeFolder(path) || appleLaunchpadBlurWallpaperAccess_ == AppleLaunchpadWallpaperAccess::granted;
}

void SettingsManager::grantWallpaperFolderAccess(std::function<void()> completion) {
  const QList<kit::ScreenInfo> screens = kit::backend().screens().screens();
  // Where the desktop names no picture for any screen (no desktop settings, as under a bare X
  // server), the user is asked for one first.
  const bool desktopNamesOne = std::any_of(screens.begin(), screens.end(), [this](const kit::ScreenInfo& screen) {
    return desktopImageURLForScreen(screen).has_value();
  });
  // Comes before the refresh so that a picture chosen now can already be used by it. Its outcome
  // is not examined, so access is granted even when nothing was chosen.
  if (!desktopNamesOne && chooseDesktopPicture_) chooseDesktopPicture_();
  // Has to precede the refresh, which asks canReadWallpaper while it collects its items; set
  // later, pictures in protected folders would again be replaced by the default one.
  setAppleLaunchpadBlurWallpaperAccess(AppleLaunchpadWallpaperAccess::granted);
  saveAppleLaunchpadBlurWallpaperAccess();
  // Set before the refresh starts and cleared in its completion, which also arrives when there was
  // nothing to refresh, so the flag does not stay set in that case.
  isWallpaperFolderAccessRequestInProgress = true;
  QPointer<SettingsManager> self(this);
  refreshWallpaperSnapshots(screens, [self, completion] {
    if (self) self->isWallpaperFolderAccessRequestInProgress = false;
    if (completion) completion();
  });
}
