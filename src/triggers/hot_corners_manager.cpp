/*
 * Toggles the launcher window when the pointer reaches an enabled screen corner with the chosen
 * modifier held. Settings come from the user defaults at construction, and the setters write them
 * back. Mouse monitors feed handleMouseMoved, which picks the screen, tests its corners and queues
 * the toggle on the main queue. Opening is a loop rather than one call: attemptShow asks for the
 * window, and verifyShow checks later whether it appeared and tries again, while a change of the
 * active space starts a retry of its own. The remembered corner and a cooldown keep a resting
 * pointer from firing repeatedly.
 */
#include "triggers/hot_corners_manager.h"

#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/user_defaults.h"
#include "kit/window.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cmath>

namespace {

// The three keys name stored settings: if one is renamed, the value saved under the old name is no
// longer read.
const QString kEnabledKey = QStringLiteral("hotCornersEnabled");
const QString kCornersKey = QStringLiteral("enabledHotCorners");
const QString kModifierKey = QStringLiteral("hotCornersActivationModifier");
const QString kSettingsChanged = QStringLiteral("HotCornersSettingsChanged");
const QString kPrefix = QStringLiteral("HotCornersManager: ");
// This order is also the order in which enabled corners are stored and tested.
constexpr HotCorner kAllCorners[] = {HotCorner::topLeft, HotCorner::topRight, HotCorner::bottomLeft,
                                     HotCorner::bottomRight};

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Containment as the corners' desktop counts it, in y-down coordinates: the left and bottom
// edges belong to a rectangle, the right and top ones do not.
bool holds(double minX, double minY, double maxX, double maxY, QPointF p) {
  return p.x() >= minX && p.x() < maxX && p.y() > minY && p.y() <= maxY;
}

// The side is the full width, centred on the corner: a side of 10 reaches 5 in each direction, and
// part of the square lies off the screen.
bool inSquare(QPointF centre, double side, QPointF p) {
  const double half = side / 2;
  return holds(centre.x() - half, centre.y() - half, centre.x() + half, centre.y() + half, p);
}

}  // namespace

// These texts are what the defaults hold, so they must stay as they are and untranslated for saved
// corners to be found again.
QString rawValue(HotCorner corner) {
  switch (corner) {
    case HotCorner::topLeft: return QStringLiteral("Top Left");
    case HotCorner::topRight: return QStringLiteral("Top Right");
    case HotCorner::bottomLeft: return QStringLiteral("Bottom Left");
    case HotCorner::bottomRight: return QStringLiteral("Bottom Right");
  }
  return {};
}

// Only an exact match counts, including case and spaces. Anything else gives no corner, and
// loadSettings drops it.
std::optional<HotCorner> hotCornerFromRawValue(const QString& raw) {
  for (const HotCorner corner : kAllCorners) {
    if (rawValue(corner) == raw) return corner;
  }
  return std::nullopt;
}

QString rawValue(ActivationModifier modifier) {
  switch (modifier) {
    case ActivationModifier::none: return QStringLiteral("None");
    case ActivationModifier::command: return QStringLiteral("Command");
    case ActivationModifier::option: return QStringLiteral("Option");
    case ActivationModifier::control: return QStringLiteral("Control");
    case ActivationModifier::shift: return QStringLiteral("Shift");
  }
  return {};
}

std::optional<ActivationModifier> activationModifierFromRawValue(const QString& raw) {
  for (const ActivationModifier m : {ActivationModifier::none, ActivationModifier::command, ActivationModifier::option,
                                     ActivationModifier::control, ActivationModifier::shift}) {
    if (rawValue(m) == raw) return m;
  }
  return std::nullopt;
}

// For display only: the text is translated and padded, so activationModifierFromRawValue would not
// recognise it.
QString displayName(ActivationModifier modifier) {
  switch (modifier) {
    case ActivationModifier::none:
      return QStringLiteral(" ") + QCoreApplication::translate("HotCorners", "None", "No modifier");
    case ActivationModifier::command:
      return QStringLiteral(" ⌘  ") + QCoreApplication::translate("HotCorners", "Command", "Command key");
    case ActivationModifier::option:
      return QStringLiteral(" ⌥  ") + QCoreApplication::translate("HotCorners", "Option", "Option key");
    case ActivationModifier::control:
      return QStringLiteral(" ⌃  ") + QCoreApplication::translate("HotCorners", "Control", "Control key");
    case ActivationModifier::shift:
      return QStringLiteral(" ⇧  ") + QCoreApplication::translate("HotCorners", "Shift", "Shift key");
  }
  return {};
}

