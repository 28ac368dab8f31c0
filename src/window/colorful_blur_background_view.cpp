/*
 * Shows a picture behind the window's content and rebuilds what lies over it when a watched
 * setting changes. A load first shows what the shared image cache or the primed picture can give,
 * then decodes and blurs on a background queue and returns to the main queue with the result. A
 * request key stops the same load from starting twice in a row, and a growing token drops results
 * that a newer request has overtaken. Late work holds a weak pointer to alive_ and tests it before
 * touching the view. Glass styles take no picture, and a gradient stands in when there is none to
 * show.
 */
#include "window/colorful_blur_background_view.h"

#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/security_scope.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/launchpad_blur_filter.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <QCache>
#include <QStringList>
#include <cmath>
#include <mutex>

namespace {

// Shared by the main thread and the decoding workers. Even a lookup changes QCache's order of use,
// so reads need the lock as well. Entries cost 1 by default, so the limit of six counts images,
// not bytes.
struct ImageCache {
  std::mutex mutex;
  QCache<QString, QImage> images{6};
};

ImageCache& imageCache() {
  static ImageCache cache;
  return cache;
}

// The last blur made on the main thread: its source (by identity), suffix and result.
struct BlurMemo {
  // QImage::cacheKey() is the same for copies that share their pixels and changes when an image is
  // modified, so equal keys mean equal content without comparing pixels.
  qint64 sourceKey = 0;
  QString suffix;
  QImage result;
};

BlurMemo& blurMemo() {
  static BlurMemo memo;
  return memo;
}

bool isGlassStyle(BackgroundStyle style) {
  return style == BackgroundStyle::realLiquidGlass || style == BackgroundStyle::transparentWhite ||
         style == BackgroundStyle::transparentBlack;
}

QString sizeText(QSizeF size) {
  return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

}  // namespace

// Sizes are grouped in steps so that small changes of the window keep the same cache key and need
// no new decode. For 700 × 500 points at scale 2, n is 1400 and (1400 + 255) / 256 is 6, which
// gives 1536. For 100 × 80 at scale 1 the floor of 256 applies.
int ColorfulBlurBackgroundView::maxPixelSize(QSizeF bounds, double scale) {
  const int n = static_cast<int>(std::max(bounds.width(), bounds.height()) * scale);
  const int m = n > 256 ? n : 256;
  return ((m + 255) / 256) * 256;
}

// The scale is cut to whole hundredths, so 2.0 becomes "|scale=200".
QString ColorfulBlurBackgroundView::baseKey(const QString& path, int maxPixelSize, double scale) {
  return path + QStringLiteral("|max=") + QString::number(maxPixelSize) + QStringLiteral("|scale=") +
         QString::number(static_cast<int>(scale * 100));
}

QImage ColorfulBlurBackgroundView::cachedImage(const QString& key) {
  ImageCache& cache = imageCache();
  std::lock_guard lock(cache.mutex);
  const QImage* image = cache.images.object(key);
  // Copied while the lock is held, since another thread's insert may delete the cached object once
  // it is released. The copy shares its pixels and is cheap. A null image means the key is not
  // there.
  return image ? *image : QImage();
}

void ColorfulBlurBackgroundView::cacheImage(const QString& key, const QImage& image) {
  ImageCache& cache = imageCache();
  std::lock_guard lock(cache.mutex);
  // The cache owns the new object and deletes it on eviction or when the key is inserted again. A
  // seventh key pushes out the least recently used entry.
  cache.images.insert(key, new QImage(image));
}

void ColorfulBlurBackgroundView::clearImageCache() {
  ImageCache& cache = imageCache();
  std::lock_guard lock(cache.mutex);
  cache.images.clear();
  blurMemo() = BlurMemo{};
}

QImage ColorfulBlurBackgroundView::blurredImage(const QImage& image, const std::optional<LaunchpadBlurSpec>& spec) {
  if (!spec) return image;
  BlurMemo& memo = blurMemo();
  if (memo.sourceKey == image.cacheKey() && memo.suffix == spec->cacheKeySuffix && !memo.result.isNull()) {
    return memo.result;
  }
  QImage result = launchpadBlurredImage(image, spec->colorSpace, spec->pointSize.width(), spec->pointSize.height());
  // A failed blur falls back to the plain picture. That is remembered too, so the same pair is not
  // tried again at once.
  if (result.isNull()) result = image;
  memo = BlurMemo{image.cacheKey(), spec->cacheKeySuffix, result};
  return result;
}

// The image view has to exist before the primed picture is shown, because showImage does nothing
// without it. Overlays come after it and so lie on top.
ColorfulBlurBackgroundView::ColorfulBlurBackgroundView(SettingsManager& settings) : settings_(settings) {
  const BackgroundStyle style = settings_.backgroundStyle();
  log(QStringLiteral("ColorfulBlurBackgroundView.makeNSView - style=") + rawValue(style) + QStringLiteral(", compact=") +
      (settings_.compactMode() ? QStringLiteral("true") : QStringLiteral("false")));
  if (isGlassStyle(style)) {
    log(QStringLiteral("ColorfulBlurBackgroundView.makeNSView - glass style detected; returning empty container"));
  } else {
    ensureBackgroundImageView();
    // The primed picture shows at once, when it is the picture this view is about to load.
    const QImage primed = settings_.primedCustomPictureImage;
    const auto resolved = settings_.resolvedCustomPictureURL();
    if (!primed.isNull() && resolved && settings_.primedCustomPictureSourcePath == resolved->path) {
      showImage(blurredImage(primed, launchpadBlurSpec()), scale());
    }
    installImageOverlays();
    logSubviews(QStringLiteral("makeNSView-end"));
  }
  // The lambda holds a bare pointer to this view while the settings object is the connection's
  // context, so the connection is kept for the destructor to cut.
  connection_ = settings_.observe({SettingName::backgroundStyle, SettingName::applyBlur,
                                   SettingName::applyLaunchpadBlurToBackgroundImage, SettingName::imageDimmingEnabled,
                                   SettingName::imageLighteningEnabled, SettingName::customBackgroundImagePath},
                                  &settings_, [this] { update(); });
  if (!isGlassStyle(style)) {
    // The first load waits for a later turn of the main queue, when the view has its size.
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) asyncLoad();
    });
  }
}

