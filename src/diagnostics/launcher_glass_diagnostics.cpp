/*
 * Turns the state of glass and blur backgrounds into stamped text records and appends them to a
 * log file while a user default is on. log, logGlassState and themeChanged check that switch and
 * pass finished text to write, the one place here that touches the file, on a serial queue if one
 * is set. track keeps weak references to views, and a change of the desktop's appearance makes
 * themeChanged describe the live ones again, at once and after two delays. Outside services come
 * through sources_, mostly with the backend as fallback, so an instance can run on substitutes.
 */
#include "diagnostics/launcher_glass_diagnostics.h"

#include "diagnostics/trace_log.h"
#include "diagnostics/type_names.h"
#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/dispatch_queue.h"
#include "kit/layer.h"
#include "kit/main_bundle.h"
#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/pending_writes.h"
#include "kit/system_info.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

namespace {

// The spec must hold exactly one floating-point conversion. snprintf ends the text inside the
// 64-byte buffer, so a longer result is cut to 63 characters.
QString format(const char* spec, double value) {
  char text[64];
  std::snprintf(text, sizeof text, spec, value);
  return QString::fromLatin1(text);
}

// Uses the fewest digits that read back as the same double, so 0.3 gives "0.3" and 1.0 gives "1",
// without trailing zeros.
QString shortest(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString rectText(const QRectF& r) {
  return QLatin1Char('(') + shortest(r.x()) + QStringLiteral(", ") + shortest(r.y()) + QStringLiteral(", ") +
         shortest(r.width()) + QStringLiteral(", ") + shortest(r.height()) + QLatin1Char(')');
}

// Views and windows carry no appearance of their own here: they all take the desktop's.
QString appearances(const QString& effective) {
  return QStringLiteral(" appearance=nil effective=") + effective;
}

// Puts each line four spaces in under the heading. An empty list still yields one line of four
// spaces, so the heading is always followed by a second line.
QString indented(const QString& heading, const QStringList& lines) {
  return heading + QLatin1Char('\n') +
         (lines.isEmpty() ? QStringLiteral("    ") : QStringLiteral("    ") + lines.join(QStringLiteral("\n    ")));
}

}  // namespace

// Queue and trace are created once, on first use, and never deleted, so queued writes and delayed
// callbacks can still use them late in the program's life. The queue comes first because the
// trace's initializer reads it.
LauncherGlassDiagnostics& LauncherGlassDiagnostics::shared() {
  // The backend's sources are looked up at each use: the trace outlives any one backend.
  static kit::DispatchQueue* queue = new kit::DispatchQueue(QStringLiteral("LauncherGlassDiagnostics"));
  static LauncherGlassDiagnostics* trace = [] {
    Sources s;
    s.queue = queue;
    s.prefersDark = [] { return kit::desktopPrefersDark(); };
    return new LauncherGlassDiagnostics(std::move(s));
  }();
  return *trace;
}

// Returns a reference for immediate use. Keeping it would defeat the lookup at each call, which
// lets a changed backend take effect.
kit::UserDefaults& LauncherGlassDiagnostics::defaults() const {
  return sources_.defaults ? *sources_.defaults : kit::backend().standardUserDefaults();
}
kit::Clock& LauncherGlassDiagnostics::clock() const {
  return sources_.clock ? *sources_.clock : kit::backend().clock();
}
QString LauncherGlassDiagnostics::filePath() const {
  if (!sources_.filePath.isEmpty()) return sources_.filePath;
  return kit::backend().paths().logs + QLatin1Char('/') + kFileName;
}
QString LauncherGlassDiagnostics::programAndSystem() const {
  return sources_.programAndSystem.isEmpty() ? TraceLog::programAndSystem() : sources_.programAndSystem;
}

// The two path records live behind shared pointers because each queued write takes its own copy of
// the pointers and can then run without touching this object.
LauncherGlassDiagnostics::LauncherGlassDiagnostics(Sources sources)
    : sources_(std::move(sources)),
      firstWriteTo_(std::make_shared<QString>()),
      headerWrittenTo_(std::make_shared<QString>()) {}

LauncherGlassDiagnostics::~LauncherGlassDiagnostics() = default;

bool LauncherGlassDiagnostics::isEnabled() const {
  return defaults().boolValue(kSwitchKey);
}

// Three decimals, so a media time of 12.3456 is stamped "12.346".
QString LauncherGlassDiagnostics::stamp() const { return format("%.3f", clock().mediaTime()); }

void LauncherGlassDiagnostics::log(const QString& text) {
  if (!isEnabled()) return;
  write(stamp() + QLatin1Char(' ') + text + QLatin1Char('\n'));
}

// Does not check the switch; callers do. Path, header and stamp are fixed here on the caller's
// thread, so the queued work needs nothing from the clock or the backend. The header is built for
// every record but used only if the file still lacks one.
void LauncherGlassDiagnostics::write(const QString& stamped) {
  const QString header = QStringLiteral("\n=== ") +
                         clock().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" +0000") + programAndSystem() + QLatin1Char('\n');
  auto work = [path = filePath(), firstTo = firstWriteTo_, headerWrittenTo = headerWrittenTo_, header, stamped] {
    // True for the first write and again whenever the path differs from the previous write's,
    // since only the last path is remembered. The folder must exist before the append, and the
    // size check belongs here so that a file growing during the run is not removed.
    if (*firstTo != path) {
      *firstTo = path;
      QDir().mkpath(QFileInfo(path).absolutePath());
      const QFileInfo info(path);
      // Strictly greater: a file of exactly 4,000,000 bytes is kept and appended to.
      if (info.isFile() && info.size() > kMaxSizeAtStart) QFile::remove(path);
    }
    // The header goes with the first record that reaches the file.
    const QString text = (*headerWrittenTo == path ? QString() : header) + stamped;
    // Noted only after a successful append. If the append fails, the record is lost but the next
    // one carries the header again.
    if (TraceLog::append(path, text.toUtf8())) *headerWrittenTo = path;
  };
  if (sources_.queue) {
    kit::PendingWrites& pending = sources_.pendingWrites ? *sources_.pendingWrites : kit::backend().pendingWrites();
    sources_.queue->async(pending.track(std::move(work)));
  } else {
    // Without a queue the append is finished before write returns.
    work();
  }
}

