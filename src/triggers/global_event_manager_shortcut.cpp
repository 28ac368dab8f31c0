// The open shortcut of the input hub: modifier combinations and double Shift through the
// flags-changed monitors, F4/F19 and a recorded combination through hot keys and key-down
// monitors, and the toggle of the launcher window they all end in.

#include "triggers/global_event_manager.h"

#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/key_codes.h"
#include "kit/window.h"
#include "triggers/shortcut_spec.h"

namespace {

namespace MF = kit::ModifierFlag;
namespace KC = kit::KeyCode;

// The range test relies on the codes of the arrow keys lying together between leftArrow and
// upArrow.
bool isArrow(quint16 keyCode) { return keyCode >= KC::leftArrow && keyCode <= KC::upArrow; }

}  // namespace

// Asked anew for each event, so the handlers go by the present setting, while the hot key stays as
// the last installOpenShortcut left it. An unset hook counts as no shortcut.
OpenShortcutType GlobalEventManager::shortcutKind() const {
  return hooks_.openShortcut ? hooks_.openShortcut() : OpenShortcutType::none;
}

// Takes down whatever the last call set up before building for the present kind, so it can run
// again after the setting changes without leaving two monitors or hot keys behind.
void GlobalEventManager::installOpenShortcut() {
  for (auto* token : {&globalKeyDownMonitor, &globalFlagsMonitor, &localKeyDownMonitor, &localFlagsMonitor}) {
    removeMonitor(*token);
  }
  // A half-finished gesture must not carry over: without this, one Shift press made before the
  // call could pair with one made after it.
  isOpenComboActive = false;
  lastShiftPressTime.reset();
  shiftPressCount = 0;
  isOpenShortcutHeldElsewhere = false;
  kit::Application& app = kit::application();
  if (hotKeyRef) {
    kit::hotKeys().unregisterHotKey(*hotKeyRef);
    hotKeyRef.reset();
  }
  // Queued for every kind, even none, so leaving F4 also takes the remap away. For F4 the apply
  // hook is queued after it on the same queue.
  if (hooks_.clearF4HardwareRemap) f4RemapQueue.async(hooks_.clearF4HardwareRemap);

  const OpenShortcutType kind = shortcutKind();
  if (kind == OpenShortcutType::none) return;
  const std::weak_ptr<bool> alive = alive_;
  // The callbacks may outlive the manager, so each asks this before it touches this: the flag must
  // still exist and still be true.
  const auto live = [alive] {
    const auto held = alive.lock();
    return held && *held;
  };
  globalFlagsMonitor = app.addGlobalMonitor(kit::EventMasks::flagsChanged, [this, live](const kit::Event& event) {
    if (live()) handleFlagsChanged(event);
  });
  const auto addLocal = [this](kit::EventMask mask, kit::LocalEventHandler handler) {
    return hooks_.addLocalMonitor ? hooks_.addLocalMonitor(mask, std::move(handler))
                                  : kit::application().addLocalMonitor(mask, std::move(handler));
  };
  localFlagsMonitor = addLocal(kit::EventMasks::flagsChanged, [this, live](const kit::Event& event) {
    if (live()) handleFlagsChanged(event);
    return std::optional<kit::Event>(event);
  });
  localKeyDownMonitor =
      addLocal(kit::EventMasks::keyDown, [this, live](const kit::Event& event) -> std::optional<kit::Event> {
        if (!live()) return event;
        // Noted before the shortcut test, so an arrow or Return that is itself the recorded
        // shortcut also updates the time.
        if (isArrow(event.keyCode) || event.keyCode == KC::returnKey) {
          lastKeyboardNavigationUptime = kit::clock().mediaTime();
        }
        if (isF4KeyEvent(event) || matchesCustomShortcut(event)) {
          triggerOpenShortcut();
          // An empty result swallows the press, so the program's own windows do not also act on
          // it.
          return std::nullopt;
        }
        return event;
      });

  if (kind == OpenShortcutType::custom) {
    // With the hot key granted, a global key-down watch would report the same press a second time,
    // so it is added only when registration fails.
    if (registerCustomHotKey()) return;
  } else if (kind == OpenShortcutType::f4) {
    if (hooks_.applyF4HardwareRemap) f4RemapQueue.async(hooks_.applyF4HardwareRemap);
    hotKeyRef = kit::hotKeys().registerHotKey(f19KeyCode, 0, [this, live] {
      if (live()) triggerOpenShortcut();
    });
  } else {
    // The remaining kinds consist of modifiers alone and are recognised in handleFlagsChanged.
    return;
  }
  globalKeyDownMonitor = app.addGlobalMonitor(kit::EventMasks::keyDown, [this, live](const kit::Event& event) {
    if (live()) handleShortcutKeyDown(event);
  });
}

