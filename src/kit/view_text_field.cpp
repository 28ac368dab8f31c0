#include "kit/view_text_field.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/event_qt.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace kit {

// Undo for the field without a native control: each run of typing is one step.
struct TextField::History final : UndoManager {
  TextField* field;
  std::vector<QString> undoStack;
  std::vector<QString> redoStack;
  bool typingRun = false;

  explicit History(TextField* f) : field(f) {}
  void record(const QString& before, bool typing) {
    if (!(typing && typingRun)) undoStack.push_back(before);
    typingRun = typing;
    redoStack.clear();
  }
  bool canUndo() const override { return !undoStack.empty(); }
  bool canRedo() const override { return !redoStack.empty(); }
  // The stacks are settled before the owner hears of the change, which may end the field.
  void undo() override {
    if (undoStack.empty()) return;
    redoStack.push_back(field->text_);
    const QString text = undoStack.back();
    undoStack.pop_back();
    restore(text);
  }
  void redo() override {
    if (redoStack.empty()) return;
    undoStack.push_back(field->text_);
    const QString text = redoStack.back();
    redoStack.pop_back();
    restore(text);
  }
  void restore(const QString& text);
};

namespace {

// Runs one of the owner's callbacks from a copy: the owner may replace the callback, or let go of
// the field that holds it, while it runs.
template <typename Callback, typename... Args>
auto callCopy(const Callback& callback, Args&&... args) {
  const Callback copy = callback;
  return copy(std::forward<Args>(args)...);
}

// Draws the field's insertion point zero wide while the caret is hidden.
class HiddenCaretStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// QLineEdit's own inset of its text from the left and right edges of its contents.
constexpr double kLineEditTextMargin = 2;
// The width given to an empty text, so the field still takes a click at its text's place.
constexpr double kEmptyTextWidth = 20;
// How far the text rectangle reaches beyond the glyphs on every side.
constexpr double kTextRectOutset = 4;

// A line edit that can paint its insertion point in a colour of its own: QLineEdit draws its
// caret with the text pen, so with clear text the native caret is invisible.
class HostedLineEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  using QLineEdit::cursorRect;
  ~HostedLineEdit() override {
    // What belongs to the control goes while the control is still whole: first the field's side,
    // so that nothing filters the events QWidget's own destruction sends, then the caret style,
    // which the control gives back for the application's.
    companion_.reset();
    if (caretStyle_) setStyle(nullptr);
  }
  // Keeps the field's side of the control (see TextField::Native) for the control's life.
  void keep(std::unique_ptr<QObject> companion) { companion_ = std::move(companion); }
  std::optional<QColor> caretColor;
  // A key the line edit leaves unused, after the application's monitors already saw it: it goes
  // on to the window's responders from here, as Qt would hand it to the window's widget, which
  // would run the monitors a second time (Return would launch twice). Answers whether it took it.
  std::function<bool(const QKeyEvent&)> unusedKey;
  // Draws the native insertion point zero wide (the field then draws its own, or none).
  void setNativeCaretHidden(bool hidden) {
    if (hidden == (caretStyle_ != nullptr)) return;
    if (hidden) {
      caretStyle_ = std::make_unique<HiddenCaretStyle>();
      setStyle(caretStyle_.get());
    } else {
      setStyle(nullptr);
      caretStyle_.reset();
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QLineEdit::keyPressEvent(event);
    if (!event->isAccepted() && unusedKey && unusedKey(*event)) event->accept();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    // The line edit takes every release, though it has no use for one: left there, the release
    // of a modifier key would never reach the window's key handling (an Option tap would leave
    // the drag-and-drop mode on). Each release goes on as an unused key; a modifier's goes on
    // to the window's widget, as its press does.
    QLineEdit::keyReleaseEvent(event);
    event->ignore();
    if (unusedKey && unusedKey(*event)) event->accept();
  }
  bool event(QEvent* event) override {
    // A handler may release the window: its widget, and this control, stay until it returns.
    const HostedHandlerScope scope(parentWidget());
    return QLineEdit::event(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!caretColor || !hasFocus() || hasSelectedText() || isReadOnly()) return;
    const QRect around = cursorRect();
    QPainter painter(this);
    painter.fillRect(QRectF(around.center().x() - 0.5, around.top(), 2, around.height()), *caretColor);
  }

 private:
  std::unique_ptr<QObject> companion_;
  std::unique_ptr<QProxyStyle> caretStyle_;
};

}  // namespace

