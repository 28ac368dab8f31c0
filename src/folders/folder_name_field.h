#pragma once
// The field that renames an open folder in place. It is transparent and lies over the folder's
// own title, which shows the same text: the field adds the white caret, a light selection, the
// keyboard input and a hit area limited to the text, so a click beside the name reaches the
// rename's click monitor. It starts editing by itself, with all text selected, one main-queue turn
// after it is placed in a window. Main thread only.

#include "kit/view_text_field.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

namespace kit {
struct Event;
}

class FolderNameTextField : public kit::TextField {
 public:
  explicit FolderNameTextField(const QString& text);

  // The system font of 28 points in the light weight.
  static QFont nameFont();
  // The light appearance's selected-text background, whatever the desktop's appearance.
  static QColor selectionColor();

  // The owner's side of the edited name: `onNameChanged` gets every keystroke; a name from the
  // owner replaces the text only while the field is not being edited, so a stale value never
  // resets the text or the caret under the user's typing.
  std::function<void(const QString&)> onNameChanged;
  void setBoundName(const QString& name);

  bool didStartEditing() const { return didStartEditing_; }

  // Whether a mouse-down lands inside the text of the folder name field that is the first
  // responder of the event's window: such a click keeps the edit going.
  static bool clickLandsInEditedName(const kit::Event& event);

  void viewDidMoveToWindow() override;

 private:
  bool didStartEditing_ = false;
};

// Whether a view is the folder name field (the layout undo leaves its text alone).
bool isFolderNameField(const kit::View& view);
