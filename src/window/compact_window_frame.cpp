/*
 * Stores the compact window's frame in the user defaults and works out where to put the window
 * when it is restored. Saving first turns the visible frame into the one worth keeping, because
 * automatic height changes and the collapsed form make the window's height differ from it.
 * Restoring decodes the stored text, limits the size to the screen and then chooses a position.
 * Both directions read one shared adjustment state, so the height offset added on saving is taken
 * off on restoring.
 */
#include "window/compact_window_frame.h"

#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtDebug>
#include <algorithm>
#include <cmath>

// One state for the whole process, made on first use. The window pointers in it are compared by
// identity in this code, not followed.
CompactAdjustmentState& compactAdjustmentState() {
  static CompactAdjustmentState state;
  return state;
}

// The initial load must be complete first, since a list still being filled could look as if it had
// no apps. An empty app list counts as headless too, because all_of is true for it.
bool compactWindowIsHeadless(const SettingsManager& settings, const AppManager* catalogue) {
  if (!settings.compactMode() || !catalogue) return false;
  if (!catalogue->hasCompletedInitialAppLoad()) return false;
  if (catalogue->folders().isEmpty()) return false;
  if (catalogue->currentlyOpenFolder()) return false;
  return std::all_of(catalogue->apps().begin(), catalogue->apps().end(),
                     [](const AppInfo& app) { return app.isEmptyIcon; });
}

void beginCompactHeightAdjustment(const kit::Window& window) {
  auto& state = compactAdjustmentState();
  state.compactAdjustmentWindow = &window;
  // While this height is set, frameToSave stores it in place of the window's real height, so the
  // adjustment does not leak into the saved frame.
  state.compactAdjustmentBaseHeight = window.frame().height();
  state.compactAdjustmentStartFrame = window.frame();
  // A target left from an earlier adjustment would not fit the new start frame.
  state.compactAdjustmentTargetFrame.reset();
}

namespace {

QJsonValue number(double value) {
  // Whole numbers are written without a fraction.
  if (std::floor(value) == value && std::abs(value) < 9.0e15) return QJsonValue(static_cast<qint64>(value));
  return QJsonValue(value);
}

// A missing key and unreadable text both give none, so callers treat damaged data as nothing
// saved.
std::optional<QRectF> loadKey(const QString& key) {
  const auto text = kit::standardUserDefaults().typedString(key);
  if (!text) return std::nullopt;
  return CompactModeWindowFramePersistence::decode(*text);
}

QRectF visibleFrameOf(const std::optional<kit::ScreenInfo>& screen, const QRectF& fallback) {
  return screen ? screen->visibleFrame : fallback;
}

}  // namespace

// Writes origin and size as two pairs, such as [[100,50.5],[800,600]]. JSON has no infinity or
// NaN, so a frame containing one is refused as a whole.
std::optional<QString> CompactModeWindowFramePersistence::encode(const QRectF& rect) {
  for (double v : {rect.x(), rect.y(), rect.width(), rect.height()}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  const QJsonArray origin{number(rect.x()), number(rect.y())};
  const QJsonArray size{number(rect.width()), number(rect.height())};
  return QString::fromUtf8(QJsonDocument(QJsonArray{origin, size}).toJson(QJsonDocument::Compact));
}

// Accepts exactly the shape encode writes; invalid JSON gives a document that is not an array.
// Sizes are not judged here: one that is too small or negative is raised later by fit.
std::optional<QRectF> CompactModeWindowFramePersistence::decode(const QString& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isArray()) return std::nullopt;
  const QJsonArray outer = doc.array();
  if (outer.size() != 2 || !outer[0].isArray() || !outer[1].isArray()) return std::nullopt;
  const QJsonArray origin = outer[0].toArray();
  const QJsonArray size = outer[1].toArray();
  if (origin.size() != 2 || size.size() != 2) return std::nullopt;
  for (const auto& v : {origin[0], origin[1], size[0], size[1]}) {
    if (!v.isDouble()) return std::nullopt;
  }
  return QRectF(origin[0].toDouble(), origin[1].toDouble(), size[0].toDouble(), size[1].toDouble());
}

QSizeF CompactModeWindowFramePersistence::fit(QSizeF size, const QRectF& visibleFrame) {
  // The minimum is applied last and so wins over the 80 percent limit on a small screen. With a
  // visible width of 1440 the limit is 1152, so a width of 1300 is cut to 1152.
  const double width = std::max(std::min(0.8 * visibleFrame.width(), size.width()), kCompactMinimumWidth);
  const double height = std::max(std::min(0.8 * visibleFrame.height(), size.height()), kCompactMinimumHeight);
  return {width, height};
}

