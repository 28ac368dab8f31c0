/*
 * Keeps a text field and its owner's search text in step, and decides when the field has the focus
 * and a caret. Typing arrives through the field's callbacks, goes to the live callback at once,
 * and reaches the binding either directly or when the chrome releases it; the owner's answer comes
 * back through update(). Texts written to the binding are remembered, so a late update carrying
 * one counts as an echo and does not overwrite newer typing. The view must be created through
 * make(), since its handlers need weak and shared pointers to it.
 */
#include "search/auto_focus_search_field.h"

#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "search/launchpad_search_chrome_model.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <cmath>
#include <utility>

namespace {

const QString kFocusSearchField = QStringLiteral("FocusSearchField");
const QString kRefocusSearchField = QStringLiteral("RefocusSearchField");
const QString kHideSearchCaret = QStringLiteral("HideSearchCaret");
const QString kBlinkKey = QStringLiteral("blink");

// The field's own label in place of the native placeholder; it never takes clicks.
class PlaceholderLabel final : public kit::View {
 public:
  QString text;
  QFont font;
  QColor color;
  void draw(QPainter& painter) override {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(bounds(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  kit::View* hitTest(QPointF) override { return nullptr; }
};

// A thin fully rounded bar in the label colour; it never takes clicks.
class DrawnCaretView final : public kit::View {
 public:
  DrawnCaretView() {
    layer()->setBackgroundColor(QGuiApplication::palette().color(QPalette::WindowText));
  }
  // Half the width as radius rounds the ends fully, and has to be renewed whenever the caret's
  // width changes.
  void layout() override { layer()->setCornerRadius(bounds().width() / 2); }
  kit::View* hitTest(QPointF) override { return nullptr; }
};

// One clock serves both the start of the blink and the age of pushed texts.
double mediaNow() { return kit::clock().mediaTime(); }

}  // namespace

// Two steps, because weak_from_this() and shared_from_this() work only once a shared_ptr owns the
// view; the constructor could not connect the callbacks.
std::shared_ptr<AutoFocusSearchField> AutoFocusSearchField::make(Description description) {
  auto view = std::make_shared<AutoFocusSearchField>(std::move(description));
  view->make();
  return view;
}

AutoFocusSearchField::AutoFocusSearchField(Description description)
    : parent_(std::move(description)), field_(std::make_shared<WindowDraggingSearchField>()) {}

AutoFocusSearchField::~AutoFocusSearchField() {
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
}

// With a cap height of 10 and an insertion point at x = 50 with its middle at y = 15, the result
// is 1.1 wide and 16.9 high, starting at (49.45, 6.55). A cap height of 8 would give 0.88, so the
// width becomes 1.
QRectF AutoFocusSearchField::drawnCaretRect(const QRectF& insertion, double capHeight) {
  const double w = std::max(0.11 * capHeight, 1.0);
  const double h = 1.69 * capHeight;
  return QRectF(insertion.left() - w / 2, insertion.center().y() - h / 2, w, h);
}

void AutoFocusSearchField::make() {
  WindowDraggingSearchField& f = *field_;
  // The field is owned by this view and stores these callbacks, so capturing the view strongly
  // would keep both alive forever.
  std::weak_ptr<kit::View> weak = weak_from_this();
  auto withSelf = [weak](auto&& work) {
    if (auto self = std::static_pointer_cast<AutoFocusSearchField>(weak.lock())) work(*self);
  };
  f.setText(QString());
  f.setDragsWindowFromEmptyArea(parent_.dragsWindowFromEmptyArea);
  f.onEmptyAreaClick = [withSelf] { withSelf([](AutoFocusSearchField& s) { s.moveCaretToEnd(); }); };
  f.setBordered(false);
  f.setTextColor(parent_.textColor);
  if (parent_.font) f.setFont(*parent_.font);
  // The field never draws a placeholder of its own: the label below is the one shown.
  f.setPlaceholder(QString());
  f.onTextChanged = [withSelf](const QString&) { withSelf([](AutoFocusSearchField& s) { s.controlTextDidChange(); }); };
  f.onSubmit = [withSelf] { withSelf([](AutoFocusSearchField& s) { s.insertNewline(); }); };
  // Needs an answer, so it cannot go through withSelf: false once the view is gone, otherwise the
  // result of cancelOperation().
  f.onCancel = [weak] {
    auto self = std::static_pointer_cast<AutoFocusSearchField>(weak.lock());
    return self && self->cancelOperation();
  };
  f.onBeginEditing = [withSelf] { withSelf([](AutoFocusSearchField& s) { s.controlTextDidBeginEditing(); }); };
  f.onEndEditing = [withSelf] { withSelf([](AutoFocusSearchField& s) { s.controlTextDidEndEditing(); }); };
  f.onSelectionChanged = [withSelf] {
    withSelf([](AutoFocusSearchField& s) {
      if (s.parent_.drawnCaret && s.hasFieldEditor()) s.placeDrawnCaret();
    });
  };
  f.onClick = [withSelf] { withSelf([](AutoFocusSearchField& s) { s.handleClick(); }); };
  addSubview(field_);
  syncPlaceholderLabel();
  // Without a window the focus request below does nothing; the flag lets viewDidMoveToWindow()
  // make up for it.
  wantsInitialFocus_ = !window();
  focusTheField();
  const bool idle = parent_.showsIdleCaret;
  auto self = std::static_pointer_cast<AutoFocusSearchField>(shared_from_this());
  // Holds the view strongly until it has run, and uses the showsIdleCaret value read here, not
  // that of a later description.
  kit::mainQueue().async([self, idle] { self->focusField(idle); });

  kit::NotificationCenter& center = kit::notificationCenter();
  auto observe = [&](const QString& name, std::function<void(AutoFocusSearchField&, const kit::Notification&)> h) {
    observers_.push_back(center.addObserver(name, [weak, h](const kit::Notification& n) {
      if (auto s = std::static_pointer_cast<AutoFocusSearchField>(weak.lock())) h(*s, n);
    }));
  };
  observe(kFocusSearchField, [](AutoFocusSearchField& s, const kit::Notification&) { s.handleExternalFocus(); });
  observe(kRefocusSearchField, [](AutoFocusSearchField& s, const kit::Notification&) { s.handleRefocus(); });
  observe(kHideSearchCaret, [](AutoFocusSearchField& s, const kit::Notification&) { s.handleHideCaret(); });
  observe(kit::WindowNotification::didBecomeKey, [](AutoFocusSearchField& s, const kit::Notification& n) {
    // Focus first, then the drawn caret: placing it requires the field to be first responder.
    s.handleWindowDidBecomeKey(n.object.value<kit::Window*>());
    s.handleWindowKeyChange(n.object.value<kit::Window*>(), false);
  });
  observe(kit::WindowNotification::didResignKey, [](AutoFocusSearchField& s, const kit::Notification& n) {
    s.handleWindowKeyChange(n.object.value<kit::Window*>(), true);
  });
}

void AutoFocusSearchField::layout() {
  kit::Transaction::withoutActions([this] {
    field_->setFrame(bounds());
    if (placeholderLabel_) placeholderLabel_->setFrame(QRectF(2, 0, bounds().width() - 2, bounds().height()));
  });
  // Comes after the frames are set, because the caret's position is derived from the field's
  // frame.
  placeDrawnCaret();
}

void AutoFocusSearchField::nextTurn(std::function<void(AutoFocusSearchField&)> work) {
  // The strong reference keeps the view alive until the work has run; afterWeakly() lets the work
  // lapse with the view instead.
  auto self = std::static_pointer_cast<AutoFocusSearchField>(shared_from_this());
  kit::mainQueue().async([self, work = std::move(work)] { work(*self); });
}

void AutoFocusSearchField::afterWeakly(double seconds, std::function<void(AutoFocusSearchField&)> work) {
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(seconds, [weak, work = std::move(work)] {
    if (auto self = std::static_pointer_cast<AutoFocusSearchField>(weak.lock())) work(*self);
  });
}

// --- Bindings

QString AutoFocusSearchField::boundText() const { return parent_.text ? parent_.text() : QString(); }

void AutoFocusSearchField::writeBinding(const QString& text) {
  if (parent_.setText) parent_.setText(text);
}

void AutoFocusSearchField::liveTextChange(const QString& text) {
  if (parent_.onLiveTextChange) parent_.onLiveTextChange(text);
}

void AutoFocusSearchField::setEditing(bool value) {
  if (parent_.setEditing) parent_.setEditing(value);
}

QFont AutoFocusSearchField::effectiveFont() const { return parent_.font.value_or(QFont()); }

// --- Focus

bool AutoFocusSearchField::hasFieldEditor() const { return field_->isFirstResponder(); }

void AutoFocusSearchField::focusTheField() {
  if (kit::Window* w = window()) w->makeFirstResponder(field_.get());
}

void AutoFocusSearchField::unfocusTheField() {
  // Gives the focus up only if the field holds it, so another view's focus is left alone.
  if (kit::Window* w = window(); w && field_->isFirstResponder()) w->makeFirstResponder(nullptr);
}

void AutoFocusSearchField::focusField(bool showsIdleCaret) {
  if (showsIdleCaret) {
    handleRefocus();
    return;
  }
  // Focused, but without a caret until the user clicks, types or a part asks for the focus.
  focusTheField();
  // Changes the native caret alone; caretVisible_ stays as it was.
  field_->setCaretHidden(true);
}

// The window test stands before the exchange: as long as there is no window the flag is not used
// up, and once there is one it works a single time.
void AutoFocusSearchField::viewDidMoveToWindow() {
  // The focus asked for at creation, before the field had a window, is taken once it has one.
  if (!window() || !std::exchange(wantsInitialFocus_, false)) return;
  focusField(parent_.showsIdleCaret);
}

void AutoFocusSearchField::handleExternalFocus() {
  // Set before the focus moves, so that a begin-editing callback raised by the move already sees
  // it and reports editing.
  userActivated_ = true;
  focusTheField();
  showCaret();
  // An update with an empty search text would hide the caret again; this lets one such update pass
  // without doing so.
  suppressAutoHideOnce_ = true;
  nextTurn([](AutoFocusSearchField& s) { s.setEditing(true); });
}

void AutoFocusSearchField::handleRefocus() {
  if (parent_.showsIdleCaret) activateField();
  else focusTheField();
}

void AutoFocusSearchField::handleWindowDidBecomeKey(kit::Window* w) {
  if (!parent_.showsIdleCaret || w != window()) return;
  activateField();
}

void AutoFocusSearchField::activateField() {
  kit::Window* w = window();
  if (!w) return;
  // The caret goes to the end of the text only when the focus is newly taken; a field that already
  // has it keeps the user's selection.
  if (!hasFieldEditor()) {
    focusTheField();
    field_->setSelection(int(field_->text().size()), 0);
  }
  showCaret();
  placeDrawnCaret();
}

void AutoFocusSearchField::handleClick() {
  userActivated_ = true;
  if (!hasFieldEditor()) focusTheField();
  showCaret();
  suppressAutoHideOnce_ = true;
  nextTurn([](AutoFocusSearchField& s) { s.setEditing(true); });
}

void AutoFocusSearchField::moveCaretToEnd() {
  // The click handling comes first because it takes the focus, and the selection is set only if
  // that succeeded.
  handleClick();
  if (hasFieldEditor()) field_->setSelection(int(field_->text().size()), 0);
}

// --- Caret

void AutoFocusSearchField::setInsertionColor(bool visible) {
  // The drawn caret replaces the system one: the system caret then stays transparent.
  const bool shows = visible && !parent_.drawnCaret;
  field_->setCaretHidden(!shows);
}

// Records that the field wants a caret. With a drawn caret the native one stays hidden although
// caretVisible_ becomes true. Without a window nothing changes.
void AutoFocusSearchField::showCaret() {
  if (!window()) return;
  setInsertionColor(true);
  caretVisible_ = true;
}

void AutoFocusSearchField::hideCaret() {
  if (parent_.showsIdleCaret) {
    showCaret();  // an idle caret never hides
    return;
  }
  caretVisible_ = false;
  field_->setCaretHidden(true);
  if (drawnCaretView_) drawnCaretView_->setHidden(true);
  kit::Transaction::flush();
}

void AutoFocusSearchField::handleHideCaret() {
  suppressAutoHideOnce_ = false;
  // Cleared before the window test, so the wish for a caret is dropped even without a window. With
  // an idle caret, hideCaret() sets it to true again, and the selection still returns to the
  // start.
  caretVisible_ = false;
  if (!window()) return;
  hideCaret();
  field_->setSelection(0, 0);
}

void AutoFocusSearchField::syncCaretVisibility() {
  // Derived from caretVisible_ without changing it, so calling this repeatedly is harmless to the
  // field's state.
  const bool hidden = !caretVisible_ || parent_.drawnCaret.has_value();
  if (field_->isCaretHidden() != hidden) field_->setCaretHidden(hidden);
}

namespace {

// True once the first search field under `view` has been brought in line.
bool syncFirstSearchCaret(kit::View& view) {
  if (auto* field = dynamic_cast<AutoFocusSearchField*>(&view)) {
    field->syncCaretVisibility();
    return true;
  }
  for (const kit::ViewPtr& child : view.subviews()) {
    // The first hit ends the walk at every level of the recursion, so later siblings are not
    // visited.
    if (syncFirstSearchCaret(*child)) return true;
  }
  return false;
}

}  // namespace

void syncSearchCaretInSubviews(kit::View* root) {
  if (root) syncFirstSearchCaret(*root);
}

void AutoFocusSearchField::handleWindowKeyChange(kit::Window* w, bool resigned) {
  if (!parent_.drawnCaret || w != window()) return;
  // Forgetting the key makes the next placement start the blink from its opaque phase.
  if (resigned) drawnCaretKey_.reset();
  placeDrawnCaret();
}

// Brings the drawn caret in line with the current focus, selection, text and font. It is called
// after anything that may have changed one of these, and creates the caret view on first need.
// Without a drawn caret style an existing view is merely hidden.
void AutoFocusSearchField::placeDrawnCaret() {
  if (!parent_.drawnCaret) {
    if (drawnCaretView_) drawnCaretView_->setHidden(true);
    return;
  }
  if (!drawnCaretView_) {
    drawnCaretView_ = std::make_shared<DrawnCaretView>();
    drawnCaretView_->setHidden(true);
    addSubview(drawnCaretView_);
  }
  kit::Window* w = window();
  const auto [start, length] = field_->selection();
  // A caret is drawn only in the key window, with the focus in the field and no range selected; an
  // empty field also needs showsWhenEmpty.
  const bool shows = w && w->isKeyWindow() && hasFieldEditor() && length == 0 &&
                     (!field_->text().isEmpty() || parent_.drawnCaret->showsWhenEmpty);
  if (!shows) {
    drawnCaretView_->setHidden(true);
    drawnCaretKey_.reset();
    return;
  }
  // The native caret would otherwise appear next to the drawn one.
  field_->setCaretHidden(true);
  const std::optional<QRectF> insertion = field_->caretRect();
  if (!insertion || !std::isfinite(insertion->left()) || !std::isfinite(insertion->top())) {
    drawnCaretView_->setHidden(true);
    return;
  }
  // The insertion point is in field coordinates, but the caret view is a sibling of the field, so
  // the field's origin is added.
  const QRectF inView = insertion->translated(field_->frame().topLeft());
  const double scale = w->screen() ? std::max(w->screen()->backingScale, 1.0) : 1.0;
  const QRectF exact = drawnCaretRect(inView, QFontMetricsF(effectiveFont()).capHeight());
  // Rounds the edges to whole device pixels. At scale 2 the edges 49.45 and 50.55 become 49.5 and
  // 50.5, so the bar is exactly two pixels wide.
  const auto px = [scale](double v) { return std::round(v * scale) / scale; };
  const QRectF caret(QPointF(px(exact.left()), px(exact.top())), QPointF(px(exact.right()), px(exact.bottom())));
  // The text length is part of the key because an edit can leave the caret in place, such as
  // deleting the character after it, and should still restart the blink.
  const QString key = QStringLiteral("%1,%2,%3,%4|%5|%6")
                          .arg(caret.x())
                          .arg(caret.y())
                          .arg(caret.width())
                          .arg(caret.height())
                          .arg(parent_.drawnCaret->blinks ? QStringLiteral("true") : QStringLiteral("false"))
                          .arg(field_->text().size());
  if (drawnCaretView_->frame() != caret) {
    // Without actions, so the caret jumps to its new place instead of gliding there.
    kit::Transaction::withoutActions([&] { drawnCaretView_->setFrame(caret); });
    drawnCaretView_->setNeedsDisplay();
  }
  drawnCaretView_->setHidden(false);
  // Nothing relevant changed: the running blink goes on, so repeated layouts and updates do not
  // hold it in its opaque phase.
  if (drawnCaretKey_ == key) return;
  drawnCaretKey_ = key;
  setBlinking(parent_.drawnCaret->blinks);
}

void AutoFocusSearchField::setBlinking(bool on) {
  const kit::LayerPtr& layer = drawnCaretView_->layer();
  // Removed in both cases, so a steady caret loses an earlier blink and a blinking one starts
  // over. Requires drawnCaretView_ to exist.
  layer->removeAnimation(kBlinkKey);
  if (!on) return;
  // Opaque for half a second, out within 0.1 s, off for 0.3 s, back within the last 0.1 s.
  kit::KeyframeAnimation blink(QStringLiteral("opacity"));
  blink.values = {1.0, 1.0, 0.0, 0.0, 1.0};
  blink.keyTimes = {0, 0.5, 0.6, 0.9, 1};
  blink.duration = 1.0;
  blink.repeatCount = kit::Animation::kRepeatForever;
  blink.beginTime = mediaNow();
  layer->addAnimation(blink, kBlinkKey);
}

// --- Placeholder label

void AutoFocusSearchField::syncPlaceholderLabel() {
  if (!parent_.placeholder) {
    // An owner that withdraws its placeholder gets the label removed; a later one creates a new
    // label.
    if (placeholderLabel_) placeholderLabel_->removeFromSuperview();
    placeholderLabel_.reset();
    return;
  }
  if (!placeholderLabel_) {
    auto label = std::make_shared<PlaceholderLabel>();
    // The first opacity is set directly, and the flag with it, so that the visibility check at the
    // end finds no difference and starts no fade.
    placeholderShown_ = field_->text().isEmpty();
    label->layer()->setOpacity(placeholderShown_ ? 1 : 0);
    placeholderLabel_ = label;
    addSubview(placeholderLabel_);
    setNeedsLayout();
  }
  auto* label = static_cast<PlaceholderLabel*>(placeholderLabel_.get());
  const QFont font = effectiveFont();
  if (label->text != *parent_.placeholder || label->font != font || label->color != parent_.placeholderColor) {
    label->text = *parent_.placeholder;
    label->font = font;
    label->color = parent_.placeholderColor;
    label->setNeedsDisplay();
  }
  updatePlaceholderVisibility();
}

void AutoFocusSearchField::updatePlaceholderVisibility() {
  if (!placeholderLabel_) return;
  const bool shown = field_->text().isEmpty();
  // Returning when nothing changed leaves a fade that is under way undisturbed.
  if (shown == placeholderShown_) return;
  placeholderShown_ = shown;
  const kit::LayerPtr& layer = placeholderLabel_->layer();
  if (shown) {
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.2);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    layer->setOpacity(1);
  } else {
    kit::Transaction::withoutActions([&] {
      // A fade-in still running would keep showing the label over the new opacity, so it is
      // dropped and the label vanishes at once.
      layer->removeAllAnimations();
      layer->setOpacity(0);
    });
  }
}

// --- Pushed texts and echoes

void AutoFocusSearchField::pushText(const QString& text) {
  // The first entry is the text the binding held before: a late update with it is an echo too.
  if (pushedTexts_.isEmpty()) pushedTexts_.append(boundText());
  // With "a" in the binding, typing "ab" and then "abc" leaves the list as "a", "ab", "abc". This
  // has to run before the binding is written, since the first entry is read from it.
  pushedTexts_.append(text);
  lastPushTime_ = mediaNow();
}

// Tells whether the bound text is one this view wrote shortly before. With "a", "ab", "abc" in the
// list, a bound "ab" drops "a" and returns true; "ab" itself stays, so the same update may come
// twice. An unknown text returns false and leaves the list alone.
bool AutoFocusSearchField::consumePushedEcho(const QString& bound) {
  if (pushedTexts_.isEmpty()) return false;
  // The second counts from the latest push, so steady typing keeps the list alive; after a pause,
  // a differing text counts as the owner's own.
  if (mediaNow() - lastPushTime_ >= 1.0) {
    pushedTexts_.clear();
    return false;
  }
  const qsizetype i = pushedTexts_.indexOf(bound);
  if (i < 0) return false;
  pushedTexts_.remove(0, i);
  return true;
}

void AutoFocusSearchField::scheduleTextSync() {
  // By then the binding should have caught up with the typing; if the two still differ, syncText()
  // lets the binding win.
  afterWeakly(0.3, [](AutoFocusSearchField& s) { s.syncText(); });
}

void AutoFocusSearchField::syncText() {
  // While the chrome holds text back, field and binding differ on purpose.
  if (parent_.launchpadChrome && parent_.launchpadChrome->isTextDeferred()) return;
  const QString bound = boundText();
  if (field_->text() == bound) return;
  field_->setText(bound);
  liveTextChange(bound);
}

void AutoFocusSearchField::applyDeferredText(const QString& text) {
  // Recorded before the write, so that an update arriving from within the write already recognises
  // the text.
  pushText(text);
  writeBinding(text);
}

// --- Update step

void AutoFocusSearchField::update(Description description) {
  parent_ = std::move(description);
  field_->setDragsWindowFromEmptyArea(parent_.dragsWindowFromEmptyArea);
  LaunchpadSearchChromeModel* chrome = parent_.launchpadChrome.get();
  bool deferred = false;
  if (chrome) {
    // Handed over on every update, because a new description may bring a different chrome.
    chrome->field = field_;
    deferred = chrome->isTextDeferred();
  }
  const QString bound = boundText();
  // Called once and its result kept, since the call itself shortens or clears the list.
  const bool echo = consumePushedEcho(bound);
  // The field shows newer text than this echo, so it is left alone and checked again later.
  if (echo && field_->text() != bound) scheduleTextSync();
  if (!echo && deferred && bound != chrome->textAtDeferral) {
    // Somebody else changed the search text while the chrome held the typed text back.
    std::shared_ptr<LaunchpadSearchChromeModel> model = parent_.launchpadChrome;
    // The chrome is captured itself, so the one that was holding text back is released even if the
    // description is replaced before the next turn.
    nextTurn([model](AutoFocusSearchField& s) {
      model->endDeferral();
      s.field_->setText(s.boundText());
    });
  }
  // The binding has caught up. From here on, an older text arriving again is a real change by the
  // owner, not an echo.
  if (!deferred && field_->text() == bound) pushedTexts_.clear();
  if (!echo && !deferred && field_->text() != bound) {
    field_->setText(bound);
    // The owner hears of the change on the next turn, not from inside its own update.
    if (parent_.onLiveTextChange) nextTurn([](AutoFocusSearchField& s) { s.liveTextChange(s.boundText()); });
  }
  syncPlaceholderLabel();
  field_->setTextColor(parent_.textColor);
  if (parent_.font) field_->setFont(*parent_.font);
  if (bound.isEmpty() && !deferred && window()) {
    if (!parent_.showsIdleCaret) {
      // Consumes the exemption left by a click or a focus request; the next empty update hides the
      // caret as usual.
      if (suppressAutoHideOnce_) {
        suppressAutoHideOnce_ = false;
        caretVisible_ = true;
        field_->setCaretHidden(false);
      } else {
        field_->setCaretHidden(true);
        caretVisible_ = false;
        if (field_->selection().second > 0) field_->setSelection(0, 0);
      }
    } else {
      caretVisible_ = true;
      setInsertionColor(true);
    }
  } else if (caretVisible_ && window()) {
    setInsertionColor(true);
  }
  // Last, because the text, font and focus settled above all affect where and whether the caret is
  // drawn.
  placeDrawnCaret();
}

// --- Typing and commands

void AutoFocusSearchField::controlTextDidChange() {
  updatePlaceholderVisibility();
  const QString text = field_->text();
  liveTextChange(text);
  LaunchpadSearchChromeModel* chrome = parent_.launchpadChrome.get();
  const QString bound = boundText();
  // Held-back text counts as a change even when it equals the binding: with "a" bound, typing "ab"
  // and deleting the "b" gives "a" again, and the chrome still has to hear of it.
  const bool changed = bound != text ? true : (chrome && chrome->isTextDeferred());
  if (text.isEmpty() && caretVisible_) hideCaret();
  if (changed) {
    if (text.isEmpty()) pushText(QString());
    bool handled = false;
    if (chrome) {
      std::weak_ptr<kit::View> weak = weak_from_this();
      handled = chrome->handleTextChange(text.isEmpty(), bound, [weak](const QString& released) {
        if (auto s = std::static_pointer_cast<AutoFocusSearchField>(weak.lock())) s->applyDeferredText(released);
      });
    }
    if (!handled) {
      // Reached without a chrome or when the chrome declines the change: the text goes to the
      // binding at once.
      pushText(text);
      writeBinding(text);
    }
  }
  placeDrawnCaret();
  if (!text.isEmpty()) {
    showCaret();
  } else if (changed) {
    setEditing(false);
  } else {
    nextTurn([](AutoFocusSearchField& s) { s.setEditing(false); });
  }
}

bool AutoFocusSearchField::insertNewline() {
  unfocusTheField();
  // The chrome commits held-back text before onEnterPressed runs, so that Return does not act
  // ahead of it.
  if (parent_.launchpadChrome) parent_.launchpadChrome->commitDeferredText();
  if (parent_.onEnterPressed) parent_.onEnterPressed();
  return true;
}

bool AutoFocusSearchField::cancelOperation() {
  LaunchpadSearchChromeModel* chrome = parent_.launchpadChrome.get();
  // The empty callback means that nothing is released to the binding from here; the empty text is
  // written directly below.
  if (chrome && chrome->isTextDeferred()) chrome->handleTextChange(true, boundText(), [](const QString&) {});
  pushText(QString());
  writeBinding(QString());
  field_->setText(QString());
  liveTextChange(QString());
  // A field with an idle caret keeps its focus and caret after cancelling; otherwise both are
  // given up.
  if (parent_.showsIdleCaret) {
    updatePlaceholderVisibility();
  } else {
    unfocusTheField();
    updatePlaceholderVisibility();
    hideCaret();
  }
  setEditing(false);
  return true;
}

void AutoFocusSearchField::controlTextDidBeginEditing() {
  nextTurn([](AutoFocusSearchField& s) { s.placeDrawnCaret(); });
  // Focus taken automatically does not report editing; a click or an outside focus request does.
  if (userActivated_) nextTurn([](AutoFocusSearchField& s) { s.markEditingIfActive(); });
}

void AutoFocusSearchField::controlTextDidEndEditing() {
  nextTurn([](AutoFocusSearchField& s) { s.placeDrawnCaret(); });
  // Checked a turn later, so a field that has regained the focus by then does not report the end
  // of editing.
  nextTurn([](AutoFocusSearchField& s) {
    if (!s.hasFieldEditor()) s.setEditing(false);
  });
  userActivated_ = false;
}

void AutoFocusSearchField::markEditingIfActive() {
  // The caret may have been hidden since this was queued; with an empty field as well there is
  // nothing being edited.
  if (!caretVisible_ && field_->text().isEmpty()) return;
  setEditing(true);
}
