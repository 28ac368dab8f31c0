#pragma once
// The background picture behind the compact window's tiles ("Background picture"): the user's
// picture, or the bundled default, decoded off the main thread at the size the window needs (in
// steps of 256 pixels), optionally blurred like the former Launchpad, kept in a small process-wide
// cache, with a blur, dimming or lightening overlay; a blue-to-purple gradient when no picture can
// be read. It writes its decisions to the session log. Main thread only.

#include "kit/view.h"
#include "kit/visual_effect_view.h"
#include "settings/settings_options.h"

#include <QColorSpace>
#include <QImage>
#include <QMetaObject>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class SettingsManager;

class ColorfulBlurBackgroundView : public kit::View {
 public:
  struct LaunchpadBlurSpec {
    QSizeF pointSize;
    QColorSpace colorSpace;
    QString cacheKeySuffix;
  };

  explicit ColorfulBlurBackgroundView(SettingsManager& settings);
  ~ColorfulBlurBackgroundView() override;

  // The decode size for a container: the longer side in pixels, at least 256, rounded up to a
  // multiple of 256.
  static int maxPixelSize(QSizeF bounds, double scale);
  // Cache keys: "<path>|max=<size>|scale=<scale × 100>", and the blur spec's suffix after it.
  static QString baseKey(const QString& path, int maxPixelSize, double scale);
  // The blurred image, from a one-entry memo when the same image and suffix come again.
  static QImage blurredImage(const QImage& image, const std::optional<LaunchpadBlurSpec>& spec);
  // The process-wide cache of decoded and shown images (6 entries); any thread.
  static QImage cachedImage(const QString& key);
  static void cacheImage(const QString& key, const QImage& image);
  static void clearImageCache();

  // What it shows now.
  kit::View* backgroundImageView() const { return imageView_.get(); }
  kit::View* dimOverlay() const { return dim_.get(); }
  kit::View* lightenOverlay() const { return lighten_.get(); }
  kit::VisualEffectView* blurOverlay() const { return blur_.get(); }
  bool showsGradient() const { return layer()->isGradientLayer(); }
  // How many background requests were started (each new picture or size starts one).
  int requestCount() const { return static_cast<int>(requestToken_); }
  std::optional<LaunchpadBlurSpec> launchpadBlurSpec() const;

  void update() override;
  void layout() override;

 private:
  void asyncLoad();
  void applyDecodedImage(quint64 token, BackgroundStyle style, const QImage& image, double scale);
  void ensureBackgroundImageView();
  void showImage(const QImage& image, double scale);
  void installImageOverlays();
  void applyGradientFallback();
  double scale() const;
  void logSubviews(const QString& tag);
  void log(const QString& line) const;

  SettingsManager& settings_;
  QMetaObject::Connection connection_;
  std::optional<QString> lastRequestKey_;
  bool isWaitingForBounds_ = false;
  quint64 requestToken_ = 0;
  kit::ViewPtr imageView_;
  kit::ViewPtr dim_;
  kit::ViewPtr lighten_;
  std::shared_ptr<kit::VisualEffectView> blur_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // watched weakly by late work
};
