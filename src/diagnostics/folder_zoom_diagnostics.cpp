/*
 * Builds text entries about the folder zoom and appends them to a log file, with a header before
 * the first entry that gets through. logCloseSwap and logFolderGlass lay out several lines and
 * pass them to log, which stamps them; appendToFile then queues the write or runs it directly. The
 * layer walks write nothing themselves: they fill a list that the caller passes on to a log call.
 * All rectangles in those lines are converted to one common layer's space, so layers from
 * different levels of the tree can be compared.
 */
#include "diagnostics/folder_zoom_diagnostics.h"

#include "diagnostics/trace_log.h"
#include "diagnostics/type_names.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/dispatch_queue.h"
#include "kit/layer.h"
#include "kit/main_bundle.h"
#include "kit/paths.h"
#include "kit/pending_writes.h"
#include "kit/system_info.h"
#include "kit/user_defaults.h"
#include "kit/view.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <typeinfo>

namespace {

QString fixed(double value, int decimals) { return FolderZoomDiagnostics::formatFixed(value, decimals); }

QString indent(int depth) { return QString(2 * depth, QLatin1Char(' ')); }

}  // namespace

FolderZoomDiagnostics& FolderZoomDiagnostics::shared() {
  // The backend's sources are looked up at each use: the trace outlives any one backend.
  static kit::DispatchQueue* queue = new kit::DispatchQueue(QStringLiteral("FolderZoomDiagnostics"));
  static FolderZoomDiagnostics* trace = new FolderZoomDiagnostics(
      Sources{nullptr, nullptr, QString(), QString(), queue});
  return *trace;
}

kit::UserDefaults& FolderZoomDiagnostics::defaults() const {
  return sources_.defaults ? *sources_.defaults : kit::backend().standardUserDefaults();
}
kit::Clock& FolderZoomDiagnostics::clock() const {
  return sources_.clock ? *sources_.clock : kit::backend().clock();
}
QString FolderZoomDiagnostics::filePath() const {
  if (!sources_.filePath.isEmpty()) return sources_.filePath;
  return kit::backend().paths().logs + QLatin1Char('/') + kFileName;
}
// Goes into the header directly after " +0000", so a text given in the sources must bring its own
// leading space.
QString FolderZoomDiagnostics::programAndSystem() const {
  return sources_.programAndSystem.isEmpty() ? TraceLog::programAndSystem() : sources_.programAndSystem;
}

// headerWrittenTo_ starts out naming no file, so the first entry finds its header due.
FolderZoomDiagnostics::FolderZoomDiagnostics(Sources sources)
    : sources_(std::move(sources)), headerWrittenTo_(std::make_shared<QString>()) {}

FolderZoomDiagnostics::~FolderZoomDiagnostics() = default;

bool FolderZoomDiagnostics::isEnabled() const {
  return defaults().boolValue(kSwitchKey);
}

void FolderZoomDiagnostics::log(const QString& message) {
  if (!isEnabled()) return;
  appendToFile(fixed(clock().mediaTime(), 3) + QLatin1Char(' ') + message + QLatin1Char('\n'));
}

void FolderZoomDiagnostics::logCloseSwap(const QStringList& lines) {
  // log tests the switch again; testing it here as well avoids joining the lines while the trace
  // is off.
  if (!isEnabled()) return;
  log(QStringLiteral("close swap, tile layers:\n    ") + lines.join(QStringLiteral("\n    ")));
}

void FolderZoomDiagnostics::logFolderGlass(const QString& materialName, const QRectF& frameInWindow,
                                           const QStringList& otherGlassViews, const QStringList& layerLines) {
  if (!isEnabled()) return;
  log(QStringLiteral("folder glass ") + materialName + QStringLiteral(" in window ") + formatRect(frameInWindow) +
      QStringLiteral("\n  other glass views: ") + otherGlassViews.join(QLatin1Char(' ')) +
      QStringLiteral("\n  layers:\n    ") + layerLines.join(QStringLiteral("\n    ")));
}

void FolderZoomDiagnostics::appendToFile(const QString& entry) {
  // The date is taken with the entry; the header goes in front of the first entry that reaches
  // the file, so a run whose first entries were dropped still starts with its header.
  const QString header = QStringLiteral("\n=== ") +
                         clock().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" +0000") + programAndSystem() + QLatin1Char('\n');
  // Captures the path, the texts and the shared header state by value but not the trace, so a
  // queued write does not depend on the trace or its sources still being there. The header is
  // composed for each entry because only the write itself can tell whether it is due.
  auto write = [path = filePath(), headerWrittenTo = headerWrittenTo_, header, entry] {
    QString text;
    // Read and changed only inside the write, so the serial queue keeps the order and no lock is
    // needed. The folder is created only when a header is due.
    if (*headerWrittenTo != path) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      text = header;
    }
    text += entry;
    // Header and entry go out in one append and the path is noted only on success. After a failure
    // the next entry therefore carries a header of its own.
    if (TraceLog::append(path, text.toUtf8())) *headerWrittenTo = path;
  };
  if (sources_.queue) {
    kit::PendingWrites& pending = sources_.pendingWrites ? *sources_.pendingWrites : kit::backend().pendingWrites();
    sources_.queue->async(pending.track(std::move(write)));
  } else {
    write();
  }
}

// For example "(10.0,20.5 300.0x200.0)".
QString FolderZoomDiagnostics::formatRect(const QRectF& r) {
  return QStringLiteral("(%1,%2 %3x%4)")
      .arg(fixed(r.x(), 1), fixed(r.y(), 1), fixed(r.width(), 1), fixed(r.height(), 1));
}