// The hosted QLineEdit's side of the field: its own undo, and a filter that runs its keys through
// the application's monitors and key equivalents first. The line edit keeps it, so it lives as
// long as the control does; the field may let go of both before that (see release).
struct TextField::Native final : QObject, UndoManager {
  TextField* field;  // null once the field has let go of the control
  HostedLineEdit* const edit;
  // The key the monitors just passed on to the line edit.
  std::optional<Event> passedKey;

  Native(TextField* f, HostedLineEdit* e) : field(f), edit(e) {
    edit->keep(std::unique_ptr<QObject>(this));
    edit->installEventFilter(this);
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (field) field->userEdited(text);
    });
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (field && field->onSubmit) callCopy(field->onSubmit);
    });
    edit->unusedKey = [this](const QKeyEvent&) {
      std::optional<Event> key = std::exchange(passedKey, std::nullopt);
      // The field let go of the control, or its window went, during this key (Return ended the
      // edit or closed the window): the key ends here, not at the window's widget, where it
      // would reach the monitors again.
      if (!field || (key && key->window != field->window())) return true;
      if (!key || !key->window) return false;
      application().sendEventPastMonitors(*key);
      return true;
    };
    QObject::connect(edit, &QLineEdit::selectionChanged, this, [this] { syncSelection(); });
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int) { syncSelection(); });
    edit->show();
  }

  // The field lets go of the control, maybe from inside one of the control's own handlers (Return
  // or Escape ending an edit that removes the field): nothing reaches the field from here on, the
  // control leaves the screen and the keyboard now and is destroyed once the event loop turns.
  void release() {
    field = nullptr;
    passedKey.reset();
    if (edit->hasFocus()) edit->clearFocus();
    edit->hide();
    edit->deleteLater();
  }

  void syncSelection() {
    if (!field) return;
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int length = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    field->moveSelection(start, length);
  }

  bool canUndo() const override { return field && edit->isUndoAvailable(); }
  bool canRedo() const override { return field && edit->isRedoAvailable(); }
  void undo() override {
    if (!field) return;
    edit->undo();
    if (field) field->userEdited(edit->text());
  }
  void redo() override {
    if (!field) return;
    edit->redo();
    if (field) field->userEdited(edit->text());
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit || !field) return false;
    Window* window = field->window();
    if (!window) return false;
    const HostedHandlerScope scope(edit->parentWidget());
    if (event->type() == QEvent::FocusIn && window->firstResponder() != field) {
      window->makeFirstResponder(field);
      return false;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (field->onClick) callCopy(field->onClick);
      return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Only this key may go on past the monitors: not one that came before it.
    passedKey.reset();
    Event e = eventFromQt(*static_cast<QKeyEvent*>(event));
    // The line edit has no use for a modifier key alone and passes it on to its window, which
    // sends it through the monitors: here it would reach them twice.
    if (e.type == EventType::flagsChanged) return false;
    e.window = window;
    e.windowNumber = window->windowNumber();
    Application& app = application();
    // The monitors, a key equivalent or the owner may end the edit and let go of the field (or
    // close the window): each step asks again.
    std::optional<Event> passed = app.monitors().runLocal(e);
    bool consumed = !passed;
    if (!consumed && field && field->window() && passed->type == EventType::keyDown &&
        (passed->modifierFlags & ModifierFlag::command)) {
      consumed = field->window()->performKeyEquivalent(*passed);
    }
    // The line edit has no use of its own for Escape: the field's owner may take it.
    if (!consumed && field && passed->type == EventType::keyDown && passed->keyCode == KeyCode::escape &&
        field->onCancel) {
      consumed = callCopy(field->onCancel);
    }
    // The update notification follows the field's own handling of the key.
    mainQueue().async([] {
      if (hasBackend()) notificationCenter().post(AppNotification::didUpdate);
    });
    // A control the field has let go of takes no more of the key.
    if (!field) return true;
    passedKey = consumed ? std::nullopt : passed;
    return consumed;
  }
};