// Without this, a setting changed after the view is gone would call update() on a dead object.
// Queued work needs no cancelling: alive_ ends with the view and its weak pointers expire.
ColorfulBlurBackgroundView::~ColorfulBlurBackgroundView() { QObject::disconnect(connection_); }

void ColorfulBlurBackgroundView::log(const QString& line) const { LogManager::shared().log(line); }

// Uses the window's own screen, then the main screen, then 2.0, so a view that is not yet in a
// window still gets a usable scale.
double ColorfulBlurBackgroundView::scale() const {
  if (kit::Window* w = window()) {
    if (auto screen = w->screen()) return screen->backingScale;
  }
  if (auto screen = kit::backend().screens().mainScreen()) return screen->backingScale;
  return 2.0;
}

void ColorfulBlurBackgroundView::update() {
  const BackgroundStyle style = settings_.backgroundStyle();
  log(QStringLiteral("ColorfulBlurBackgroundView.updateNSView - style=") + rawValue(style) + QStringLiteral(", compact=") +
      (settings_.compactMode() ? QStringLiteral("true") : QStringLiteral("false")));
  if (isGlassStyle(style)) {
    int removed = 0;
    if (imageView_) {
      // Once the view is let go, showImage returns without doing anything until a picture style
      // makes a new one.
      imageView_->removeFromSuperview();
      imageView_.reset();
      ++removed;
    }
    if (blur_) {
      blur_->removeFromSuperview();
      blur_.reset();
      ++removed;
    }
    // Read before the gradient is taken away on the next line, as the log reports whether there
    // was one.
    const bool clearedLayer = layer()->isGradientLayer();
    layer()->setGradient(std::nullopt);
    log(QStringLiteral("ColorfulBlurBackgroundView.updateNSView - glass style; removed subviews=") +
        QString::number(removed) + QStringLiteral(", cleared layer=") +
        (clearedLayer ? QStringLiteral("true") : QStringLiteral("false")));
    return;
  }
  // The order matters: asyncLoad may show a cached picture at once and needs the image view for
  // it.
  ensureBackgroundImageView();
  asyncLoad();
  installImageOverlays();
  logSubviews(QStringLiteral("updateNSView-end"));
}