// The instance is never deleted, so its destructor does not run at program exit.
HotCornersManager& HotCornersManager::shared() {
  static HotCornersManager* manager = new HotCornersManager(kit::standardUserDefaults());
  return *manager;
}

HotCornersManager::HotCornersManager(kit::UserDefaults& defaults, HotCornersHooks hooks)
    : defaults_(defaults), hooks_(std::move(hooks)) {
  log(kPrefix + QStringLiteral("Initializing..."));
  loadSettings();
  // Until here assignIsEnabled only stores the value. Monitoring starts below, once the corners
  // and the modifier are loaded as well.
  isInitializing_ = false;
  QStringList names;
  for (const HotCorner corner : enabledCorners_) names << rawValue(corner);
  log(kPrefix + QStringLiteral("Settings loaded - isEnabled: %1, corners: [%2]").arg(boolText(isEnabled_), names.join(", ")));
  log(kPrefix + QStringLiteral("Initialization complete (monitoring deferred)"));
  if (isEnabled_) {
    log(kPrefix + QStringLiteral("Auto-starting monitoring on launch (enabled=true)"));
    startMonitoring();
  }
  const std::weak_ptr<bool> alive = alive_;
  observers_ << kit::notificationCenter().addObserver(QStringLiteral("TilefoldWindowReadyToShow"),
                                                      [this, alive](const kit::Notification&) {
                                                        if (!alive.lock()) return;
                                                        log(kPrefix + QStringLiteral("Received TilefoldWindowReadyToShow → initializeMonitoring"));
                                                        // This restarts monitoring even if it is already
                                                        // running, whereas the observer below steps in only
                                                        // when the global monitor is missing.
                                                        initializeIfNeeded();
                                                      });
  observers_ << kit::notificationCenter().addObserver(kit::AppNotification::didBecomeActive,
                                                      [this, alive](const kit::Notification&) {
                                                        if (!alive.lock() || !isEnabled_ || mouseMonitor) return;
                                                        log(kPrefix + QStringLiteral("App became active with hot corners enabled and no monitor → starting"));
                                                        startMonitoring();
                                                      });
}

