/*
 * Turns the moments of a drag into time-stamped text records and a few PNG pictures. log and
 * logLines test the switch and stamp the text on the caller's thread, then hand it to enqueue,
 * which runs write on the queue or, without one, at once. write opens the log when the first
 * record arrives and keeps the handle in FileState. logState builds on logLines: it numbers a dump
 * and can schedule the same dump again on the main queue. The static describing functions only
 * build strings for those dumps, while renderCheck also saves what it rendered.
 */
#include "diagnostics/drag_copy_diagnostics.h"

#include "diagnostics/trace_log.h"
#include "diagnostics/type_names.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/compositor.h"
#include "kit/dispatch_queue.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/pending_writes.h"
#include "kit/system_info.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_list.h"
#include "kit/window_server.h"
#include "kit/application.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cmath>

// What write keeps between records. The handle stays null until an open succeeds and is then
// reused for the rest of the run; headerComposed turns true on the first write, whatever came of
// the open.
struct DragCopyDiagnostics::FileState {
  std::unique_ptr<QFile> handle;
  bool headerComposed = false;
};

// Queue and trace are built by the first call, even when several threads make it together, and are
// never deleted, so no static destructor at exit can take them away from a late record.
DragCopyDiagnostics& DragCopyDiagnostics::shared() {
  // The backend's sources are looked up at each use; the queue and the state live for the run.
  static kit::DispatchQueue* queue = new kit::DispatchQueue(QStringLiteral("Tilefold drag copy diagnostics"));
  static DragCopyDiagnostics* trace = new DragCopyDiagnostics(Sources{nullptr, nullptr, nullptr, QString(), queue});
  return *trace;
}

DragCopyDiagnostics::DragCopyDiagnostics(Sources sources)
    : sources_(std::move(sources)), file_(std::make_shared<FileState>()) {}

DragCopyDiagnostics::~DragCopyDiagnostics() = default;

kit::UserDefaults& DragCopyDiagnostics::defaults() const {
  return sources_.defaults ? *sources_.defaults : kit::backend().standardUserDefaults();
}
kit::Clock& DragCopyDiagnostics::clock() const { return sources_.clock ? *sources_.clock : kit::backend().clock(); }
kit::MainQueue& DragCopyDiagnostics::mainQueue() const {
  return sources_.mainQueue ? *sources_.mainQueue : kit::backend().mainQueue();
}
// Comes without a trailing slash: filePath and saveSnapshot add it. Both go through here, so the
// pictures land beside the log.
QString DragCopyDiagnostics::folder() const {
  return sources_.folder.isEmpty() ? kit::backend().paths().logs : sources_.folder;
}
QString DragCopyDiagnostics::filePath() const { return folder() + QLatin1Char('/') + kFileName; }

bool DragCopyDiagnostics::isEnabled() {
  // call_once makes threads that arrive together wait for the one read, and the plain bool can
  // then be read without a lock. Changing the default later in the run has no effect.
  std::call_once(switchRead_, [this] { enabled_ = defaults().boolValue(kSwitchKey); });
  return enabled_;
}

// Three decimals and a separating space: a media time of 12.3456 gives "12.346 ". It is taken
// before the record is queued, so a busy queue does not shift the times in the log.
QString DragCopyDiagnostics::stamp() const { return QString::asprintf("%.3f ", clock().mediaTime()); }

void DragCopyDiagnostics::log(const std::function<QString()>& message) {
  if (!isEnabled()) return;
  // The closure runs here, on the caller's thread, and only its finished text travels to the
  // queue. It may therefore read whatever the caller itself may read.
  enqueue(stamp() + message() + QLatin1Char('\n'));
}

