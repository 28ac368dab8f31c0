#include "folders/folder_name_field.h"

#include "kit/event.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/window.h"

#include <QFontDatabase>
#include <memory>

FolderNameTextField::FolderNameTextField(const QString& text) {
  setFont(nameFont());
  setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // The title label behind the field draws the text; the field only adds what the label lacks.
  setTextColor(Qt::transparent);
  setBordered(false);
  setCaretColor(QColor(Qt::white));
  setSelectionColor(selectionColor());
  setCursorShape(kit::CursorShape::arrow);
  setHitsOnlyText(true);
  setText(text);
  onTextChanged = [this](const QString& edited) {
    if (onNameChanged) onNameChanged(edited);
  };
  // Return ends the edit as any other way of leaving the field does.
  onSubmit = [this] {
    if (window() && isFirstResponder()) {
      window()->makeFirstResponder(nullptr);
    } else if (onEndEditing) {
      onEndEditing();
    }
  };
}

QFont FolderNameTextField::nameFont() {
  // The title label's font: 28 points are 28 pixels of the window at scale 1.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(28);
  font.setWeight(QFont::Light);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

QColor FolderNameTextField::selectionColor() {
  // The light appearance's selected-text background, translucent: the native control lies over
  // the title, whose text must show through the selection.
  return QColor(179, 215, 255, 140);
}

void FolderNameTextField::setBoundName(const QString& name) {
  if (isFirstResponder()) return;
  if (text() != name) setText(name);
}

bool FolderNameTextField::clickLandsInEditedName(const kit::Event& event) {
  if (!event.window) return false;
  const auto* field = dynamic_cast<const FolderNameTextField*>(event.window->firstResponder());
  return field && field->textRect().contains(field->locationOf(event));
}

void FolderNameTextField::viewDidMoveToWindow() {
  kit::TextField::viewDidMoveToWindow();
  kit::Window* placed = window();
  if (!placed || didStartEditing_) return;
  didStartEditing_ = true;
  std::weak_ptr<kit::View> self = weak_from_this();
  std::weak_ptr<kit::Window> in = placed->weak_from_this();
  kit::mainQueue().async([self, in] {
    auto field = std::static_pointer_cast<FolderNameTextField>(self.lock());
    auto window = in.lock();
    // Only a field still in the window it was placed in takes the keyboard.
    if (!field || !window || field->window() != window.get()) return;
    if (window->makeFirstResponder(field.get())) field->selectAll();
  });
}

bool isFolderNameField(const kit::View& view) { return dynamic_cast<const FolderNameTextField*>(&view) != nullptr; }