HotCornersManager::~HotCornersManager() {
  *alive_ = false;
  // Without a backend there is nothing to unhook from, and the calls below would need one.
  if (!kit::hasBackend()) return;
  stopMonitoring();
  clearSpaceChangeRetry();
  for (const kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
}

void HotCornersManager::log(const QString& line) const {
  if (hooks_.log) {
    hooks_.log(line);
  } else {
    LogManager::shared().log(line);
  }
}

// Work still waiting when the manager is gone is dropped, so callers may capture this without a
// check of their own. Nothing returned here lets them cancel it.
void HotCornersManager::after(double seconds, std::function<void()> work) {
  kit::mainQueue().after(seconds, [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

// Values pass through the setters, so whatever is read is also written back at once in its tidied
// form. A missing or unusable list or modifier leaves the member's initial value.
void HotCornersManager::loadSettings() {
  assignIsEnabled(defaults_.boolValue(kEnabledKey));
  if (const std::optional<QVariantList> stored = defaults_.array(kCornersKey)) {
    const bool allStrings = std::all_of(stored->begin(), stored->end(), [](const QVariant& v) {
      return v.typeId() == QMetaType::QString;
    });
    // One entry that is not a string rejects the whole list, while an unknown name is dropped
    // alone: "Top Left", "Middle", "Top Left" leaves just the top left corner. An empty list is
    // accepted and enables none.
    if (allStrings) {
      QList<HotCorner> corners;
      for (const QVariant& item : *stored) {
        if (const auto corner = hotCornerFromRawValue(item.toString()); corner && !corners.contains(*corner)) {
          corners << *corner;
        }
      }
      setEnabledCorners(corners);
    }
  }
  if (const std::optional<QString> raw = defaults_.typedString(kModifierKey)) {
    if (const auto modifier = activationModifierFromRawValue(*raw)) setActivationModifier(*modifier);
  }
}

// The value is stored and the change announced even when it is the same as before. Only a real
// change after construction starts or stops monitoring.
void HotCornersManager::assignIsEnabled(bool enabled) {
  const bool old = isEnabled_;
  isEnabled_ = enabled;
  log(kPrefix + QStringLiteral("isEnabled changed from %1 to %2").arg(boolText(old), boolText(enabled)));
  defaults_.set(kEnabledKey, enabled);
  if (isInitializing_) {
    log(kPrefix + QStringLiteral("Skipping monitoring during initialization"));
  } else if (old == enabled) {
    log(kPrefix + QStringLiteral("No monitoring change needed (same value)"));
  } else if (enabled) {
    log(kPrefix + QStringLiteral("Starting monitoring due to enable toggle"));
    startMonitoring();
  } else {
    log(kPrefix + QStringLiteral("Stopping monitoring due to disable toggle"));
    stopMonitoring();
  }
  kit::notificationCenter().post(kSettingsChanged);
}

void HotCornersManager::setEnabled(bool enabled) {
  assignIsEnabled(enabled);
  if (enabled) {
    // After a real change monitoring already runs and is simply rebuilt. When the value was
    // already true, this is the call that starts it again.
    initializeIfNeeded();
  } else {
    stopMonitoring();
  }
}

void HotCornersManager::setEnabledCorners(QList<HotCorner> corners) {
  // One entry per corner, in the corners' own order.
  QList<HotCorner> ordered;
  for (const HotCorner corner : kAllCorners) {
    if (corners.contains(corner)) ordered << corner;
  }
  enabledCorners_ = ordered;
  QStringList raw;
  for (const HotCorner corner : enabledCorners_) raw << rawValue(corner);
  defaults_.set(kCornersKey, raw);
  kit::notificationCenter().post(kSettingsChanged);
}

void HotCornersManager::toggleCorner(HotCorner corner) {
  QList<HotCorner> corners = enabledCorners_;
  // A corner that was not in the list is appended. Its place does not matter, since
  // setEnabledCorners puts the list in order.
  if (!corners.removeOne(corner)) corners << corner;
  setEnabledCorners(corners);
}

// Takes effect at the next pointer movement, when flagHeld reads it. Monitoring need not restart.
void HotCornersManager::setActivationModifier(ActivationModifier modifier) {
  activationModifier_ = modifier;
  defaults_.set(kModifierKey, rawValue(modifier));
}

void HotCornersManager::initializeIfNeeded() {
  log(kPrefix + QStringLiteral("Manual initialization requested"));
  if (isEnabled_) {
    log(kPrefix + QStringLiteral("Hot corners enabled, starting monitoring"));
    startMonitoring();
  } else {
    log(kPrefix + QStringLiteral("Hot corners disabled, no monitoring needed"));
  }
}

// The desktop asks no permission for watching the pointer, so monitoring starts at once.
void HotCornersManager::startMonitoring() {
  log(kPrefix + QStringLiteral("Starting monitoring..."));
  // Stopping first keeps repeated calls from stacking monitors and timers. It also forgets the
  // last corner, so a pointer still resting there can fire again once the cooldown is over.
  stopMonitoring();
  kit::Application& app = kit::application();
  const std::weak_ptr<bool> alive = alive_;
  mouseMonitor = app.addGlobalMonitor(kit::EventMasks::mouseMoved, [this, alive](const kit::Event& event) {
    if (!alive.lock()) return;
    // About one movement in a thousand is logged, which shows that the monitor works without
    // flooding the log.
    if (QRandomGenerator::global()->bounded(1000) == 0) {
      log(kPrefix + QStringLiteral("Global mouse monitor is active (sample log)"));
    }
    // The flags must be stored before handleMouseMoved runs, because flagHeld reads them from
    // there.
    currentModifierFlags = event.modifierFlags;
    handleMouseMoved();
  });
  if (mouseMonitor) log(kPrefix + QStringLiteral("Global mouse monitor added successfully"));
  localMouseMonitor = app.addLocalMonitor(kit::EventMasks::mouseMoved, [this, alive](const kit::Event& event) {
    if (alive.lock()) {
      currentModifierFlags = event.modifierFlags;
      handleMouseMoved();
    }
    // The event is passed on unchanged, so the program's own windows still see the movement.
    return std::optional<kit::Event>(event);
  });
  log(kPrefix + QStringLiteral("Local mouse monitor fallback installed"));
  if (monitorHealthTimer_) kit::mainQueue().cancel(*monitorHealthTimer_);
  monitorHealthTimer_ = kit::mainQueue().every(healthCheckInterval, [this, alive] {
    // This catches a global monitor that could not be added, not one that is present but delivers
    // nothing. The restart replaces the very timer it is called from.
    if (!alive.lock() || !isEnabled_ || mouseMonitor) return;
    log(kPrefix + QStringLiteral("Health check – global monitor missing, restarting monitoring"));
    startMonitoring();
  });
}

// Can be called when nothing runs, since each part is removed only if present. The cooldown time
// is kept, so a restart does not shorten it.
void HotCornersManager::stopMonitoring() {
  log(kPrefix + QStringLiteral("Stopping monitoring..."));
  kit::Application& app = kit::application();
  if (mouseMonitor) {
    app.removeMonitor(*mouseMonitor);
    mouseMonitor.reset();
    log(kPrefix + QStringLiteral("Global mouse monitor removed"));
  } else {
    log(kPrefix + QStringLiteral("No monitor to remove"));
  }
  if (localMouseMonitor) {
    app.removeMonitor(*localMouseMonitor);
    localMouseMonitor.reset();
    log(kPrefix + QStringLiteral("Local mouse monitor removed"));
  }
  if (monitorHealthTimer_) {
    kit::mainQueue().cancel(*monitorHealthTimer_);
    monitorHealthTimer_.reset();
    log(kPrefix + QStringLiteral("Monitor health timer invalidated"));
  }
  lastTriggeredCorner.reset();
}

// The result points into the given list, which must outlive it. It is null only when the list is
// empty.
const kit::ScreenInfo* HotCornersManager::screenFor(const QList<kit::ScreenInfo>& screens, QPointF p) {
  const kit::ScreenInfo* nearest = nullptr;
  double best = 0;
  for (const kit::ScreenInfo& screen : screens) {
    const QRectF& f = screen.frame;
    if (holds(f.left(), f.top(), f.right(), f.bottom(), p)) return &screen;
    // A pointer that no screen holds goes to the nearest one. On a lone 1920 by 1080 screen at the
    // origin, (0, 0) is not held because the top edge is excluded, but its distance is 0, so that
    // screen is chosen and its top left corner can fire.
    const double dx = p.x() < f.left() ? f.left() - p.x() : p.x() > f.right() ? p.x() - f.right() : 0;
    const double dy = p.y() < f.top() ? f.top() - p.y() : p.y() > f.bottom() ? p.y() - f.bottom() : 0;
    const double distance = std::hypot(dx, dy);
    if (!nearest || distance < best) {
      nearest = &screen;
      best = distance;
    }
  }
  return nearest;
}

QPointF HotCornersManager::cornerPoint(HotCorner corner, const QRectF& f) {
  switch (corner) {
    case HotCorner::topLeft: return {f.left(), f.top()};
    case HotCorner::topRight: return {f.right(), f.top()};
    case HotCorner::bottomLeft: return {f.left(), f.bottom()};
    case HotCorner::bottomRight: return {f.right(), f.bottom()};
  }
  return {};
}

// Other modifiers held as well do not matter. The flags are those of the last pointer event, so
// pressing the modifier with the pointer at rest has no effect until it moves.
bool HotCornersManager::flagHeld() const {
  switch (activationModifier_) {
    case ActivationModifier::none: return true;
    case ActivationModifier::command: return currentModifierFlags & kit::ModifierFlag::command;
    case ActivationModifier::option: return currentModifierFlags & kit::ModifierFlag::option;
    case ActivationModifier::control: return currentModifierFlags & kit::ModifierFlag::control;
    case ActivationModifier::shift: return currentModifierFlags & kit::ModifierFlag::shift;
  }
  return false;
}

void HotCornersManager::handleMouseMoved() {
  const kit::Screens& screens = kit::backend().screens();
  const QPointF pointer = screens.pointerLocation();
  const QList<kit::ScreenInfo> list = screens.screens();
  // The pointer refers to an element of the local list, so it must not be kept beyond this call.
  const kit::ScreenInfo* screen = screenFor(list, pointer);
  if (!screen) {
    lastTriggeredCorner.reset();
    return;
  }
  const double now = kit::clock().mediaTime();
  // This comes before the release test, so leaving the corner during the cooldown goes unnoticed.
  // A pointer that leaves and is back before the cooldown ends still counts as resting there and
  // does not fire.
  if (lastTriggerTime && now - *lastTriggerTime < triggerCooldown) return;
  if (lastTriggeredCorner) {
    // After firing, the corner stays spent until the pointer is outside its release square, which
    // has a size of its own. The corner is taken from the screen now under the pointer, so moving
    // to another screen normally releases it too.
    if (inSquare(cornerPoint(*lastTriggeredCorner, screen->frame), releaseTolerance, pointer)) return;
    lastTriggeredCorner.reset();
  }
  // Tested after the resting check, so letting go of the modifier in a spent corner does not rearm
  // it. Arriving without the modifier marks nothing, and pressing it there fires at the next
  // movement.
  if (!flagHeld()) {
    lastTriggeredCorner.reset();
    return;
  }
  for (const HotCorner corner : enabledCorners_) {
    if (inSquare(cornerPoint(corner, screen->frame), tolerance, pointer)) {
      // Both marks are set before the toggle is queued, so movements that arrive before it runs
      // cannot queue another.
      lastTriggeredCorner = corner;
      lastTriggerTime = now;
      activateCorner(corner);
      return;
    }
  }
  lastTriggeredCorner.reset();
}

void HotCornersManager::activateCorner(HotCorner corner) {
  log(QStringLiteral("Hot corner activated: ") + rawValue(corner));
  // The toggle runs after the monitor callback has returned, so windows are not opened or closed
  // from inside event delivery.
  kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) toggleLauncherFromCorner();
  });
}

// --- The window toggle

kit::Window* HotCornersManager::visibleMainWindow() const {
  for (kit::Window* window : kit::application().windows()) {
    const bool main = window->identifier() == QStringLiteral("TilefoldMainWindow") ||
                      window->title() == QStringLiteral("Tilefold");
    // A window on any other level is passed over even if its name fits, and the toggle then takes
    // the launcher for closed.
    if (main && (window->level() == 0 || window->level() == 3) && window->isVisible()) return window;
  }
  return nullptr;
}

void HotCornersManager::toggleLauncherFromCorner() {
  const double now = kit::clock().mediaTime();
  if (visibleMainWindow()) {
    // The time is that of the open request, not of the window appearing: after a request at 10.0,
    // a corner hit at 10.3 is ignored, while one at 10.6 closes the window.
    if (lastOpenTime && now - *lastOpenTime < 0.5) {
      log(kPrefix + QStringLiteral("Suppressing immediate close (opened recently)"));
      return;
    }
    log(kPrefix + QStringLiteral("Tilefold window visible → hiding via smooth close"));
    if (hooks_.closeMainWindow) hooks_.closeMainWindow(false);
    // Stamped again so that the cooldown counts from the toggle itself, not from the corner hit
    // that queued it.
    lastTriggerTime = kit::clock().mediaTime();
    return;
  }
  lastOpenTime = now;
  if (hooks_.extendLaunchAnimationHold) hooks_.extendLaunchAnimationHold(1.2);
  logWindowCensus(QStringLiteral("Before open (main)"));
  // Armed before the first attempt, so that a change of space brought on by showing the window is
  // already noticed.
  armSpaceChangeRetry();
  attemptShow(0, false);
  log(QStringLiteral("Tilefold window opened via hot corners (requested)"));
  lastTriggerTime = kit::clock().mediaTime();
}

void HotCornersManager::attemptShow(int attempt, bool policyFallback) {
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  const bool presenterActivates = hooks_.usesMenuBarAlpha && hooks_.usesMenuBarAlpha() && hooks_.hasHiddenMainWindow &&
                                  hooks_.hasHiddenMainWindow();
  if (!presenterActivates) kit::application().activate(true);
  if (hooks_.showMainWindow) hooks_.showMainWindow();
  // The waits grow with each attempt: the checks fall at about 0.2, 0.75 and 1.65 seconds after
  // the first request, since each attempt starts when the check before it fails.
  const double delay = attempt == 0 ? 0.2 : attempt == 1 ? 0.55 : 0.9;
  after(delay, [this, attempt, policyFallback] { verifyShow(attempt, policyFallback); });
}

void HotCornersManager::verifyShow(int attempt, bool policyFallback) {
  // Kept only for the log line in restoreAppVisibility. The restoring itself is done by the
  // applyAppVisibility hook.
  const QString visibility = hooks_.appVisibility ? hooks_.appVisibility() : QString();
  if (visibleMainWindow()) {
    log(QStringLiteral("[HotCorners] Verification: Tilefold window is visible"));
    clearSpaceChangeRetry();
    const kit::Window* key = kit::application().keyWindow();
    // Visible is not enough, since the launcher also needs the keyboard. The key window is
    // compared by identifier alone, so a launcher known only by its title is brought to the front
    // in any case.
    if (!key || key->identifier() != QStringLiteral("TilefoldMainWindow")) {
      bringToFront(QStringLiteral("ensureVisible-visibleNotKey"));
    }
    if (policyFallback) after(0.2, [this, visibility] { restoreAppVisibility(visibility, true); });
    return;
  }
  // Attempts 0 and 1 lead to another try, so a round makes three attempts.
  if (attempt < 2) {
    const int next = attempt + 1;
    log(QStringLiteral("[HotCorners] Verification failed (attempt #%1) – retrying show").arg(next));
    logWindowCensus(QStringLiteral("Before retry #%1").arg(next));
    attemptShow(next, policyFallback);
    return;
  }
  // The second round ends here whatever happened, which bounds the whole process at six attempts.
  if (policyFallback) {
    log(QStringLiteral("[HotCorners] Verification failed after retries – giving up"));
    logWindowCensus(QStringLiteral("After final retry"));
    after(0.3, [this, visibility] { restoreAppVisibility(visibility, false); });
    return;
  }
  log(QStringLiteral("[HotCorners] Final retry failed – temporarily switching activation policy to .regular and retrying"));
  kit::application().setActivationPolicy(kit::ActivationPolicy::regular);
  kit::application().activate(true);
  // Counting starts again at 0, but with the flag set, so the next failure of a full round gives
  // up instead of coming back here.
  attemptShow(0, true);
}

void HotCornersManager::restoreAppVisibility(const QString& visibility, bool success) {
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  log((success ? QStringLiteral("[HotCorners] Restored configured app visibility after success: ")
               : QStringLiteral("[HotCorners] Restored configured app visibility after failure: ")) +
      visibility);
}

void HotCornersManager::bringToFront(const QString& tag) {
  kit::Window* window = nullptr;
  for (kit::Window* candidate : kit::application().windows()) {
    const bool main = candidate->identifier() == QStringLiteral("TilefoldMainWindow") ||
                      candidate->title() == QStringLiteral("Tilefold");
    // Unlike visibleMainWindow, this accepts a hidden window, so it can also bring up one that is
    // not yet on screen.
    if (main && (candidate->level() == 0 || candidate->level() == 3)) {
      window = candidate;
      break;
    }
  }
  if (!window) {
    log(QStringLiteral("[HotCorners] bringToFront(%1): main window not found").arg(tag));
    return;
  }
  // During such a handoff nothing is activated or reordered, and the request is dropped rather
  // than postponed.
  if (hooks_.isDeferringFullscreenPresentationHandoff && hooks_.isDeferringFullscreenPresentationHandoff()) return;
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  kit::application().activate(true);
  window->makeKeyAndOrderFront();
  window->orderFrontRegardless();
  log(QStringLiteral("[HotCorners] bringToFront(%1): requested (key=%2, visible=%3)")
          .arg(tag, boolText(window->isKeyWindow()), boolText(window->isVisible())));
}

void HotCornersManager::scheduleBringToFront(const QString& tag, double delay) {
  after(delay, [this, tag] {
    // The window is looked up when the delay is over, not when it is scheduled, since it may have
    // closed meanwhile. If it already has the keyboard, nothing is done.
    kit::Window* window = visibleMainWindow();
    if (window && kit::application().keyWindow() != window) bringToFront(tag);
  });
}

void HotCornersManager::armSpaceChangeRetry() {
  // Dropping the previous watch first leaves at most one observer and one timeout, even if the
  // launcher is opened again within the 1.8 seconds.
  clearSpaceChangeRetry();
  activeSpaceRetryObserver_ = kit::notificationCenter().addObserver(
      kit::activeSpaceDidChangeNotification, [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        if (alive.lock()) handleActiveSpaceChange();
      });
  activeSpaceRetryTimeoutWorkItem_ = kit::mainQueue().after(1.8, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // The item is running at this point, so it is forgotten first. Otherwise clearSpaceChangeRetry
    // would try to cancel it from within itself.
    activeSpaceRetryTimeoutWorkItem_.reset();
    clearSpaceChangeRetry();
  });
}