void TextField::History::restore(const QString& text) {
  typingRun = false;
  field->text_ = text;
  if (field->onTextChanged) callCopy(field->onTextChanged, text);
}

TextField::TextField() : history_(std::make_unique<History>(this)) {}

// The hosted control may be running the very handler that ends the field.
TextField::~TextField() { releaseNative(); }

bool TextField::hostsNativeControl() const { return !native_.isNull(); }

void TextField::releaseNative() {
  if (Native* native = native_.data()) {
    native_ = nullptr;
    native->release();
  }
}

QString TextField::text() const { return text_; }

void TextField::setText(const QString& text) {
  text_ = text;
  if (native_ && native_->edit->text() != text) native_->edit->setText(text);
  // As the line edit does: the insertion point goes to the end of the new text.
  if (!native_) moveSelection(int(text_.size()), 0);
  applyHitMask();
}

std::pair<int, int> TextField::selection() const { return {selectionStart_, selectionLength_}; }

void TextField::setSelection(int start, int length) {
  start = std::clamp(start, 0, int(text_.size()));
  length = std::clamp(length, 0, int(text_.size()) - start);
  if (QLineEdit* edit = native_ ? native_->edit : nullptr) {
    if (length > 0) edit->setSelection(start, length);
    else edit->setCursorPosition(start);
    native_->syncSelection();
    return;
  }
  moveSelection(start, length);
}

void TextField::moveSelection(int start, int length) {
  if (start == selectionStart_ && length == selectionLength_) return;
  selectionStart_ = start;
  selectionLength_ = length;
  if (onSelectionChanged) callCopy(onSelectionChanged);
}

std::optional<QRectF> TextField::caretRect() const {
  if (selectionLength_ > 0) return std::nullopt;
  if (HostedLineEdit* edit = native_ ? native_->edit : nullptr) {
    // The line edit's own rectangle, moved from the control into the field.
    const QRectF inWindow = convertRectTo(bounds(), nullptr);
    const QPointF shift = QPointF(edit->geometry().topLeft()) - inWindow.topLeft();
    // The line edit's cursor rectangle is the area it repaints around its caret: several points
    // wide and centred on the insertion point.
    const QRectF around = QRectF(edit->cursorRect()).translated(shift);
    return QRectF(around.center().x(), around.top(), 1, around.height());
  }
  const QFontMetricsF metrics(font_.value_or(QFont()));
  const double x = kLineEditTextMargin + metrics.horizontalAdvance(text_.left(selectionStart_));
  const double h = metrics.height();
  return QRectF(x, (bounds().height() - h) / 2, 1, h);
}

void TextField::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  applyLook();
}

void TextField::setPlaceholder(const QString& placeholder) {
  placeholder_ = placeholder;
  applyLook();
}

void TextField::setEditable(bool editable) {
  editable_ = editable;
  applyLook();
}

void TextField::setFont(const QFont& font) {
  font_ = font;
  applyLook();
}

void TextField::setTextColor(const QColor& color) {
  textColor_ = color;
  applyLook();
}

void TextField::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  applyLook();
}

void TextField::setBordered(bool bordered) {
  bordered_ = bordered;
  applyLook();
}

void TextField::setSecure(bool secure) {
  secure_ = secure;
  applyLook();
}

void TextField::setCaretHidden(bool hidden) {
  caretHidden_ = hidden;
  applyLook();
}

void TextField::setCaretColor(std::optional<QColor> color) {
  caretColor_ = color;
  applyLook();
}

void TextField::setSelectionColor(std::optional<QColor> color) {
  selectionColor_ = color;
  applyLook();
}