void GlobalEventManager::handleFlagsChanged(const kit::Event& event) {
  const kit::ModifierFlags flags = event.modifierFlags;
  // A press or release may never reach the program (its window lost the keyboard in between):
  // while the other side's key is up, the flags alone tell this side's state, so a side cannot
  // stay stuck. With both sides held, only the key's own event tells which one moved.
  // A press of a key already held means its release was missed: the combination was let go.
  const auto flip = [this, flags](bool& side, bool other, kit::ModifierFlags flag) {
    // With right Command held, pressing left finds the other side down, so pressed is false and
    // left toggles from up to down. Releasing right then toggles right to up, although the Command
    // flag is still set.
    const bool pressed = (flags & flag) && !other;
    if (pressed && side) isOpenComboActive = false;
    side = pressed ? true : !side;
  };
  switch (event.keyCode) {
    case KC::rightCommand: flip(rightCmdDown, leftCmdDown, MF::command); break;
    case KC::command: flip(leftCmdDown, rightCmdDown, MF::command); break;
    case KC::option: flip(leftOptDown, rightOptDown, MF::option); break;
    case KC::rightOption: flip(rightOptDown, leftOptDown, MF::option); break;
    default: break;
  }
  // Without the flag neither side can be down. This also corrects flip: a release whose press was
  // missed toggles its side from up to down, and is put back here.
  if (!(flags & MF::command)) leftCmdDown = rightCmdDown = false;
  if (!(flags & MF::option)) leftOptDown = rightOptDown = false;

  // Fires once when the combination becomes complete. Further modifier changes while it is held do
  // nothing until one of its keys is let go.
  const auto latch = [this](bool complete) {
    if (!complete) {
      isOpenComboActive = false;
    } else if (!isOpenComboActive) {
      isOpenComboActive = true;
      triggerOpenShortcut();
    }
  };
  switch (shortcutKind()) {
    case OpenShortcutType::functionKey: latch((flags & MF::function) != 0); break;
    case OpenShortcutType::leftCmdLeftOpt: latch(leftCmdDown && leftOptDown); break;
    case OpenShortcutType::rightCmdRightOpt: latch(rightCmdDown && rightOptDown); break;
    case OpenShortcutType::doubleShift: {
      if (event.keyCode != KC::shift && event.keyCode != KC::rightShift) break;
      const bool shift = (flags & MF::shift) != 0;
      // Only the change from no Shift to Shift counts as a press. Pressing the second Shift while
      // the first is held leaves the flag set and adds nothing.
      if (shift && !isShiftDown) {
        const double now = kit::clock().mediaTime();
        // Within a microsecond of the limit counts as within it: clock times are sums of
        // floating-point steps.
        if (!lastShiftPressTime || now - *lastShiftPressTime > doubleShiftInterval + 1e-6) {
          shiftPressCount = 1;
        } else {
          ++shiftPressCount;
        }
        lastShiftPressTime = now;
        if (shiftPressCount >= 2) {
          // Starting again from zero makes a third quick press the first of a new pair: four quick
          // presses fire twice, not three times.
          shiftPressCount = 0;
          triggerOpenShortcut();
        }
      }
      isShiftDown = shift;
      break;
    }
    default: break;
  }
}

void GlobalEventManager::handleShortcutKeyDown(const kit::Event& event) {
  if (isF4KeyEvent(event) || matchesCustomShortcut(event)) triggerOpenShortcut();
}

bool GlobalEventManager::isF4KeyEvent(const kit::Event& event) const {
  // While a shortcut is being recorded, F4 belongs to the recorder. F19 counts too, since it is
  // the key the hot key for this kind is registered on.
  return !isRecordingShortcut && shortcutKind() == OpenShortcutType::f4 &&
         (event.keyCode == f4KeyCode || event.keyCode == f19KeyCode);
}