void ColorfulBlurBackgroundView::layout() {
  // Children fill the view. This only refits them; the decode size is worked out again the next
  // time asyncLoad runs.
  for (const kit::ViewPtr& child : subviews()) child->setFrame(bounds());
}

// Runs on the main thread and may show a picture twice: at once from memory, then again when the
// worker is done.
void ColorfulBlurBackgroundView::asyncLoad() {
  const QSizeF size = bounds().size();
  if (size.width() < 2 || size.height() < 2) {
    // One retry is enough: calls that come while it is pending return here instead of queuing more
    // timers.
    if (isWaitingForBounds_) return;
    isWaitingForBounds_ = true;
    log(QStringLiteral("ColorfulBlurBackgroundView.asyncLoad - bounds not ready (") + sizeText(size) +
        QStringLiteral("); retrying"));
    // Held weakly: a view that went away before it got a size is not retried.
    kit::mainQueue().after(0.05, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired()) return;
      // Cleared before the superview test, so a view that is put back later can start waiting
      // again.
      isWaitingForBounds_ = false;
      if (!superview()) return;  // taken out of its place: nothing to show it in
      asyncLoad();
    });
    return;
  }
  const BackgroundStyle style = settings_.backgroundStyle();
  const double s = scale();
  const int maxPixels = maxPixelSize(size, s);

  std::optional<QString> path;
  bool scoped = false;
  if (settings_.hasCustomBackgroundImage()) {
    if (auto bookmarked = settings_.resolveCustomBackgroundImageBookmark()) {
      path = bookmarked;
      scoped = true;
    }
  }
  // A custom picture whose bookmark does not resolve is tried by its stored path, unscoped. The
  // bundled wallpaper is used only when no custom picture is set.
  if (!path) path = settings_.hasCustomBackgroundImage() ? settings_.customBackgroundImagePath() : bundledDefaultWallpaperURL();
  if (!path) {
    if (layer()->isGradientLayer()) return;
    applyGradientFallback();
    log(QStringLiteral("ColorfulBlurBackgroundView.asyncLoad - no URL; applied gradient fallback"));
    return;
  }
  // In a protected folder a picture is read only through its bookmark; a plain path there goes to
  // the gradient without being opened.
  if (!scoped && isInProtectedHomeFolder(*path)) {
    if (layer()->isGradientLayer()) return;
    applyGradientFallback();
    log(QStringLiteral("ColorfulBlurBackgroundView.asyncLoad - protected path; applied gradient fallback"));
    return;
  }

  const QString base = baseKey(*path, maxPixels, s);
  const std::optional<LaunchpadBlurSpec> spec = launchpadBlurSpec();
  // Without a blur both keys are equal, and the decoded and shown pictures share one entry.
  const QString full = spec ? base + spec->cacheKeySuffix : base;

  if (const QImage shown = cachedImage(full); !shown.isNull()) {
    showImage(shown, s);
  } else {
    // The finished picture is missing, but the unblurred one may be at hand, as after the blur
    // setting changes. Blurring it here shows something before the worker finishes.
    QImage known = cachedImage(base);
    // The primed picture counts only when it was decoded from this very file.
    if (known.isNull() && settings_.primedCustomPictureSourcePath == *path) known = settings_.primedCustomPictureImage;
    if (!known.isNull()) {
      cacheImage(base, known);
      const QImage blurred = blurredImage(known, spec);
      cacheImage(full, blurred);
      showImage(blurred, s);
    }
  }

  // Repeated updates that change neither picture, size step, scale nor blur, such as switching an
  // overlay, end here. Otherwise the new token makes results of earlier requests stale.
  if (lastRequestKey_ == full) return;
  lastRequestKey_ = full;
  const quint64 token = ++requestToken_;
  kit::MainQueue* main = &kit::mainQueue();
  std::weak_ptr<bool> alive = alive_;
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated)
      .async([this, alive, main, path = *path, scoped, maxPixels, base, spec, full, token, style, s] {
        const QUrl url = QUrl::fromLocalFile(path);
        const bool entered = scoped && kit::startAccessingSecurityScopedResource(url);
        const QImage decoded = downsampledImage(path, maxPixels);
        // Access is ended only if it was begun, which keeps the start and stop calls in pairs, and
        // only after the file has been read.
        if (entered) kit::stopAccessingSecurityScopedResource(url);
        QImage result;
        if (!decoded.isNull()) {
          // Stored before the token is checked, so an overtaken request, or one whose view is
          // gone, still leaves its picture for later use.
          cacheImage(base, decoded);
          result = decoded;
          if (spec) {
            // Calls the blur directly and not through blurredImage, whose memo has no lock and
            // belongs to the main thread.
            const QImage blurred = launchpadBlurredImage(decoded, spec->colorSpace, spec->pointSize.width(),
                                                         spec->pointSize.height());
            if (!blurred.isNull()) result = blurred;
          }
          cacheImage(full, result);
        }
        // A null result is passed on as well; it tells applyDecodedImage that decoding failed.
        main->async([this, alive, token, style, result, s] {
          if (!alive.expired()) applyDecodedImage(token, style, result, s);
        });
      });
}