void TextField::setCursorShape(CursorShape shape) {
  cursorShape_ = shape;
  setCursor(shape);
  applyLook();
}

void TextField::setHitsOnlyText(bool onlyText) {
  hitsOnlyText_ = onlyText;
  applyHitMask();
}

QRectF TextField::textRect() const {
  const QRectF b = bounds();
  const QFontMetricsF metrics(font_.value_or(QFont()));
  const double advance = text_.isEmpty() ? kEmptyTextWidth : metrics.horizontalAdvance(text_);
  const double room = std::max(0.0, b.width() - 2 * kLineEditTextMargin);
  const double width = text_.isEmpty() ? kEmptyTextWidth : std::min(advance, room);
  double x = kLineEditTextMargin;
  if (text_.isEmpty() || (alignment_ & Qt::AlignHCenter)) {
    x = b.center().x() - width / 2;
  } else if (alignment_ & Qt::AlignRight) {
    x = b.right() - kLineEditTextMargin - width;
  }
  return QRectF(x, b.top(), width, b.height())
      .adjusted(-kTextRectOutset, -kTextRectOutset, kTextRectOutset, kTextRectOutset);
}

View* TextField::hitTest(QPointF point) {
  if (!hitsOnlyText_) return View::hitTest(point);
  if (isHidden()) return nullptr;
  return textRect().contains(point - frame().topLeft()) ? this : nullptr;
}

double TextField::textInset() { return kLineEditTextMargin; }

std::optional<QRectF> TextField::nativeMouseRect() const {
  if (!hitsOnlyText_) return std::nullopt;
  return textRect();
}

void TextField::applyHitMask() {
  QLineEdit* edit = native_ ? native_->edit : nullptr;
  if (!edit) return;
  const std::optional<QRectF> rect = nativeMouseRect();
  // An empty rectangle lets every press through (an empty mask would mean no mask).
  const bool through = rect && rect->isEmpty();
  if (edit->testAttribute(Qt::WA_TransparentForMouseEvents) != through) {
    edit->setAttribute(Qt::WA_TransparentForMouseEvents, through);
  }
  if (!rect || through) {
    if (!edit->mask().isEmpty()) edit->clearMask();
    return;
  }
  // The native control sits at the field's rectangle rounded outwards to whole pixels.
  const QRectF inWindow = convertRectTo(bounds(), nullptr);
  const QPointF shift = inWindow.topLeft() - QPointF(edit->geometry().topLeft());
  const QRegion region(rect->translated(shift).toAlignedRect());
  if (edit->mask() != region) edit->setMask(region);
}

void TextField::selectAll() {
  if (native_) {
    native_->edit->selectAll();
  } else {
    selectsAllOnCreation_ = true;  // the control made later starts with its text selected
  }
}

void TextField::applyLook() {
  HostedLineEdit* edit = native_ ? native_->edit : nullptr;
  if (!edit) return;
  edit->setPlaceholderText(placeholder_);
  edit->setReadOnly(!editable_);
  edit->setFrame(bordered_);
  edit->setEchoMode(secure_ ? QLineEdit::Password : QLineEdit::Normal);
  edit->setAlignment(alignment_);
  if (font_) edit->setFont(*font_);
  QString style;
  if (!bordered_) style += QStringLiteral("QLineEdit { background: transparent; border: none; }");
  if (textColor_) style += QStringLiteral("QLineEdit { color: %1; }").arg(textColor_->name(QColor::HexArgb));
  if (selectionColor_) {
    // Selected text keeps the field's own text colour: only the highlight behind it changes.
    style += QStringLiteral("QLineEdit { selection-background-color: %1; }").arg(selectionColor_->name(QColor::HexArgb));
    if (textColor_) style += QStringLiteral("QLineEdit { selection-color: %1; }").arg(textColor_->name(QColor::HexArgb));
  }
  edit->setStyleSheet(style);
  if (cursor()) edit->setCursor(qtCursorShape(cursorShape_));
  edit->caretColor = caretHidden_ ? std::nullopt : caretColor_;
  // An opacity below 1 takes an effect; at 1 the control draws directly.
  if (alpha_ < 1) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(edit->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(edit);
      edit->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha_);
  } else if (edit->graphicsEffect()) {
    edit->setGraphicsEffect(nullptr);
  }
  edit->update();
  edit->setNativeCaretHidden(caretHidden_ || caretColor_.has_value());
  applyHitMask();
}