QRectF CompactModeWindowFramePersistence::place(QSizeF size, const QRectF& v, const std::optional<QRectF>& reference) {
  const double w = size.width();
  const double h = size.height();
  // The old position counts only if its centre lies on this screen; otherwise, as when a display
  // was removed, the window is centred.
  if (reference && v.contains(reference->center())) {
    // The inner min pulls the window back from the right edge: at width 800 on a frame from 0 to
    // 1440, a left of 1000 becomes 640. The outer max comes last, so a window wider than the frame
    // keeps its left edge in view.
    const double x = std::max(v.left(), std::min(v.right() - w, reference->left()));
    const double y = std::max(v.top(), std::min(v.bottom() - h, reference->top()));
    return {x, y, w, h};
  }
  return {v.x() + (v.width() - w) / 2, v.y() + (v.height() - h) / 2, w, h};
}

// The cases are tried in order: height adjustment, collapsed window, height offset, then the frame
// as it is. Besides returning a frame, this may write the folder height to the defaults and update
// the collapsed window's full frame.
QRectF CompactModeWindowFramePersistence::frameToSave(const kit::Window& window, const QRectF& w,
                                                      const AppManager* catalogue) {
  auto& state = compactAdjustmentState();
  if (&window == state.compactAdjustmentWindow && state.compactAdjustmentBaseHeight) {
    if (!state.isApplyingAutomaticCompactHeight) kit::standardUserDefaults().set(headlessFolderHeightKey, w.height());
    return {w.x(), w.y(), w.width(), *state.compactAdjustmentBaseHeight};
  }
  if (&window == state.collapsedCompactWindow) {
    if (catalogue && catalogue->currentlyOpenFolder() && !state.isApplyingAutomaticCompactHeight) {
      // With a folder open, the full frame follows the window, and the extra height makes up for
      // what the visible frame lacks.
      state.collapsedWindowFullFrame = QRectF(w.x(), w.y(), w.width(), w.height() + state.collapsedFolderHeightExtra);
    }
    if (state.collapsedWindowFullFrame) return {w.x(), w.y(), w.width(), state.collapsedWindowFullFrame->height()};
  }
  // The height code keeps the window shorter than the frame to save by the offset, at the bottom.
  if (state.compactFrameHeightOffset > 0) return {w.x(), w.y(), w.width(), w.height() + state.compactFrameHeightOffset};
  return w;
}

void CompactModeWindowFramePersistence::saveFrame(const kit::Window& window, const QString& source,
                                                  const AppManager* catalogue) {
  const auto& state = compactAdjustmentState();
  // Frames on the way through an automatic change are not the user's choice and would overwrite
  // the saved one.
  if (state.isApplyingAutomaticCompactHeight) {
    qInfo().noquote() << source + QStringLiteral(" - Skipping compact frame save during automatic height adjustment");
    return;
  }
  auto& defaults = kit::standardUserDefaults();
  const QRectF current = window.frame();
  if (const auto text = encode(frameToSave(window, current, catalogue))) {
    defaults.set(frameKey, *text);
    qInfo().noquote() << QStringLiteral("- Saved to UserDefaults: ") + *text;
  } else {
    qInfo().noquote() << QStringLiteral("- Failed to save frame to UserDefaults");
  }
  // A collapsed window is stored twice: its full frame above and its visible frame here, which
  // restoredFrame prefers.
  if (&window == state.collapsedCompactWindow) {
    if (const auto text = encode(current)) defaults.set(collapsedFrameKey, *text);
  }
}

std::optional<QRectF> CompactModeWindowFramePersistence::loadFrame() { return loadKey(frameKey); }

std::optional<QRectF> CompactModeWindowFramePersistence::loadCollapsedVisibleFrame() {
  return loadKey(collapsedFrameKey);
}

QRectF CompactModeWindowFramePersistence::restoredFullFrame(const std::optional<kit::ScreenInfo>& screen,
                                                            const QRectF& fallbackVisibleFrame, double defaultWidth,
                                                            double defaultHeight) {
  const QRectF v = visibleFrameOf(screen, fallbackVisibleFrame);
  const auto saved = loadFrame();
  QSizeF size(defaultWidth, defaultHeight);
  if (saved) {
    const double offset = compactAdjustmentState().compactFrameHeightOffset;
    // Undoes what frameToSave added: with an offset of 40, a height of 560 is saved as 600 and
    // comes back as 560. The default height is used without this step.
    size = QSizeF(saved->width(), offset > 0 ? saved->height() - offset : saved->height());
  }
  return place(fit(size, v), v, saved);
}

QRectF CompactModeWindowFramePersistence::restoredFrame(const std::optional<kit::ScreenInfo>& screen,
                                                        const QRectF& fallbackVisibleFrame, double defaultWidth) {
  const QRectF v = visibleFrameOf(screen, fallbackVisibleFrame);
  const auto collapsed = loadCollapsedVisibleFrame();
  const auto saved = loadFrame();
  QSizeF size;
  // The collapsed frame gives both size and position. Without it, the width comes from the full
  // frame or the default and the height starts at the minimum.
  if (collapsed) size = collapsed->size();
  else size = QSizeF(saved ? saved->width() : defaultWidth, kCompactMinimumHeight);
  return place(fit(size, v), v, collapsed ? collapsed : saved);
}
