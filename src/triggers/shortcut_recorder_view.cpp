/*
 * A view that records a keyboard shortcut and shows the stored one. startRecording takes the
 * keyboard, starts the caret and watches for clicks outside the box; from there recording ends
 * either in finish, which hands the new value to onRecordEnded, or in cancelRecording, which shows
 * the stored value again and releases the hub itself. Both ends stop the caret and remove the
 * click monitor. The view keeps no copy of the stored value: it asks currentSpecProvider whenever
 * it needs the text.
 */
#include "triggers/shortcut_recorder_view.h"

#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/window.h"
#include "triggers/global_event_manager.h"
#include "triggers/shortcut_spec.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

namespace MF = kit::ModifierFlag;

constexpr double kCaretInterval = 0.6;
// Seconds for which the open shortcut stays silent once recording is over, used by both the
// cancelled and the completed way out.
constexpr double kSilenceAfterRecording = 0.6;

// A range test, which counts on the kit numbering the arrows as one run from leftArrow to upArrow.
bool isArrow(quint16 keyCode) { return keyCode >= kit::KeyCode::leftArrow && keyCode <= kit::KeyCode::upArrow; }

}  // namespace

QString ShortcutRecorderNSView::placeholder() {
  return QCoreApplication::translate("ShortcutRecorder", "Click to record…", "Shortcut recorder placeholder");
}

ShortcutRecorderNSView::ShortcutRecorderNSView() : label_(placeholder()) {}

ShortcutRecorderNSView::~ShortcutRecorderNSView() {
  *alive_ = false;
  // Without a backend there is no queue or application left to take the timer and the monitor back
  // from.
  if (!kit::hasBackend()) return;
  if (caretTimer_) kit::mainQueue().cancel(*caretTimer_);
  removeClickOutsideMonitor();
}

bool ShortcutRecorderNSView::mouseDown(const kit::Event&) {
  startRecording();
  return true;
}

// May be called again while recording, as a second click in the box does: the caret restarts and
// the monitor already in place is kept.
void ShortcutRecorderNSView::startRecording() {
  isRecording_ = true;
  if (window()) window()->makeFirstResponder(this);
  label_ = QCoreApplication::translate("ShortcutRecorder", "Press keys…", "Recording state");
  startCaretBlink();
  if (onRecordBegan) onRecordBegan();
  setNeedsDisplay();
  if (clickOutsideMonitor_) return;
  clickOutsideMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::rightMouseDown,
      [this, alive = std::weak_ptr<bool>(alive_)](const kit::Event& event) {
        // The weak pointer is tested first, so no member is read once the view is gone. Clicks in
        // other windows are not judged here, since their positions mean nothing against this box.
        if (alive.lock() && isRecording_ && event.window == window() &&
            !bounds().contains(locationOf(event))) {
          cancelRecording();
        }
        // The event is passed on, so the click that cancels still reaches what was clicked.
        return std::optional<kit::Event>(event);
      });
}

// While recording, every key is reported as handled, so none reaches the rest of the window;
// otherwise the key is left to others.
bool ShortcutRecorderNSView::keyDown(const kit::Event& event) {
  if (!isRecording_) return false;
  kit::ModifierFlags flags = event.modifierFlags;
  // The kit marks F-keys, arrows and the navigation block as fn keys by themselves; no fn key is
  // ever held here, so the mark never becomes part of a shortcut.
  flags &= ~MF::function;
  const kit::ModifierFlags held = MF::shift | MF::control | MF::option | MF::command;
  // Only a bare Delete clears the value. Shift and Delete together go on below and are recorded
  // like any other shortcut.
  if (event.keyCode == kit::KeyCode::deleteKey && !(flags & held)) {
    finish(QString(), placeholder());
    return true;
  }
  // Drops every other flag. F5 alone arrives with the fn mark, which was removed above, so nothing
  // is left and recording goes on; Command and F5 leave Command and are recorded.
  const kit::ModifierFlags named = flags & (held | MF::function);
  if (!named && !isArrow(event.keyCode)) return true;  // a bare key: go on recording
  finish(shortcutSpecString(event.keyCode, named), shortcutDisplayString(event.keyCode, named));
  return true;
}

// An empty spec means the value was cleared. The hub isn't touched here: onRecordEnded has to
// release it.
void ShortcutRecorderNSView::finish(const QString& spec, const QString& label) {
  label_ = label;
  // Must come before the keyboard is given up: resignFirstResponder cancels a running recording,
  // which would put the old value's text back over the new label.
  isRecording_ = false;
  if (window() && window()->firstResponder() == this) window()->makeFirstResponder(nullptr);
  stopCaretBlink();
  if (onRecordEnded) onRecordEnded(spec);
  removeClickOutsideMonitor();
}

bool ShortcutRecorderNSView::resignFirstResponder() {
  if (isRecording_) cancelRecording();
  return true;
}