// Dead entries are dropped first so the list does not grow with views that are gone. A view
// already listed is not added again, which would describe it twice per theme change.
void LauncherGlassDiagnostics::track(const std::shared_ptr<kit::View>& view) {
  std::erase_if(traced_, [](const std::weak_ptr<kit::View>& w) { return w.expired(); });
  const bool known = std::any_of(traced_.begin(), traced_.end(), [&](const auto& w) { return w.lock() == view; });
  if (!known) traced_.push_back(view);
  // Registered once, with the first tracked view and whatever the switch says, because
  // themeChanged checks the switch itself. Turning the trace on later therefore needs no new call
  // to track.
  if (!appearanceObservation_) {
    appearanceObservation_ = kit::observeDesktopAppearance([this](bool) { themeChanged(); });
  }
}

// Describes the view now, then schedules one repeat per delay. Each delay counts from this call,
// not from the previous repeat.
void LauncherGlassDiagnostics::logGlassState(const std::shared_ptr<kit::View>& view, const QString& reason,
                                             const std::vector<double>& delays) {
  if (!isEnabled() || !view) return;
  write(stamp() + QLatin1Char(' ') + describeGlassState(*view, reason) + QLatin1Char('\n'));
  kit::MainQueue& mainQueue = sources_.mainQueue ? *sources_.mainQueue : kit::backend().mainQueue();
  for (double delay : delays) {
    // The weak reference keeps a pending repeat from prolonging the view's life. The trace itself
    // is held by plain pointer, so an instance must outlive its pending repeats.
    mainQueue.after(delay, [this, weak = std::weak_ptr<kit::View>(view), reason, delay] {
      const std::shared_ptr<kit::View> alive = weak.lock();
      if (!alive || !isEnabled()) return;
      // The empty delay list ends the chain: a repeat schedules nothing further. With reason
      // "system theme changed" and delay 0.3 the record is headed "system theme changed +0.3 s".
      logGlassState(alive, reason + QStringLiteral(" +") + shortest(delay) + QStringLiteral(" s"), {});
    });
  }
}