void HotCornersManager::handleActiveSpaceChange() {
  // The window made it across the change, so the watch has done its work and later changes are
  // left alone.
  if (visibleMainWindow()) {
    clearSpaceChangeRetry();
    return;
  }
  log(QStringLiteral("[HotCorners] Active space changed → retrying show (fullscreen/Spaces mitigation)"));
  if (hooks_.extendLaunchAnimationHold) hooks_.extendLaunchAnimationHold(1.2);
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  kit::application().activate(true);
  if (hooks_.showMainWindow) hooks_.showMainWindow();
  // The first of these runs before the check at 0.25 seconds and the second after it. That check
  // ends the watch but does not cancel the second, which still gives the window the keyboard if it
  // is visible without it.
  scheduleBringToFront(QStringLiteral("spaceChangeRetry-0.16"), 0.16);
  scheduleBringToFront(QStringLiteral("spaceChangeRetry-0.36"), 0.36);
  after(0.25, [this] { verifySpaceChangeRetry(); });
}

void HotCornersManager::verifySpaceChangeRetry() {
  if (visibleMainWindow()) {
    log(QStringLiteral("[HotCorners] Space-change retry succeeded (window visible)"));
    bringToFront(QStringLiteral("spaceChangeRetry-verify"));
  } else {
    log(QStringLiteral("[HotCorners] Space-change retry did not make window visible"));
  }
  // The watch ends with either result, so a failure here is not followed by another retry on a
  // change of space. The attempts of attemptShow and verifyShow go on independently.
  clearSpaceChangeRetry();
}