bool GlobalEventManager::matchesCustomShortcut(const kit::Event& event) const {
  if (isRecordingShortcut || shortcutKind() != OpenShortcutType::custom || !hooks_.customOpenShortcut) return false;
  const std::optional<QString> text = hooks_.customOpenShortcut();
  const std::optional<ShortcutSpec> spec = text ? parseShortcutSpec(*text) : std::nullopt;
  if (!spec || event.keyCode != spec->keyCode) return false;
  const kit::ModifierFlags flags = event.modifierFlags & ~MF::capsLock;
  // Extra modifiers are tolerated: a shortcut with Command alone also matches Command with Shift.
  if (spec->modifiers) return (flags & spec->modifiers) == spec->modifiers;
  // A shortcut without modifiers must be pressed without them. The mask for arrows leaves out the
  // bit 0x800000, so an arrow event carrying it still matches.
  const kit::ModifierFlags forbidden = isArrow(spec->keyCode) ? 0x1E0000 : 0x9E0000;
  return (flags & forbidden) == 0;
}

bool GlobalEventManager::registerCustomHotKey() {
  if (!hooks_.customOpenShortcut) return false;
  const std::optional<QString> text = hooks_.customOpenShortcut();
  const std::optional<ShortcutSpec> spec = text ? parseShortcutSpec(*text) : std::nullopt;
  // A false result sends the caller to the key-down watch. Combinations with the function modifier
  // are left to that watch, where matchesCustomShortcut compares the flags itself.
  if (!spec || (spec->modifiers & MF::function)) return false;
  kit::HotKeyGrab refusal = kit::HotKeyGrab::granted;
  hotKeyRef = kit::hotKeys().registerHotKey(
      spec->keyCode, spec->modifiers,
      [this, alive = std::weak_ptr<bool>(alive_)] {
        const auto live = alive.lock();
        if (live && *live) triggerOpenShortcut();
      },
      &refusal);
  // The key-down watch that stands in sees the press, but cannot keep it from the program that
  // holds the combination: both react to it. The user hears of it here and in the recorder.
  if (!hotKeyRef && refusal == kit::HotKeyGrab::heldElsewhere) {
    isOpenShortcutHeldElsewhere = true;
    LogManager::shared().log(QStringLiteral("GlobalEventManager: Another program holds the open shortcut %1; "
                                            "watching key presses instead, so that program also reacts to it")
                                 .arg(shortcutDisplayString(spec->keyCode, spec->modifiers)));
  }
  return hotKeyRef.has_value();
}

void GlobalEventManager::triggerOpenShortcut() {
  if (isRecordingShortcut) return;
  // Suppression is judged at the moment of the press, not when the queued toggle runs.
  if (suppressHotkeyUntil && kit::clock().mediaTime() < *suppressHotkeyUntil) return;
  kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    const auto live = alive.lock();
    if (live && *live) toggleLauncherFromShortcut();
  });
}

void GlobalEventManager::toggleLauncherFromShortcut() {
  kit::Application& app = kit::application();
  for (kit::Window* window : app.windows()) {
    const bool launcher =
        window->identifier() == QStringLiteral("TilefoldMainWindow") || window->title() == QStringLiteral("Tilefold");
    // A launcher window that is hidden or on another level does not count as open, so the shortcut
    // goes on to show it.
    if (launcher && (window->level() == 0 || window->level() == 3) && window->isVisible()) {
      if (hooks_.closeMainWindow) hooks_.closeMainWindow(false);
      return;
    }
  }
  if (hooks_.extendLaunchAnimationHold) hooks_.extendLaunchAnimationHold(1.2);
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  // Activation is left to showMainWindow only when the menu bar alpha is in use and a hidden main
  // window exists. With either hook unset, the program is activated here.
  const bool presenterActivates = hooks_.usesMenuBarAlpha && hooks_.usesMenuBarAlpha() && hooks_.hasHiddenMainWindow &&
                                  hooks_.hasHiddenMainWindow();
  if (!presenterActivates) app.activate(true);
  // If nothing was shown, visibility is applied again and the program is activated even where that
  // had been left to the presenter.
  if (hooks_.showMainWindow && hooks_.showMainWindow()) return;
  if (hooks_.applyAppVisibility) hooks_.applyAppVisibility();
  app.activate(true);
}