void LauncherGlassDiagnostics::themeChanged() {
  if (!isEnabled()) return;
  log(QStringLiteral("system theme changed: AppleInterfaceStyle=") + systemStyle() +
      QStringLiteral(" NSApp.effectiveAppearance=") + effectiveAppearanceName());
  // Looping over a copy keeps the iteration valid even if a view is tracked meanwhile.
  const std::vector<std::weak_ptr<kit::View>> traced = traced_;
  for (const auto& weak : traced) {
    if (const std::shared_ptr<kit::View> view = weak.lock())
      logGlassState(view, QStringLiteral("system theme changed"), {0.3, 1.5});
  }
}

// Without a prefersDark source the desktop counts as light.
QString LauncherGlassDiagnostics::systemStyle() const {
  return sources_.prefersDark && sources_.prefersDark() ? QStringLiteral("Dark") : QStringLiteral("(Light)");
}

QString LauncherGlassDiagnostics::effectiveAppearanceName() const {
  return sources_.prefersDark && sources_.prefersDark() ? QStringLiteral("DarkAqua(dark)")
                                                        : QStringLiteral("Aqua(light)");
}

// Builds one multi-line record without a trailing line break, which logGlassState adds. The
// appearance name is read once at the top and reused for window, views and glass, so these lines
// agree with each other.
QString LauncherGlassDiagnostics::describeGlassState(const kit::View& view, const QString& reason) const {
  const QString effective = effectiveAppearanceName();
  QStringList lines;
  lines << QStringLiteral("--- ") + reason + QStringLiteral(" ---");
  const kit::Application& application =
      sources_.application ? *sources_.application : kit::backend().application();
  const bool active = application.isActive();
  lines << QStringLiteral("system: AppleInterfaceStyle=") + systemStyle() + QStringLiteral(" NSApp.appearance=nil") +
               QStringLiteral(" NSApp.effective=") + effective + QStringLiteral(" active=") + boolText(active) +
               QStringLiteral(" reduceTransparency=false increaseContrast=false");
  // shared() sets no glassOptions, so its records show "nil" here.
  const QString options = sources_.glassOptions ? sources_.glassOptions() : QString();
  lines << QStringLiteral("options: ") + (options.isEmpty() ? QStringLiteral("nil") : options) +
               QStringLiteral("; NSGlassEffectView available: false");
  if (const kit::Window* window = view.window()) {
    lines << QStringLiteral("window #") + QString::number(window->windowNumber()) + QLatin1Char(' ') +
                 diagnosticsTypeName(typeid(*window)) + QStringLiteral(" visible=") + boolText(window->isVisible()) +
                 QStringLiteral(" key=") + boolText(window->isKeyWindow()) + QStringLiteral(" occlusionVisible=") +
                 boolText(window->occlusionVisible()) + QStringLiteral(" level=") + QString::number(window->level()) +
                 QStringLiteral(" styleMask=") + QString::number(static_cast<quint64>(window->styleMask())) +
                 QStringLiteral(" alpha=") + shortest(window->alphaValue()) + QStringLiteral(" opaque=") +
                 boolText(window->isOpaque()) + appearances(effective);
    if (const kit::View* content = window->contentView()) {
      const kit::LayerPtr& layer = content->layer();
      // A radius of -1 marks a content view without a layer, as distinct from a layer with square
      // corners, which gives 0.
      lines << QStringLiteral("contentView ") + diagnosticsTypeName(typeid(*content)) + appearances(effective) +
                   QStringLiteral(" layer r=") + shortest(layer ? layer->cornerRadius() : -1.0) +
                   QStringLiteral(" masks=") + boolText(layer && layer->masksToBounds());
    }
  } else {
    lines << QStringLiteral("window: none");
  }
  lines << QStringLiteral("background ") + diagnosticsTypeName(typeid(view)) + appearances(effective) +
               QStringLiteral(" frame=") + rectText(view.frame());
  // A cross-cast: LauncherGlassTraceable is no base of kit::View, so this finds it only in views
  // that derive from both. Others give null and get neither a glass nor a blur line.
  const auto* traceable = dynamic_cast<const LauncherGlassTraceable*>(&view);
  // The glass pane wins; the blur settings are asked for only when there is no pane.
  if (const kit::View* glass = traceable ? traceable->glassView() : nullptr) {
    lines << QStringLiteral("glass ") + diagnosticsTypeName(typeid(*glass)) + appearances(effective);
    // The stand-in pane is the program's own view: it keeps no private state to list.
    lines << indented(QStringLiteral("glass stored state:"), {});
  } else if (const auto blur = traceable ? traceable->blur() : std::nullopt) {
    lines << QStringLiteral("blur material=%1 state=%2 blending=%3").arg(blur->material).arg(blur->state).arg(blur->blending);
  }
  QStringList views;
  // Each tree fills its own list, because the line limits below count the size of the list they
  // are given.
  describeViewTree(view, 0, views, effective);
  lines << indented(QStringLiteral("views:"), views);
  if (view.layer()) {
    QStringList layers;
    describeLayerTree(*view.layer(), 0, layers);
    lines << indented(QStringLiteral("layers:"), layers);
  }
  return lines.join(QLatin1Char('\n'));
}