void TextField::userEdited(const QString& text) {
  if (text == text_) return;
  if (!native_) {
    const bool typing = text.startsWith(text_) && text.size() == text_.size() + 1;
    history_->record(text_, typing);
  }
  text_ = text;
  applyHitMask();
  if (onTextChanged) {
    const std::weak_ptr<int> alive = life_;
    callCopy(onTextChanged, text);
    if (alive.expired()) return;
  }
  if (!native_) moveSelection(int(text_.size()), 0);
}

bool TextField::becomeFirstResponder() {
  if (QLineEdit* edit = native_ ? native_->edit : nullptr) edit->setFocus(Qt::OtherFocusReason);
  if (onBeginEditing) callCopy(onBeginEditing);
  return true;
}

bool TextField::resignFirstResponder() {
  if (QLineEdit* edit = native_ ? native_->edit : nullptr; edit && edit->hasFocus()) edit->clearFocus();
  history_->typingRun = false;
  if (onEndEditing) callCopy(onEndEditing);
  return true;
}

bool TextField::keyDown(const Event& event) {
  if (!editable_ || native_) return false;
  const quint16 code = event.keyCode;
  if (code == KeyCode::returnKey || code == KeyCode::keypadEnter) {
    if (onSubmit) callCopy(onSubmit);
    return true;
  }
  if (code == KeyCode::escape) return onCancel && callCopy(onCancel);
  if (event.modifierFlags & (ModifierFlag::command | ModifierFlag::control)) return false;
  if (code == KeyCode::deleteKey) {
    if (!text_.isEmpty()) {
      history_->record(text_, false);
      text_.chop(1);
      if (onTextChanged) {
        const std::weak_ptr<int> alive = life_;
        callCopy(onTextChanged, QString(text_));
        if (alive.expired()) return true;
      }
      moveSelection(int(text_.size()), 0);
    }
    return true;
  }
  const QString chars = event.characters;
  if (chars.isEmpty()) return false;
  const char16_t c = chars.at(0).unicode();
  if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF)) return false;
  userEdited(text_ + chars);
  return true;
}

bool TextField::mouseDown(const Event&) {
  // The hosted control reports its own presses; the event goes on as before either way.
  if (!native_ && onClick) callCopy(onClick);
  return false;
}

UndoManager* TextField::undoManager() {
  if (native_) return native_.data();
  return history_.get();
}

void TextField::viewDidMoveToWindow() {
  // A native control belongs to one window: let go of it when the field moves. This may run
  // inside the control's own key handler (an edit that ends on Return removes its field).
  if (native_ && (!window() || native_->edit->parentWidget() != nativeParentOf(*window()))) {
    releaseNative();
  }
  if (window()) setNeedsLayout();
}

void TextField::syncNativeControls() {
  Window* w = window();
  QWidget* parent = w ? nativeParentOf(*w) : nullptr;
  if (!parent) return;
  if (!native_) {
    native_ = new Native(this, new HostedLineEdit(parent));
    native_->edit->setText(text_);
    applyLook();
    // A field that became the first responder before its control existed gives it the focus now.
    if (isFirstResponder()) native_->edit->setFocus(Qt::OtherFocusReason);
    if (std::exchange(selectsAllOnCreation_, false)) native_->edit->selectAll();
  }
  const QRectF rect = convertRectTo(bounds(), nullptr);
  const QRect geometry = rect.toAlignedRect();
  if (native_->edit->geometry() != geometry) native_->edit->setGeometry(geometry);
  applyHitMask();
  const bool visible = !isHiddenOrHasHiddenAncestor();
  if (native_->edit->isVisible() != visible) native_->edit->setVisible(visible);
}

}  // namespace kit