// Doesn't call onRecordEnded, so nothing is written. The callers here check isRecording_ first,
// because the silence is set anew on each call.
void ShortcutRecorderNSView::cancelRecording() {
  isRecording_ = false;
  stopCaretBlink();
  showStoredValue(false);
  GlobalEventManager& input = hub ? *hub : GlobalEventManager::shared();
  input.isRecordingShortcut = false;
  // A cancel at media time 100.0 keeps the shortcut silent until 100.6.
  input.suppressHotkeyUntil = kit::clock().mediaTime() + kSilenceAfterRecording;
  setNeedsDisplay();
  removeClickOutsideMonitor();
}

// When the stored text can't be parsed, a cancel passes false to replace the "Press keys…" label
// with the placeholder, while drawing passes true and leaves the label alone.
void ShortcutRecorderNSView::showStoredValue(bool keepOnFailure) {
  const QString stored = currentSpecProvider ? currentSpecProvider() : QString();
  const std::optional<ShortcutSpec> spec = parseShortcutSpec(stored);
  if (!spec) {
    if (!keepOnFailure) label_ = placeholder();
    return;
  }
  const QString text = shortcutDisplayString(spec->keyCode, spec->modifiers);
  const GlobalEventManager& input = hub ? *hub : GlobalEventManager::shared();
  if (text.isEmpty()) {
    label_ = placeholder();
  } else if (input.isOpenShortcutHeldElsewhere) {
    label_ = heldElsewhere(text);
  } else {
    label_ = text;
  }
}

QString ShortcutRecorderNSView::heldElsewhere(const QString& shortcut) {
  // The shortcut is filled in after translation, so a translation can place %1 where its grammar
  // wants it.
  return QCoreApplication::translate("ShortcutRecorder", "%1 (another program holds it)",
                                     "Shortcut recorder: the recorded shortcut is taken by another program")
      .arg(shortcut);
}

void ShortcutRecorderNSView::startCaretBlink() {
  caretVisible_ = true;
  // A timer left from an earlier start would flip the caret as well and upset the rhythm.
  if (caretTimer_) kit::mainQueue().cancel(*caretTimer_);
  caretTimer_ = kit::mainQueue().every(kCaretInterval, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    caretVisible_ = !caretVisible_;
    setNeedsDisplay();
  });
}

void ShortcutRecorderNSView::stopCaretBlink() {
  if (caretTimer_) kit::mainQueue().cancel(*caretTimer_);
  caretTimer_.reset();
  caretVisible_ = false;
  setNeedsDisplay();
}

void ShortcutRecorderNSView::removeClickOutsideMonitor() {
  if (!clickOutsideMonitor_) return;
  kit::application().removeMonitor(*clickOutsideMonitor_);
  clickOutsideMonitor_.reset();
}

void ShortcutRecorderNSView::viewWillMoveToWindow(kit::Window* newWindow) {
  // A null window means the view is being taken out. Recording has to end here, or the hub would
  // go on treating the shortcut as being recorded.
  if (!newWindow && isRecording_) cancelRecording();
}

void ShortcutRecorderNSView::draw(QPainter& painter) {
  // A value changed elsewhere shows on the next drawing.
  if (!isRecording_) showStoredValue(true);
  const bool dark = kit::desktopPrefersDark();
  const QRectF box = bounds();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // Half a point inwards keeps the one-point line whole: its centre at 0.5 covers 0 to 1. The
  // two-point ring below is moved in by 1 for the same reason.
  outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(outline, dark ? QColor(30, 30, 30, 153) : QColor(236, 236, 236, 153));
  painter.setPen(QPen(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26), 1));
  painter.drawPath(outline);
  const QColor text = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
  if (isRecording_) {
    QPainterPath ring;
    ring.addRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    painter.setPen(QPen(QColor(10, 132, 255), 2));
    painter.drawPath(ring);
    if (caretVisible_) painter.fillRect(QRectF(box.center().x() - 1, box.center().y() - 9, 2, 18), text);
  }
  painter.setPen(text);
  painter.drawText(box, Qt::AlignCenter, label_);
}

// The callbacks hold the hub by reference, so it must outlive the view. Only a completed recording
// comes through onRecordEnded; a cancel releases the hub through the view's own pointer.
std::shared_ptr<ShortcutRecorderNSView> makeShortcutRecorderField(GlobalEventManager& hub,
                                                                  std::function<QString()> read,
                                                                  std::function<void(const QString&)> write) {
  auto view = std::make_shared<ShortcutRecorderNSView>();
  view->hub = &hub;
  view->onRecordBegan = [&hub] { hub.isRecordingShortcut = true; };
  view->onRecordEnded = [&hub, write](const QString& spec) {
    // The value is written while the hub is still marked as recording, and only then is the mark
    // taken off and the silence started.
    if (write) write(spec);
    hub.isRecordingShortcut = false;
    hub.suppressHotkeyUntil = kit::clock().mediaTime() + kSilenceAfterRecording;
  };
  view->currentSpecProvider = std::move(read);
  return view;
}