void DragCopyDiagnostics::logLines(const QStringList& lines) {
  if (!isEnabled()) return;
  // The lines are joined into one record and queued as one piece, so a record from another thread
  // cannot land between them.
  enqueue(stamp() + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void DragCopyDiagnostics::enqueue(QString text) {
  if (!sources_.queue) {
    write(text);
    return;
  }
  // The write runs later on the queue; it holds the file state, not the trace.
  kit::PendingWrites& pending = sources_.pendingWrites ? *sources_.pendingWrites : kit::backend().pendingWrites();
  sources_.queue->async(pending.track([this, text = std::move(text)] { write(text); }));
}

void DragCopyDiagnostics::write(const QString& text) {
  FileState& state = *file_;
  if (!state.handle) {
    // Opening a file does not create missing folders, so the folder comes first. After a success
    // neither path is looked up again: the trace stays in the opened file even if the backend
    // later names another folder.
    QDir().mkpath(folder());
    state.handle = TraceLog::openForAppending(filePath());
  }
  if (!state.headerComposed) {
    // Composed once a run: a header that finds no file is lost, not tried again.
    state.headerComposed = true;
    if (state.handle) state.handle->write(header().toUtf8());
  }
  if (state.handle) {
    state.handle->write(text.toUtf8());
    // Flushing after each record hands it to the system, so the last steps before a crash of the
    // program are still in the log.
    state.handle->flush();
  }
}

// Called from write together with the run's first record, so the clock is read at that moment. It
// gives the calendar time in UTC, hence the fixed " +0000", while the records below it carry media
// time. The leading newline sets the run apart from the one before it in the same file.
QString DragCopyDiagnostics::header() const {
  const QDateTime now = clock().now().toUTC();
  const kit::SystemInfo system = kit::backend().systemInfo();
  return QStringLiteral("\n===== Tilefold ") + TraceLog::versionText() + QStringLiteral(" launched ") +
         now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000 | ") + TraceLog::systemText() +
         QStringLiteral(" | ") + system.machineModel + QStringLiteral(" =====\n");
}

// The closure is copied into each follow-up and so runs up to four times, the last about a second
// after the call. Whatever it captures must still be valid then, or be checked inside it.
void DragCopyDiagnostics::logState(const QString& label, DumpLines lines, bool followUps) {
  if (!isEnabled()) return;
  // Counted only while the trace is on, so the first dump of a run is #1. Follow-ups reuse the
  // title: "#3 drop" returns as "#3 drop +50 ms".
  const qint64 n = ++eventCounter_;
  const QString title = QLatin1Char('#') + QString::number(n) + QLatin1Char(' ') + label;
  dump(title, lines);
  if (!followUps) return;
  for (const int ms : {50, 300, 1000}) {
    mainQueue().after(ms / 1000.0, [this, lines, title = title + QStringLiteral(" +%1 ms").arg(ms)] {
      dump(title, lines);
    });
  }
}

void DragCopyDiagnostics::dump(const QString& title, const DumpLines& lines) {
  QStringList all{title};
  // An empty function is allowed and leaves the title alone. Otherwise the lines are composed now,
  // so a follow-up shows the state at its own time and not that of the first dump.
  if (lines) all += lines();
  logLines(all);
}

void DragCopyDiagnostics::describeLayerTree(const kit::Layer& layer, int depth, QStringList& lines) {
  // The list is shared by the whole recursion, so the line limit also counts what the caller had
  // already put in it. Started at depth 0, the walk covers six levels, 0 to 5.
  if (depth > kMaxLayerDepth || lines.size() >= kMaxDumpLines) return;
  const kit::View* view = kit::View::owning(&layer);
  const QString type = view ? diagnosticsTypeName(typeid(*view)) : diagnosticsTypeName(typeid(layer));
  const QRectF f = layer.frame();
  // Grown outwards to whole units by its edges, not by its size: left 10.4 and width 20.2 end at
  // 30.6, which gives 10 to 31 and a printed width of 21.0.
  const QRectF integral(QPointF(std::floor(f.left()), std::floor(f.top())),
                        QPointF(std::ceil(f.right()), std::ceil(f.bottom())));
  lines << QString(2 * (depth + 2), QLatin1Char(' ')) + type + QStringLiteral(" frame ") + formatRect(integral) +
               QStringLiteral(" hidden ") + formatBool(layer.isHidden()) + QStringLiteral(" opacity ") +
               formatDouble(layer.opacity()) + (layer.contents().isNull() ? QString() : QStringLiteral(" contents")) +
               QStringLiteral(" mask ") + formatBool(layer.mask() != nullptr);
  for (const kit::LayerPtr& sublayer : layer.sublayers()) describeLayerTree(*sublayer, depth + 1, lines);
}

QStringList DragCopyDiagnostics::renderCheck(const kit::Layer& layer, double backingScale) {
  const QRectF bounds = layer.bounds();
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(bounds.width() > 0) || !(bounds.height() > 0)) return {};
  QStringList lines;
  kit::Compositor compositor;
  // One time for both pictures, so a running animation is rendered at the same moment in each and
  // the two pixel counts can be compared.
  const double time = clock().mediaTime();
  const QSize size(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
  const QImage cached = compositor.renderToImage(layer, size, time, 1.0);
  lines << QStringLiteral("  render cacheDisplay: %1 drawn pixels").arg(countDrawnPixels(cached));
  saveSnapshot(cached, QStringLiteral("cacheDisplay"));
  // A scale of zero or less counts as unknown and is replaced by 2.0.
  const double scale = backingScale > 0 ? backingScale : 2.0;
  const QImage scaled = compositor.renderToImage(layer, size, time, scale);
  if (!scaled.isNull()) {
    lines << QStringLiteral("  render layer: %1 drawn pixels").arg(countDrawnPixels(scaled));
    saveSnapshot(scaled, QStringLiteral("layer"));
  }
  return lines;
}

// Samples one pixel of each 2 x 2 block and lets it stand for four, so the result is always a
// multiple of 4 or -1. An opaque 100 x 100 picture gives 2500 samples and 10000; an opaque 3 x 3
// one gives 4 samples and 16, more than it has.
qint64 DragCopyDiagnostics::countDrawnPixels(const QImage& image) {
  if (image.isNull() || !image.hasAlphaChannel() || image.depth() != 32) return -1;
  if (image.height() == 0) return 0;
  // Straight or premultiplied ARGB keeps alpha in the top byte of each 32-bit pixel.
  const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  qint64 drawn = 0;
  for (int y = 0; y < argb.height(); y += 2) {
    const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); x += 2) {
      if ((row[x] >> 24) > 8) ++drawn;
    }
  }
  return drawn * 4;
}

