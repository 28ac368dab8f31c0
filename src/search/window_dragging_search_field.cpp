#include "search/window_dragging_search_field.h"

#include "kit/key_codes.h"
#include "kit/window_drag.h"
#include "kit/window.h"

#include <QFontMetricsF>

namespace {

// The empty area begins this far right of the text's end.
constexpr double kEmptyAreaGap = 2 + 6;

}  // namespace

void WindowDraggingSearchField::setDragsWindowFromEmptyArea(bool drags) {
  if (dragsWindowFromEmptyArea_ == drags) return;
  dragsWindowFromEmptyArea_ = drags;
  applyHitMask();
}

double WindowDraggingSearchField::emptyAreaStart() const {
  return textInset() + QFontMetricsF(font()).horizontalAdvance(text()) + kEmptyAreaGap;
}

bool WindowDraggingSearchField::isEmptyAreaMouseDown(const kit::Event& event) const {
  if (!dragsWindowFromEmptyArea_) return false;
  if (event.type != kit::EventType::leftMouseDown || event.clickCount != 1) return false;
  constexpr kit::ModifierFlags held =
      kit::ModifierFlag::shift | kit::ModifierFlag::control | kit::ModifierFlag::option | kit::ModifierFlag::command;
  if (event.modifierFlags & held) return false;
  if (event.window != window()) return false;
  if (text().isEmpty()) return true;
  return locationOf(event).x() > emptyAreaStart();
}

std::optional<QRectF> WindowDraggingSearchField::nativeMouseRect() const {
  const std::optional<QRectF> own = kit::TextField::nativeMouseRect();
  if (!dragsWindowFromEmptyArea_) return own;
  // The text and the 8 points after it; an empty field leaves everything to the field.
  const QRectF text = this->text().isEmpty() ? QRectF() : QRectF(0, 0, emptyAreaStart(), bounds().height());
  return own ? own->intersected(text) : text;
}

bool WindowDraggingSearchField::mouseDown(const kit::Event& event) {
  pressing_ = false;
  dragging_ = false;
  if (isEmptyAreaMouseDown(event) && window()) {
    pressing_ = true;
    pressOrigin_ = window()->frame().topLeft();
    press_ = event;
    return true;
  }
  if (!hostsNativeControl() || !dragsWindowFromEmptyArea_) return kit::TextField::mouseDown(event);
  // A press beside the text that the hosted control did not take (a double click, a press with
  // a modifier): it edits as a press after the text's end does.
  if (onClick) onClick();
  if (window() && !isFirstResponder()) window()->makeFirstResponder(this);
  setSelection(int(text().size()), 0);
  return true;
}

bool WindowDraggingSearchField::mouseDragged(const kit::Event& event) {
  // The window is moved from the first drag on, so a press released in place stays a click.
  if (!pressing_) return kit::TextField::mouseDragged(event);
  if (!dragging_ && window()) {
    dragging_ = true;
    kit::WindowDrag::perform(*window(), press_, event);
  }
  return true;
}

bool WindowDraggingSearchField::mouseUp(const kit::Event& event) {
  if (!pressing_) return kit::TextField::mouseUp(event);
  pressing_ = false;
  const bool moved = dragging_ || (window() && window()->frame().topLeft() != pressOrigin_);
  dragging_ = false;
  if (!moved && onEmptyAreaClick) onEmptyAreaClick();
  return true;
}