// Walks parent before children, two spaces per level. A 320 by 48 view at depth 2 starts with four
// spaces and has " 320x48" after its type name.
void LauncherGlassDiagnostics::describeViewTree(const kit::View& view, int depth, QStringList& lines,
                                                const QString& appearance) {
  // Allows depths 0 to 6 and at most 80 lines. The size is tested on every call, so a full list
  // also stops the remaining siblings from adding lines.
  if (depth > 6 || lines.size() >= 80) return;
  QString line = QString(2 * depth, QLatin1Char(' ')) + diagnosticsTypeName(typeid(view)) +
                 format(" %.0f", view.frame().width()) + format("x%.0f", view.frame().height()) +
                 appearances(appearance);
  if (view.isHidden()) line += QStringLiteral(" HIDDEN");
  const double alpha = view.layer() ? view.layer()->opacity() : 1.0;
  // Values just below 1, such as 0.9995, count as opaque and are left out.
  if (alpha < 0.999) line += format(" alpha=%.3f", alpha);
  lines << line;
  for (const kit::ViewPtr& sub : view.subviews()) describeViewTree(*sub, depth + 1, lines, appearance);
}

// Same walk as for views, with wider limits: depths 0 to 12 and at most 200 lines. Optional parts
// are added only where they differ from the plain case, which keeps lines short.
void LauncherGlassDiagnostics::describeLayerTree(const kit::Layer& layer, int depth, QStringList& lines) {
  if (depth > 12 || lines.size() >= 200) return;
  QString line = QString(2 * depth, QLatin1Char(' ')) + diagnosticsTypeName(typeid(layer), true);
  if (!layer.name().isEmpty()) line += QStringLiteral(" \"") + layer.name() + QLatin1Char('"');
  line += format(" %.0f", layer.bounds().width()) + format("x%.0f", layer.bounds().height());
  if (layer.opacity() < 0.999) line += format(" opacity=%.3f", layer.opacity());
  if (layer.isHidden()) line += QStringLiteral(" HIDDEN");
  // A default-constructed QColor is invalid and means no background to report.
  if (layer.backgroundColor().isValid()) line += QStringLiteral(" bg=") + describeColor(layer.backgroundColor());
  if (layer.cornerRadius() > 0) line += format(" r=%.1f", layer.cornerRadius());
  if (layer.masksToBounds()) line += QStringLiteral(" masks");
  if (!layer.contents().isNull())
    line += QStringLiteral(" contents=QImage %1x%2").arg(layer.contents().width()).arg(layer.contents().height());
  lines << line;
  for (const kit::LayerPtr& sub : layer.sublayers()) describeLayerTree(*sub, depth + 1, lines);
}

// Converts to RGB first, so a colour stored as HSV, for instance, prints the same way. Opaque red
// gives "(1.000,0.000,0.000,1.000 sRGB)".
QString LauncherGlassDiagnostics::describeColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return QLatin1Char('(') + format("%.3f", rgb.redF()) + QLatin1Char(',') + format("%.3f", rgb.greenF()) +
         QLatin1Char(',') + format("%.3f", rgb.blueF()) + QLatin1Char(',') + format("%.3f", rgb.alphaF()) +
         QStringLiteral(" sRGB)");
}
