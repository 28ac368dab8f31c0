#pragma once
// The launcher's search field: a text field that keeps a two-way binding with its owner's search
// text, takes the focus by itself when shown and when asked ("FocusSearchField",
// "RefocusSearchField"), shows or hides its caret (or draws one of its own), lays its own
// placeholder label over its left edge, reports Return and every live change, and lets the
// search chrome hold typed text back. The owner rebuilds the description on every update and
// hands it over with `update(description)`; the view itself plays the coordinator, so every
// handler reads the latest description. Main thread only.

#include "kit/notification_center.h"
#include "kit/view.h"
#include "kit/view_text_field.h"
#include "search/window_dragging_search_field.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LaunchpadSearchChromeModel;

class AutoFocusSearchField : public kit::View {
 public:
  struct DrawnCaretStyle {
    bool blinks = true;
    bool showsWhenEmpty = true;
    bool operator==(const DrawnCaretStyle&) const = default;
  };

  struct Description {
    // The two-way binding to the owner's search text.
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<void()> onEnterPressed;
    QColor textColor = Qt::white;
    QColor placeholderColor = QColor(255, 255, 255, 166);
    std::optional<QFont> font;
    // The editing binding's write side (none: nobody listens).
    std::function<void(bool)> setEditing;
    std::optional<QString> placeholder;
    std::shared_ptr<LaunchpadSearchChromeModel> launchpadChrome;
    bool showsIdleCaret = false;
    std::function<void(const QString&)> onLiveTextChange;
    std::optional<DrawnCaretStyle> drawnCaret;
    bool dragsWindowFromEmptyArea = false;
  };

  // The make step: builds the field, and asks for the focus now and on the next turn.
  static std::shared_ptr<AutoFocusSearchField> make(Description description);
  explicit AutoFocusSearchField(Description description);
  ~AutoFocusSearchField() override;

  // The update step with a new description.
  void update(Description description);

  WindowDraggingSearchField& field() const { return *field_; }
  std::shared_ptr<kit::TextField> fieldPointer() const { return field_; }
  const Description& description() const { return parent_; }
  bool isCaretVisible() const { return caretVisible_; }
  bool isPlaceholderShown() const { return placeholderShown_; }
  kit::View* placeholderLabel() const { return placeholderLabel_.get(); }
  kit::View* drawnCaretView() const { return drawnCaretView_.get(); }
  const QStringList& pushedTexts() const { return pushedTexts_; }

  // The drawn caret's rectangle for an insertion point `insertion` (field coordinates) and a font
  // of cap height `capHeight`, before alignment to pixels: 0.11 × cap wide (at least 1 point),
  // 1.69 × cap high, centred on the insertion point's left edge and middle.
  static QRectF drawnCaretRect(const QRectF& insertion, double capHeight);

  // Handlers, public for the notifications and for tests.
  void handleExternalFocus();
  void handleRefocus();
  void handleHideCaret();
  void handleWindowDidBecomeKey(kit::Window* window);
  void handleWindowKeyChange(kit::Window* window, bool resigned);
  // Brings the native caret in line with the field's own caret: shown while the field's caret is
  // and no drawn caret stands in for it, hidden otherwise. For parts that move the window's
  // content (page transitions) or change the caret from outside.
  void syncCaretVisibility();
  void handleClick();
  void moveCaretToEnd();
  void controlTextDidChange();
  bool insertNewline();
  bool cancelOperation();
  void controlTextDidBeginEditing();
  void controlTextDidEndEditing();

  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  void make();
  bool hasFieldEditor() const;
  void focusTheField();
  void unfocusTheField();
  void focusField(bool showsIdleCaret);
  void activateField();
  void showCaret();
  void hideCaret();
  void setInsertionColor(bool visible);
  void placeDrawnCaret();
  void setBlinking(bool on);
  void syncPlaceholderLabel();
  void updatePlaceholderVisibility();
  void pushText(const QString& text);
  bool consumePushedEcho(const QString& bound);
  void scheduleTextSync();
  void syncText();
  void applyDeferredText(const QString& text);
  void markEditingIfActive();
  void setEditing(bool value);
  QString boundText() const;
  void writeBinding(const QString& text);
  void liveTextChange(const QString& text);
  QFont effectiveFont() const;
  // Work for the next turn of the main queue; holds the view strongly or weakly.
  void nextTurn(std::function<void(AutoFocusSearchField&)> work);
  void afterWeakly(double seconds, std::function<void(AutoFocusSearchField&)> work);

  Description parent_;
  std::shared_ptr<WindowDraggingSearchField> field_;
  kit::ViewPtr placeholderLabel_;
  bool placeholderShown_ = true;
  bool caretVisible_ = false;
  kit::ViewPtr drawnCaretView_;
  std::optional<QString> drawnCaretKey_;
  bool suppressAutoHideOnce_ = false;
  bool userActivated_ = false;
  bool wantsInitialFocus_ = false;
  QStringList pushedTexts_;
  double lastPushTime_ = 0;
  std::vector<kit::ObserverToken> observers_;
};

// Walks the view tree under `root` depth first, in subview order, and brings the first search
// field it meets in line with its caret (`syncCaretVisibility`); nothing inside that field is
// searched. The pagers call it with the window's content view as a slide starts.
void syncSearchCaretInSubviews(kit::View* root);