void DragCopyDiagnostics::saveSnapshot(const QImage& image, const QString& kind) {
  // The count moves on only after a picture has been encoded, so a null image costs no number.
  // renderCheck saves up to two pictures, which uses up the twelve in six full checks.
  if (snapshotCounter_ >= kMaxSnapshots) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) return;
  // The number is used up even when the file cannot be written.
  ++snapshotCounter_;
  kit::writeFileAtomically(folder() + QLatin1Char('/') + QString::asprintf("DragCopy-%02d-", snapshotCounter_) + kind +
                              QStringLiteral(".png"),
                          png);
}

QString DragCopyDiagnostics::formatDouble(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // A whole number gets ".0" so that it still reads as a floating-point value: 3 becomes "3.0".
  // Text with an exponent, infinity and NaN stay as they are.
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
    text += QStringLiteral(".0");
  }
  return text;
}

QString DragCopyDiagnostics::formatPoint(QPointF p) {
  return QLatin1Char('(') + formatDouble(p.x()) + QStringLiteral(", ") + formatDouble(p.y()) + QLatin1Char(')');
}

QString DragCopyDiagnostics::formatOptionalPoint(const std::optional<QPointF>& point) {
  return point ? formatPoint(*point) : QStringLiteral("nil");
}

QString DragCopyDiagnostics::formatSize(QSizeF s) {
  return QLatin1Char('(') + formatDouble(s.width()) + QStringLiteral(", ") + formatDouble(s.height()) + QLatin1Char(')');
}

QString DragCopyDiagnostics::formatRect(const QRectF& r) {
  return QLatin1Char('(') + formatDouble(r.x()) + QStringLiteral(", ") + formatDouble(r.y()) + QStringLiteral(", ") +
         formatDouble(r.width()) + QStringLiteral(", ") + formatDouble(r.height()) + QLatin1Char(')');
}

