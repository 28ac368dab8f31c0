#pragma once
// The drawn desktop computer of the onboarding's wallpaper page: a monitor whose screen shows the
// sample wallpaper, and the Launchpad-style screen (the wallpaper blurred, under fifteen coloured
// tiles) that fades in over it. Both bitmaps are rendered once per run on a user-initiated queue,
// at the main screen's pixel density, and kept; the page only lays them out.
// `prepare` and the published images belong to the main thread.

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class OnboardingMonitorArtwork : public QObject {
  Q_OBJECT

 public:
  // Sizes in points.
  static constexpr double monitorWidth = 234;
  static constexpr double monitorHeight = 190;
  static constexpr double screenWidth = 192;
  static constexpr double screenHeight = 108;
  // The screen bitmap's place in the monitor bitmap (shadow margin plus the screen's inset).
  static constexpr double screenOffset = 21;
  static constexpr double shadowMargin = 14;
  static constexpr int thumbnailLongSide = 640;
  static constexpr double blurSigma = 9;

  // Bitmaps whose device pixel ratio is the scale they were drawn at; their size in points is
  // the pixel size over that ratio.
  struct Images {
    QImage monitor;
    QImage launchpadScreen;
  };

  static OnboardingMonitorArtwork& shared();
  OnboardingMonitorArtwork() = default;

  const std::optional<Images>& images() const { return images_; }
  bool isPreparing() const { return isPreparing_; }
  // Starts a rendering at `scale` (at least 1) unless the images exist or one is under way.
  void prepare(double scale);

  // The rendering itself, on any thread: none when the wallpaper is missing or unreadable.
  static std::optional<Images> render(const QString& wallpaperPath, double scale);
  // The sample wallpaper among the program's resources.
  static QString sampleWallpaperPath();
  static const QList<QColor>& tileColors();

 signals:
  void imagesChanged();

 private:
  std::optional<Images> images_;
  bool isPreparing_ = false;
};
