#pragma once
// What the grid's results area shows when a search finds nothing: the large "No Results" label,
// and, in the compact launcher style, the row that offers the App Store's search for the typed
// text. Main thread only.

#include "kit/view.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

// The "No Results" text, 40 pt light, baseline placed in the offered space: with a band, the
// capitals are centred in it; without one the baseline sits at 40.15 % of the height. Dark ink
// for a light background with `usesDarkChrome`, else a dim grey added onto the background.
// Clicks pass through it.
class LaunchpadNoResultsLabel : public kit::View {
 public:
  struct Band {
    double top = 0;
    double height = 0;
  };
  LaunchpadNoResultsLabel(bool usesDarkChrome, std::optional<Band> centeredArea);

  static QString text();
  bool usesDarkChrome() const { return usesDarkChrome_; }
  const std::optional<Band>& centeredArea() const { return centeredArea_; }
  void setCenteredArea(std::optional<Band> band);
  // Where the text's baseline lies for an offered height.
  double baselineY(double height) const;

  kit::View* hitTest(QPointF) override { return nullptr; }
  void draw(QPainter& painter) override;

 private:
  bool usesDarkChrome_;
  std::optional<Band> centeredArea_;
};

// A row 56 pt high: the App Store's icon (empty where the App Store is not installed) and
// "Search in App Store" on a rounded plate; a click anywhere on it runs the action.
class LauncherAppStoreSearchRow : public kit::View {
 public:
  static constexpr double kHeight = 56;
  static constexpr double kIconSize = 36;
  static constexpr double kLeading = 8.5;
  static constexpr double kSpacing = 17.5;
  static constexpr double kTrailing = 12;
  // `icon`: the App Store application's icon (null where it is not installed).
  LauncherAppStoreSearchRow(std::function<void()> action, bool darkAppearance, QImage icon = QImage());

  static QString title();
  const QImage& icon() const { return icon_; }
  // The icon's 36-point square, centred in the row's height.
  QRectF iconFrame() const;
  void draw(QPainter& painter) override;

 private:
  std::function<void()> action_;
  bool dark_;
  QImage icon_;
};
