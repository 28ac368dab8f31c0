#pragma once
// What a tile shows while the App Store installs or updates its application: the icon turned
// grey and half transparent under a progress capsule, and in place of the title the phase (or
// the folder's name) with the bytes done hanging under it. Application tiles of the grid, tiles
// inside folders and folder tiles place these. Main thread only.

#include "kit/layer.h"
#include "grid/app_store_progress_snapshot.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppStoreProgressItem;
class SettingsManager;
struct AppInfo;

// The capsule over an icon of side `iconSize`, whose body takes `bodyFraction` of it.
struct AppUpdateProgressBar {
  static constexpr double kStandardBodyFraction = 824.0 / 1024.0;
  static constexpr double kFillAnimationSeconds = 0.25;

  double iconSize = 0;
  double bodyFraction = kStandardBodyFraction;

  double body() const { return iconSize * bodyFraction; }
  // The track, in the icon's square.
  QRectF track() const;
  double rimWidth() const;
  double inset() const;
  // The fill at `fraction` (clamped; never narrower than it is high), from the track's leading end.
  QRectF fill(double fraction) const;
  // Whether the fill shows at all (a fraction above 0).
  static bool fillVisible(double fraction) { return fraction > 0; }

  // The track's gradient with its rim, and the fill's gradient, `pixelsPerPoint` sharp.
  QImage renderTrack(double pixelsPerPoint) const;
  QImage renderFill(double pixelsPerPoint) const;
};

// The two lines that take a tile title's place.
struct AppUpdateProgressLabel {
  app_store_progress::Snapshot snapshot;
  std::optional<QString> title;  // a folder's name; none: the phase

  QString firstLine() const;
  // None while an application's download waits.
  std::optional<QString> secondLine() const;
  static constexpr double kSecondLineScale = 0.82;
  static constexpr double kSecondLineOpacity = 0.7;
  static constexpr double kLineSpacing = 0.04;  // of the font size
};

// The icon as a tile shows it while it downloads: grey (the alpha kept), drawn at half opacity
// by the caller.
QImage greyedIcon(const QImage& icon);
inline constexpr double kDownloadingIconOpacity = 0.5;

// The layers a tile adds for its progress and the item it follows.
class TileProgressDecoration {
 public:
  TileProgressDecoration();
  ~TileProgressDecoration();
  TileProgressDecoration(const TileProgressDecoration&) = delete;
  TileProgressDecoration& operator=(const TileProgressDecoration&) = delete;

  // The capsule goes over the icon (in `iconBox`), the second line beside the title (in `cell`).
  void attach(kit::Layer& iconBox, kit::Layer& cell);
  // Follows `item` (none: the tile is plain); `changed` runs whenever its snapshot changes.
  void follow(std::shared_ptr<AppStoreProgressItem> item, std::function<void()> changed);
  const std::shared_ptr<AppStoreProgressItem>& item() const { return item_; }

  // Shows the capsule for the followed item over an icon of side `iconSize` (hidden without one
  // or when `showBar` is false).
  void applyBar(double iconSize, double pixelsPerPoint, bool showBar = true);
  // Puts the label on `title` (the title's own layer, `dot` hidden) and the second line under it.
  // True when the item stood in for the title; false (nothing changed but the second line
  // hidden) without an item.
  bool applyLabel(kit::Layer& title, kit::Layer& dot, const std::optional<QString>& folderName, double fontSize,
                  double cellWidth, const QRectF& titleBox, const SettingsManager& settings, double pixelsPerPoint,
                  double opacity);

  // The grey picture of `picture`, made once per picture.
  const QImage& greyedPicture(const QImage& picture);

  kit::LayerPtr barLayer() const { return track_; }
  kit::LayerPtr fillLayer() const { return fill_; }
  kit::LayerPtr secondLineLayer() const { return secondLine_; }

 private:
  std::shared_ptr<AppStoreProgressItem> item_;
  QMetaObject::Connection connection_;
  kit::LayerPtr track_;
  kit::LayerPtr fill_;
  kit::LayerPtr secondLine_;
  double trackKey_ = -1;  // icon size x scale the track was drawn for
  std::optional<double> shownFraction_;
  qint64 greyedKey_ = 0;
  QImage greyed_;
};
