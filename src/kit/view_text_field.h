#pragma once
// A single-line text field. On the qt backend it hosts a native line edit inside its window, so
// typing, selection, input methods and the clipboard are the desktop's own; on the test backend
// it edits its text from the key events it gets. Either way its undo manager is reachable from
// the first responder (View::undoManager), and the application's local monitors see the keys
// before the field does. Main thread only.

#include "kit/view.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <memory>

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
  void setTextColor(const QColor& color);
  void setAlignment(Qt::Alignment alignment);
  // Draws no frame or background of its own (the launcher's search field draws its own).
  void setBordered(bool bordered);
  // Shows or hides the insertion point while the field keeps the focus.
  void setCaretHidden(bool hidden);
  bool isCaretHidden() const { return caretHidden_; }
  void selectAll();

  std::function<void(const QString&)> onTextChanged;  // after each edit of the user
  std::function<void()> onSubmit;                     // Return or Enter
  std::function<void()> onBeginEditing;
  std::function<void()> onEndEditing;

  bool acceptsFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool keyDown(const Event& event) override;
  UndoManager* undoManager() override;
  void viewDidMoveToWindow() override;

 protected:
  void syncNativeControls() override;

 private:
  struct Native;
  struct History;
  void userEdited(const QString& text);
  void applyLook();

  QString text_;
  QString placeholder_;
  bool editable_ = true;
  bool bordered_ = true;
  bool caretHidden_ = false;
  std::optional<QFont> font_;
  std::optional<QColor> textColor_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::unique_ptr<History> history_;
  std::unique_ptr<Native> native_;
};

}  // namespace kit
