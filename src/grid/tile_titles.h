#pragma once
// Tile and folder titles drawn as cached bitmaps: each title is rendered once with its font,
// colour, shadow and truncation, and the same bitmap serves every tile, page and window that
// shows that text at that size, so sliding pages draw images and never lay out text. Also the
// measuring functions tiles use for selection plates and for the room beside a dot. Main thread.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <unordered_map>

class QPainter;
class SettingsManager;

namespace LaunchpadLabelRenderer {

enum class Style { appTitle, folderTitle };

struct Key {
  QString text;
  double fontSize = 0;  // points
  double maxWidth = 0;  // points; wider text is truncated
  double scale = 1;     // pixels per point
  bool white = true;
  bool shadow = false;
  Style style = Style::appTitle;

  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  size_t operator()(const Key& key) const;
};

struct Label {
  QImage image;
  QSizeF imageSize;  // points: text plus the inset on every side
  double inset = 0;  // transparent margin that holds the shadow, points
  double lineHeight = 0;
  bool isTruncated = false;
  qsizetype byteCount = 0;
};

// The bytes of bitmaps the process-wide cache holds before it starts afresh.
inline constexpr qsizetype kCacheByteLimit = 48 * 1024 * 1024;

Label render(const Key& key);

// A cache of rendered titles bounded by bytes: a label that would take it past its limit empties
// it first.
class LabelCache {
 public:
  explicit LabelCache(qsizetype byteLimit = kCacheByteLimit) : byteLimit_(byteLimit) {}
  const Label& label(const Key& key);
  qsizetype cachedBytes() const { return cachedBytes_; }
  size_t count() const { return labels_.size(); }
  bool contains(const Key& key) const { return labels_.count(key) != 0; }

 private:
  qsizetype byteLimit_;
  qsizetype cachedBytes_ = 0;
  std::unordered_map<Key, Label, KeyHash> labels_;
};

// The cache every title view shares.
LabelCache& labelCache();

// The key of a title under the current text colour and shadow settings.
Key keyFor(const SettingsManager& settings, const QString& text, double fontSize, double maxWidth, double scale,
           Style style);

}  // namespace LaunchpadLabelRenderer

// Line height of the regular system font at `fontSize`, memoised (the memo starts afresh past
// 64 sizes).
double labelLineHeight(double fontSize);
// How far above the centre of the line box the middle of an application title's capitals lies.
double titleCapCentreOffset(double fontSize);
// Width of an application title in points, memoised (the memo starts afresh past 4000 titles).
double tileLabelTextWidth(const QString& text, double fontSize);
// The width left for a title that has a dot in front of it.
double updateDotTitleWidth(double measured, double fontSize);

// Where the parts of a title under a tile go, in the tile's title box of `maxWidth` by the
// label's line height (origin at its top left).
struct AppLabelPlacement {
  QRectF imageFrame;              // the label's bitmap, shadow margin included
  std::optional<QRectF> dotFrame;  // the dot, when one is shown
  QSizeF boxSize;                 // maxWidth by lineHeight
};

// The title under an application or folder tile, optionally with a coloured dot before it.
struct AppLabelText {
  QString text;
  double fontSize = 13;
  double maxWidth = 0;
  std::optional<QColor> leadingDotColor;
  double cellWidth = 0;

  LaunchpadLabelRenderer::Key key(const SettingsManager& settings, double scale) const;
  static AppLabelPlacement place(const LaunchpadLabelRenderer::Label& label, double fontSize, double maxWidth,
                                 bool hasDot, double cellWidth, double scale);
  // Paints the title centred in `box`, through the shared cache.
  void paint(QPainter& painter, const QRectF& box, const SettingsManager& settings, double scale) const;
};

// The large title of an open folder: never truncated.
struct FolderTitleText {
  QString text;

  static constexpr double kFontSize = 28;
  LaunchpadLabelRenderer::Key key(const SettingsManager& settings, double scale) const;
  // The label's bitmap frame in a box of the label's line height, horizontally centred on 0.
  static QRectF imageFrame(const LaunchpadLabelRenderer::Label& label);
};