void ColorfulBlurBackgroundView::applyDecodedImage(quint64 token, BackgroundStyle style, const QImage& image, double s) {
  // Workers may finish in a different order than they were started, so only the newest request may
  // change what is shown.
  if (token != requestToken_) return;
  // The style is the one captured when the request was made.
  if (style != BackgroundStyle::colorfulBlur) return;
  if (!window()) return;
  if (!image.isNull()) {
    showImage(image, s);
    return;
  }
  if (layer()->isGradientLayer()) return;
  applyGradientFallback();
  log(QStringLiteral("ColorfulBlurBackgroundView.asyncLoad - decode failed; applied gradient fallback"));
}

std::optional<ColorfulBlurBackgroundView::LaunchpadBlurSpec> ColorfulBlurBackgroundView::launchpadBlurSpec() const {
  if (!settings_.applyLaunchpadBlurToBackgroundImage()) return std::nullopt;
  std::optional<kit::ScreenInfo> screen = window() ? window()->screen() : std::nullopt;
  if (!screen) screen = kit::backend().screens().mainScreen();
  if (!screen) return std::nullopt;
  LaunchpadBlurSpec spec;
  spec.pointSize = screen->frame.size();
  spec.colorSpace = launchpadBlurColorSpace(*screen);
  const QString spaceName = spec.colorSpace.isValid() && !spec.colorSpace.description().isEmpty()
                                ? spec.colorSpace.description()
                                : QStringLiteral("-");
  // The blur depends on screen size and colour space, so both are in the key and another screen
  // gets its own entry. A 1440 × 900 point screen without a named space gives
  // "|launchpadBlur=1440x900|-".
  spec.cacheKeySuffix = QStringLiteral("|launchpadBlur=") + QString::number(static_cast<int>(spec.pointSize.width())) +
                        QLatin1Char('x') + QString::number(static_cast<int>(spec.pointSize.height())) +
                        QLatin1Char('|') + spaceName;
  return spec;
}

void ColorfulBlurBackgroundView::ensureBackgroundImageView() {
  if (imageView_) return;
  imageView_ = std::make_shared<kit::View>();
  const kit::LayerPtr& l = imageView_->layer();
  l->setName(QStringLiteral("TilefoldBackgroundImageView"));
  l->setActionsDisabled(true);
  // Aspect fill draws past the edges when the shapes differ, so the layer must clip: a 1600 × 900
  // picture in an 800 × 800 view is drawn about 1422 wide.
  l->setMasksToBounds(true);
  l->setContentsGravity(kit::ContentsGravity::ResizeAspectFill);
  l->setMinificationFilter(kit::MinificationFilter::Trilinear);
  l->setContentsScale(scale());
  imageView_->setFrame(bounds());
  // Index 0 keeps the picture under overlays that are already there.
  insertSubview(imageView_, 0);
}