QString DragCopyDiagnostics::formatBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The type printed is the window's dynamic one. Without a screen the line ends in "screen nil
// backing 1.0". The text after onActiveSpace is constant and not asked of the window.
QString DragCopyDiagnostics::describeWindow(const kit::Window* window, const kit::Window* parent) {
  if (!window) return QStringLiteral("nil");
  const std::optional<kit::ScreenInfo> screen = window->screen();
  return QLatin1Char('#') + QString::number(window->windowNumber()) + QLatin1Char(' ') +
         diagnosticsTypeName(typeid(*window)) + QStringLiteral(" frame ") + formatRect(window->frame()) +
         QStringLiteral(" level ") + QString::number(window->level()) + QStringLiteral(" visible ") +
         formatBool(window->isVisible()) + QStringLiteral(" onActiveSpace true occlusionVisible ") +
         formatBool(window->occlusionVisible()) + QStringLiteral(" alpha ") + formatDouble(window->alphaValue()) +
         QStringLiteral(" opaque ") + formatBool(window->isOpaque()) + QStringLiteral(" style ") +
         QString::number(window->styleMask()) + QStringLiteral(" parent ") +
         (parent ? QLatin1Char('#') + QString::number(parent->windowNumber()) : QStringLiteral("none")) +
         QStringLiteral(" screen ") + (screen ? formatRect(screen->frame) : QStringLiteral("nil")) +
         QStringLiteral(" backing ") + formatDouble(screen ? screen->backingScale : 1.0);
}

QString DragCopyDiagnostics::pointerLine() {
  kit::Backend& b = kit::backend();
  const QPointF pointer = b.screens().pointerLocation();
  // The same point counted from the bottom of the primary screen, as y-up desktops count it.
  const QList<kit::ScreenInfo> screens = b.screens().screens();
  // The primary screen is the one whose top left is the origin, and its bottom edge is the zero
  // line for y-up counting. With a height of 1080, a pointer at y 200 is reported as 880.
  double maxY = 0;
  for (const kit::ScreenInfo& screen : screens) {
    if (screen.frame.topLeft() == QPointF(0, 0)) maxY = screen.frame.bottom();
  }
  // With no screen at the origin the first one listed stands in. With no screens at all maxY stays
  // 0 and the y value is merely negated.
  if (maxY == 0 && !screens.isEmpty()) maxY = screens.first().frame.bottom();
  return QStringLiteral("  pointer (global, top left): ") + formatPoint(pointer) + QStringLiteral(", mouseLocation ") +
         formatPoint(QPointF(pointer.x(), maxY - pointer.y())) + QStringLiteral(", buttons ") +
         QString::number(b.windowServer().pressedMouseButtons());
}

QString DragCopyDiagnostics::windowServerLine(int index, const kit::WindowListEntry& entry) {
  // A value the desktop did not supply is printed as "?", which keeps it apart from a real 0.
  // Bounds read like "10,20 300x200".
  const auto number = [](const auto& value) { return value ? QString::number(*value) : QStringLiteral("?"); };
  QString bounds = QStringLiteral("?");
  if (entry.bounds) {
    const QRectF& r = *entry.bounds;
    bounds = QString::number(r.x()) + QLatin1Char(',') + QString::number(r.y()) + QLatin1Char(' ') +
             QString::number(r.width()) + QLatin1Char('x') + QString::number(r.height());
  }
  return QStringLiteral("    [") + QString::number(index) + QStringLiteral("] #") + number(entry.number) +
         QStringLiteral(" layer ") + number(entry.layer) + QStringLiteral(" alpha ") + number(entry.alpha) +
         QStringLiteral(" bounds ") + bounds;
}

QStringList DragCopyDiagnostics::windowServerLines() {
  QStringList lines{QStringLiteral("  window server (on screen, front to back, Tilefold only):")};
  const std::optional<std::vector<kit::WindowListEntry>> windows = kit::windowList().onScreenWindows();
  // When the list cannot be had, the result is the heading alone, the same as when none of the
  // program's windows is on screen.
  if (!windows) return lines;
  const qint64 self = kit::backend().windowServer().currentApplication().processIdentifier;
  for (size_t i = 0; i < windows->size(); ++i) {
    const kit::WindowListEntry& entry = (*windows)[i];
    // The index is not renumbered after filtering, so gaps show what lies between: own windows at
    // 0 and 3 have two windows of other programs between them.
    if (entry.ownerProcessIdentifier == self) lines << windowServerLine(static_cast<int>(i), entry);
  }
  return lines;
}