// Each half is skipped when empty, so this can be called from any state: before arming, after
// success, at the timeout and from the destructor.
void HotCornersManager::clearSpaceChangeRetry() {
  if (activeSpaceRetryObserver_) {
    kit::notificationCenter().removeObserver(*activeSpaceRetryObserver_);
    activeSpaceRetryObserver_.reset();
  }
  if (activeSpaceRetryTimeoutWorkItem_) {
    kit::mainQueue().cancel(*activeSpaceRetryTimeoutWorkItem_);
    activeSpaceRetryTimeoutWorkItem_.reset();
  }
}

// Lists every window, not just the launcher, with the values that visibleMainWindow tests, so the
// log can show why none was accepted.
void HotCornersManager::logWindowCensus(const QString& tag) {
  const std::vector<kit::Window*> windows = kit::application().windows();
  log(QStringLiteral("[HotCorners] %1: windows=%2").arg(tag).arg(windows.size()));
  int index = 0;
  for (const kit::Window* window : windows) {
    log(QStringLiteral("[HotCorners]  -> #%1: title='%2', visible=%3, level=%4, id=%5")
            .arg(index++)
            .arg(window->title(), boolText(window->isVisible()))
            .arg(window->level())
            .arg(window->identifier().isEmpty() ? QStringLiteral("nil") : window->identifier()));
  }
}