void ColorfulBlurBackgroundView::showImage(const QImage& image, double s) {
  if (!imageView_) return;
  // Changes the layer without implicit animations, so a new picture replaces the old one at once
  // instead of fading in.
  kit::Transaction::withoutActions([&] {
    const kit::LayerPtr& l = imageView_->layer();
    l->setContentsScale(s);
    l->setContentsGravity(kit::ContentsGravity::ResizeAspectFill);
    l->setContents(image);
  });
}

// Overlays are removed and built anew each time, so a changed setting leaves no old one behind. At
// most one is installed: blur wins over dimming, dimming over lightening, and the Launchpad blur
// rules out all three.
void ColorfulBlurBackgroundView::installImageOverlays() {
  // Goes through the addresses of the members so that reset() empties the members themselves, not
  // copies.
  for (kit::ViewPtr* overlay : {&dim_, &lighten_}) {
    if (*overlay) (*overlay)->removeFromSuperview();
    overlay->reset();
  }
  if (blur_) blur_->removeFromSuperview();
  blur_.reset();
  if (settings_.applyLaunchpadBlurToBackgroundImage()) return;
  const auto sheet = [this](const QString& name, const QColor& color) {
    auto view = std::make_shared<kit::View>();
    view->layer()->setName(name);
    view->layer()->setActionsDisabled(true);
    view->layer()->setBackgroundColor(color);
    view->setFrame(bounds());
    addSubview(view);
    return view;
  };
  if (settings_.applyBlur()) {
    blur_ = std::make_shared<kit::VisualEffectView>();
    blur_->layer()->setName(QStringLiteral("VisualEffectView"));
    blur_->setMaterial(kit::VisualEffectMaterial::hudWindow);
    blur_->setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
    blur_->setState(kit::VisualEffectState::active);
    blur_->setEmphasized(true);
    blur_->setAlphaValue(0.6);
    blur_->setFrame(bounds());
    addSubview(blur_);
  } else if (settings_.imageDimmingEnabled()) {
    dim_ = sheet(QStringLiteral("TilefoldDimOverlay"), QColor::fromRgbF(0, 0, 0, 0.5));
  } else if (settings_.imageLighteningEnabled()) {
    lighten_ = sheet(QStringLiteral("TilefoldLightenOverlay"), QColor::fromRgbF(1, 1, 1, 0.8));
  }
}

// Replaces whatever gradient the layer has. Callers test isGradientLayer() first, so repeated
// failures neither set it again nor fill the log.
void ColorfulBlurBackgroundView::applyGradientFallback() {
  kit::LayerGradient gradient;
  gradient.colors = {QColor::fromRgbF(0.0, 0.478, 1.0, 0.3), QColor::fromRgbF(0.686, 0.322, 0.871, 0.3)};
  gradient.locations = {0.0, 1.0};
  // From the bottom left to the top right, as the platform's unflipped layer draws (0, 0)-(1, 1).
  gradient.startPoint = QPointF(0, 1);
  gradient.endPoint = QPointF(1, 0);
  layer()->setGradient(gradient);
}

void ColorfulBlurBackgroundView::logSubviews(const QString& tag) {
  QStringList names;
  for (const kit::ViewPtr& child : subviews()) {
    // Unnamed layers are listed as "View", so the list still shows how many children there are and
    // in what order.
    names << (child->layer()->name().isEmpty() ? QStringLiteral("View") : child->layer()->name());
  }
  const QString list = names.isEmpty() ? QStringLiteral("[]")
                                       : QStringLiteral("[\"") + names.join(QStringLiteral("\", \"")) + QStringLiteral("\"]");
  log(QStringLiteral("ColorfulBlurBackgroundView.") + tag + QStringLiteral(" - subviews=") + list);
}
