#pragma once
// A single-line text field. On the qt backend it hosts a native line edit inside its window, so
// typing, selection, input methods and the clipboard are the desktop's own; on the test backend
// it edits its text from the key events it gets. Either way its undo manager is reachable from
// the first responder (View::undoManager), and the application's local monitors see the keys
// before the field does. Main thread only.

#include "kit/cursor.h"
#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kit {

// The undo and redo of one text view.
class UndoManager {
 public:
  virtual ~UndoManager() = default;
  virtual bool canUndo() const = 0;
  virtual bool canRedo() const = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
};

class TextField : public View {
 public:
  TextField();
  ~TextField() override;

  QString text() const;
  // Sets the text as the program (not an edit: no undo step, no onTextChanged).
  void setText(const QString& text);
  const QString& placeholder() const { return placeholder_; }
  void setPlaceholder(const QString& placeholder);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  void setFont(const QFont& font);
  // The font set, or the application's default.
  QFont font() const { return font_.value_or(QFont()); }
  void setTextColor(const QColor& color);
  void setAlignment(Qt::Alignment alignment);
  // Draws no frame or background of its own (the launcher's search field draws its own).
  void setBordered(bool bordered);
  // Shows a dot for each character (a secret such as an access key); copying and dragging the
  // text out are refused by the native control meanwhile.
  void setSecure(bool secure);
  bool isSecure() const { return secure_; }
  // Shows or hides the insertion point while the field keeps the focus.
  void setCaretHidden(bool hidden);
  bool isCaretHidden() const { return caretHidden_; }
  // Paints the insertion point in this colour instead of the native one, which takes the text's
  // colour and so vanishes with clear text; none: the native insertion point.
  void setCaretColor(std::optional<QColor> color);
  std::optional<QColor> caretColor() const { return caretColor_; }
  // The background of selected text (the text itself keeps the field's text colour).
  void setSelectionColor(std::optional<QColor> color);
  // The pointer over the field; an I-beam unless set.
  void setCursorShape(CursorShape shape);
  // Takes the mouse only over its text (see textRect), so clicks beside the text reach what lies
  // behind the field and the application's monitors.
  void setHitsOnlyText(bool onlyText);
  bool hitsOnlyText() const { return hitsOnlyText_; }
  // The text's rectangle in the field's coordinates, spanning the bounds vertically and grown by
  // 4 points on every side; an empty text counts as 20 points wide at the text's place.
  QRectF textRect() const;
  // Where left-aligned text begins, from the field's left edge.
  static double textInset();
  // Selects all text (on the qt backend also when the control is made after this call).
  void selectAll();
  // The selection as (start, length) in UTF-16 units; an insertion point has length 0.
  std::pair<int, int> selection() const;
  void setSelection(int start, int length);
  // The insertion point's rectangle in the field's coordinates (its height the text's line);
  // none while a range is selected.
  std::optional<QRectF> caretRect() const;
  // The field's opacity: 0 hides the text and caret while the field keeps the focus.
  void setAlpha(double alpha);
  double alpha() const { return alpha_; }

  std::function<void(const QString&)> onTextChanged;  // after each edit of the user
  std::function<void()> onSubmit;                     // Return or Enter
  // Escape; answers whether it was handled (unhandled, the key goes on as usual).
  std::function<bool()> onCancel;
  // The selection or the insertion point moved (also by typing).
  std::function<void()> onSelectionChanged;
  // A primary-button press on the field, before the field handles it.
  std::function<void()> onClick;
  std::function<void()> onBeginEditing;
  std::function<void()> onEndEditing;

  bool acceptsFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool keyDown(const Event& event) override;
  bool mouseDown(const Event& event) override;
  View* hitTest(QPointF point) override;
  UndoManager* undoManager() override;
  void viewDidMoveToWindow() override;

 protected:
  void syncNativeControls() override;
  // The part of the field (its coordinates) whose presses the hosted control takes itself; none:
  // all of it. Presses elsewhere reach the field's own handlers through its window. The text
  // rectangle when the field hits only its text.
  virtual std::optional<QRectF> nativeMouseRect() const;
  // Applies nativeMouseRect to the hosted control again (after what it depends on changed).
  void applyHitMask();
  bool hostsNativeControl() const;

 private:
  struct Native;
  struct History;
  void userEdited(const QString& text);
  void applyLook();
  // Lets go of the hosted control: it stops reaching the field at once and is destroyed once the
  // event loop turns, since this may run inside one of the control's own handlers.
  void releaseNative();

  void moveSelection(int start, int length);

  QString text_;
  int selectionStart_ = 0;
  int selectionLength_ = 0;
  double alpha_ = 1;
  QString placeholder_;
  bool editable_ = true;
  bool bordered_ = true;
  bool secure_ = false;
  bool caretHidden_ = false;
  bool hitsOnlyText_ = false;
  bool selectsAllOnCreation_ = false;
  std::optional<QColor> caretColor_;
  std::optional<QColor> selectionColor_;
  CursorShape cursorShape_ = CursorShape::iBeam;
  std::optional<QFont> font_;
  std::optional<QColor> textColor_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::unique_ptr<History> history_;
  // Belongs to the hosted line edit (a child of it), so it lives exactly as long as the control;
  // null without one.
  QPointer<Native> native_;
  // Expires when the field is destroyed: code that runs after an owner's callback checks it, as
  // the owner may have let go of the field there.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace kit
