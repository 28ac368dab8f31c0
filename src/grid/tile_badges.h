#pragma once
// Small decorations of application tiles that the tiles inside an open folder and the grid tiles
// share: the colour and shadow of a title, the title with its update dot, the round count badge,
// the alias arrow over an alias's icon and the hit shape of a tile. Main thread, except the alias
// image, which is loaded once behind a lock.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>

// The colour and shadow of a tile title under the settings: white titles may cast a faint black
// shadow, black titles never do.
struct TilefoldLabelColor {
  struct Shadow {
    QColor color;
    double radius = 0;
    QPointF offset;
    friend bool operator==(const Shadow&, const Shadow&) = default;
  };
  QColor foreground;
  Shadow shadow;
  bool rasterizedShadow = false;  // the shadow is drawn into the label's bitmap
  bool compositingGroup = false;

  // `showsShadows`: the effective title-shadow setting; `whiteText`: the effective text colour is
  // white; `rasterizes`: the caller asks for the rasterised shadow.
  static TilefoldLabelColor make(bool showsShadows, bool whiteText, bool rasterizes);
};

// The kind of update dot before a title.
enum class UpdateIndicatorKind { recentlyUpdated, testFlight };
// Posted when the update dots changed; tiles draw their titles again.
inline const QString kUpdateIndicatorsChangedNotification = QStringLiteral("AppUpdateIndicatorsChanged");
QColor updateDotColor(UpdateIndicatorKind kind);

// A tile's title with the coloured update dot before it, or the App Store progress label in its
// place while the application (or, on a folder tile, one of its applications) downloads.
struct AppNameWithUpdateDot {
  QString name;
  double fontSize = 13;
  double cellWidth = 0;
  std::optional<UpdateIndicatorKind> kind;
  double opacity = 1;
  bool hasUpdateProgress = false;        // the application's own download or update
  bool hasFolderUpdateProgress = false;  // a download shown on a folder tile

  enum class Content { applicationProgress, folderProgress, title };
  Content content() const;
  // The title's width limit: the cell without a dot, less the dot's room (never below 0) with one.
  double maxTextWidth() const;
  std::optional<QColor> dotColor() const;
};

// The round badge with the number of notifications of an application.
struct NotificationBadgeView {
  QString countText;  // callers cap it at "99+"
  double diameter = 0;
  QColor color;
  double digitScale = 1;  // extra scale of texts of up to two characters

  // Point size of the text in the circle.
  double textPointSize() const;
  // The circle with its shadow and the text, at `scale` pixels per point, with `kShadowRoom`
  // points around the circle on every side.
  QImage render(double scale) const;
  static constexpr double kShadowRoom = 4;

  // The folder tile's badge: "99+" above 99, red at 0.9, at least 13 points wide.
  static NotificationBadgeView forCount(int count, double iconSize);
};

// The alias arrow drawn over the whole icon of an alias; the artwork decides where it shows.
struct AliasBadgeOverlay {
  double iconSize = 0;

  // The image shared by every alias tile: the program's own bundled artwork, loaded on first use;
  // null when it cannot be read (the overlay then draws nothing).
  static const QImage& image();
  // Loads the artwork from the file `filePath` or, when that is missing or unreadable, from the
  // image resource `resourceName`; null when neither can be read.
  static QImage load(const QString& filePath, const QString& resourceName);
  // Whether the overlay shows on an icon: aliases only, never on an empty tile, and only while
  // the alias-arrow setting is on.
  static bool shows(bool isAlias, bool isEmptyIcon, bool showAliasIcon) {
    return isAlias && !isEmptyIcon && showAliasIcon;
  }
};

// The hit area of a tile: a rounded rectangle `width` wide (none: the whole width, and never wider
// than the rectangle), centred horizontally, full height.
struct CenteredRoundedRectHitShape {
  std::optional<double> width;
  double cornerRadius = 0;

  QRectF rect(const QRectF& in) const;
  QPainterPath path(const QRectF& in) const;
  bool contains(const QRectF& in, QPointF point) const { return path(in).contains(point); }
};
