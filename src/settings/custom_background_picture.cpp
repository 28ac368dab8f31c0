// The user's background picture: the chosen path and its bookmark, which file is used, and the
// picture decoded once at the largest screen's size for the background picture view.

#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/security_scope.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <QPointer>
#include <cmath>

namespace {
const QString kBookmarkKey = QStringLiteral("CustomBackgroundImageBookmark");
}  // namespace

// Gives the bookmarked file's path without opening access to it; that is left to the code that
// reads the file. A bookmark that fails to resolve, is stale or is not a local file is deleted, so
// later calls stop at the missing data.
std::optional<QString> SettingsManager::resolveCustomBackgroundImageBookmark() {
  const auto data = defaults_.data(kBookmarkKey);
  if (!data) return std::nullopt;
  const auto resolved = kit::resolveSecurityScopedBookmark(*data);
  if (!resolved || resolved->isStale || !resolved->url.isLocalFile()) {
    defaults_.remove(kBookmarkKey);
    return std::nullopt;
  }
  return resolved->url.toLocalFile();
}

// Tries the bookmark, then the plain path, then the bundled wallpaper. Only a bookmarked result
// asks for scoped access, and a protected picture without a usable bookmark ends at the wallpaper.
std::optional<SettingsManager::ResolvedPicture> SettingsManager::resolvedCustomPictureURL() {
  if (hasCustomBackgroundImage()) {
    if (auto bookmarked = resolveCustomBackgroundImageBookmark()) return ResolvedPicture{*bookmarked, true};
    // A chosen picture in a protected folder is read only through its bookmark.
    if (!isInProtectedHomeFolder(*customBackgroundImagePath_)) return ResolvedPicture{*customBackgroundImagePath_, false};
  }
  if (auto fallback = bundledDefaultWallpaperURL()) return ResolvedPicture{*fallback, false};
  return std::nullopt;
}

int SettingsManager::customPicturePixelSize(const QList<kit::ScreenInfo>& screens) {
  if (screens.isEmpty()) return 2048;
  int size = 0;
  for (const kit::ScreenInfo& screen : screens) {
    const double longer = std::max(screen.frame.width(), screen.frame.height()) * screen.backingScale;
    // The longer side in pixels, at least 1024: a 1440 × 900 screen at scale 2 gives 2880, an 800
    // × 600 one at scale 1 gives 1024.
    size = std::max(size, std::max(1024, static_cast<int>(std::ceil(longer))));
  }
  return size;
}

void SettingsManager::primeCustomPictureImage() {
  if (backgroundStyle_ != BackgroundStyle::colorfulBlur) return;
  const auto resolved = resolvedCustomPictureURL();
  if (!resolved) return;
  // A null image does not count as primed, so a failed decode is tried again at the next call.
  if (primedCustomPictureSourcePath == resolved->path && !primedCustomPictureImage.isNull()) return;
  const int size = customPicturePixelSize(kit::backend().screens().screens());
  const QUrl url = QUrl::fromLocalFile(resolved->path);
  if (!isHeifFamilyPicture(resolved->path)) {
    // Remembers whether access really began, so that the stop below only answers a start that
    // succeeded.
    const bool entered = resolved->needsSecurityScope && kit::startAccessingSecurityScopedResource(url);
    const QImage image = downsampledImage(resolved->path, size);
    if (!image.isNull()) {
      primedCustomPictureImage = image;
      primedCustomPictureSourcePath = resolved->path;
    }
    if (entered) kit::stopAccessingSecurityScopedResource(url);
    return;
  }
  // The manager may be gone before the decode ends. The worker therefore uses only copied values,
  // and `self` is tested on the main queue just before the result is stored.
  QPointer<SettingsManager> self(this);
  kit::MainQueue* main = mainQueue_;
  kit::DispatchQueue::global(kit::QualityOfService::Default).async([self, main, resolved = *resolved, url, size] {
    const bool entered = resolved.needsSecurityScope && kit::startAccessingSecurityScopedResource(url);
    const QImage image = downsampledImage(resolved.path, size);
    main->async([self, image, path = resolved.path] {
      if (self) self->storePrimedPictureImage(image, path);
    });
    if (entered) kit::stopAccessingSecurityScopedResource(url);
  });
}

// The style is checked again because it may have changed while the worker was decoding.
void SettingsManager::storePrimedPictureImage(const QImage& image, const QString& path) {
  if (backgroundStyle_ != BackgroundStyle::colorfulBlur) return;
  // A decode that finishes after the user chose another picture is not that picture.
  const auto resolved = resolvedCustomPictureURL();
  if (!resolved || resolved->path != path) return;
  primedCustomPictureImage = image;
  primedCustomPictureSourcePath = path;
}