QString FolderZoomDiagnostics::formatFixed(double value, int decimals) {
  // The C library's rounding of the exact binary value ("%.1f" of 400.25 is "400.2"), which
  // Qt's own formatting does not follow.
  char text[64];
  // snprintf never writes past the buffer: a number too long for it is cut to 63 characters.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return QString::fromLatin1(text);
}

QString FolderZoomDiagnostics::formatPoint(QPointF p) {
  return QLatin1Char('(') + formatFixed(p.x(), 1) + QLatin1Char(',') + formatFixed(p.y(), 1) + QLatin1Char(')');
}

// The position in the table is the material's index, so the table must keep the order of the
// settings. Index 2 gives "Chromatic"; a negative index, or 7 and above, gives "?".
QString FolderZoomDiagnostics::glassMaterialName(int index) {
  static const char* const names[] = {"Hud", "Sidebar", "Chromatic", "Frosted", "Widgets", "Menu", "FullscreenUI"};
  if (index < 0 || index >= static_cast<int>(std::size(names))) return QStringLiteral("?");
  return QString::fromLatin1(names[index]);
}

QString FolderZoomDiagnostics::layerTypeName(const kit::Layer& layer) {
  const kit::View* view = kit::View::owning(&layer);
  const QString name = view ? diagnosticsTypeName(typeid(*view)) : diagnosticsTypeName(typeid(layer));
  return name.left(48);
}

// A layer at maxDepth still gets its line, but its sublayers do not: started at depth 0 with
// maxDepth 2, the walk covers three levels. The limit also counts lines the caller had put in the
// list before.
void FolderZoomDiagnostics::describeLayerTree(const kit::Layer& layer, const kit::Layer& root, int depth,
                                              int maxDepth, QStringList& lines, int limit) {
  if (lines.size() >= limit) return;
  QStringList flags;
  if (layer.isHidden()) flags << QStringLiteral("hidden");
  if (!layer.contents().isNull()) flags << QStringLiteral("contents");
  if (layer.masksToBounds()) flags << QStringLiteral("clips");
  if (layer.mask()) flags << QStringLiteral("mask");
  if (layer.hasAnimations())
    flags << QStringLiteral("anim[") + layer.animationKeys().join(QLatin1Char(',')) + QLatin1Char(']');
  lines << indent(depth) + layerTypeName(layer) + QLatin1Char(' ') +
               formatRect(root.convertRectFrom(layer.bounds(), &layer)) + QStringLiteral(" op ") +
               fixed(layer.opacity(), 2) + QLatin1Char(' ') + flags.join(QLatin1Char(' '));
  if (depth >= maxDepth) return;
  for (const kit::LayerPtr& sub : layer.sublayers()) describeLayerTree(*sub, root, depth + 1, maxDepth, lines, limit);
}

void FolderZoomDiagnostics::traceIconLayers(const kit::Layer& layer, int depth, QStringList& lines,
                                            const kit::Layer& root, double iconSize) {
  if (lines.size() > 39) return;
  const QRectF rect = root.convertRectFrom(layer.bounds(), &layer);
  // Both sides must fit, which leaves out long bars and large containers. For an icon size of 64
  // the range is 44.8 to 89.6.
  auto iconSized = [iconSize](double v) { return v >= 0.7 * iconSize && v <= 1.4 * iconSize; };
  if (iconSized(rect.width()) && iconSized(rect.height())) {
    lines << layerTypeName(layer) + formatRect(rect) + QLatin1Char('d') + QString::number(depth) +
                 (layer.isHidden() ? QStringLiteral("hidden") : QString());
  }
  // Reached by layers of other sizes too, since a large container may hold the icons. From depth 0
  // the walk goes down to depth 10.
  if (depth > 9) return;
  for (const kit::LayerPtr& sub : layer.sublayers()) traceIconLayers(*sub, depth + 1, lines, root, iconSize);
}

void FolderZoomDiagnostics::traceGridLayers(const kit::Layer& layer, int depth, const kit::Layer& content,
                                            const QRectF& region, QPointF hostOrigin,
                                            const std::function<bool(const kit::Layer&)>& isGridLayer,
                                            QStringList& lines) {
  // Converted to the content layer and then moved into host coordinates: with a host origin of
  // (100, 50), a layer at (120, 80) in the content lies at (20, 30).
  const QRectF rect = content.convertRectFrom(layer.bounds(), &layer).translated(-hostOrigin);
  if (region.contains(rect)) {
    // The presentation value is what is on screen in mid-animation, while opacity() is the model's
    // value. Printing both shows a fade that is still running.
    const double shown = kit::animation_value::toDouble(layer.presentationValue(QStringLiteral("opacity")));
    lines << indent(depth) + layerTypeName(layer) + QLatin1Char(' ') + formatRect(rect) + QStringLiteral(" op ") +
                 fixed(layer.opacity(), 2) + QStringLiteral(" shown ") + fixed(shown, 2) + QStringLiteral(" grid ") +
                 (isGridLayer && isGridLayer(layer) ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" anim[") + layer.animationKeys().join(QLatin1Char(',')) + QLatin1Char(']');
  }
  // A layer that only partly overlaps the region gets no line, but its sublayers are still
  // visited. One wholly outside ends its branch, even if a sublayer reaches back in, and so does
  // one of zero width or height, which Qt treats as intersecting nothing.
  if (depth > 6 || !rect.intersects(region)) return;
  for (const kit::LayerPtr& sub : layer.sublayers())
    traceGridLayers(*sub, depth + 1, content, region, hostOrigin, isGridLayer, lines);
}
