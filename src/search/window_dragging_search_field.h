#pragma once
// The search field's text field, which can move its window: with `dragsWindowFromEmptyArea` on,
// a plain single press to the right of the typed text (or anywhere in an empty field) drags the
// window instead of placing the insertion point, and such a press released without moving the
// window calls `onEmptyAreaClick`. Every other press edits text as usual. Main thread only.

#include "kit/view_text_field.h"

#include <QPointF>
#include <functional>

class WindowDraggingSearchField : public kit::TextField {
 public:
  bool dragsWindowFromEmptyArea() const { return dragsWindowFromEmptyArea_; }
  void setDragsWindowFromEmptyArea(bool drags);
  // After a plain press in the empty area that did not move the window.
  std::function<void()> onEmptyAreaClick;

  // Whether `event` is a press that drags the window: the behaviour is on, a left mouse-down
  // with one click and none of Shift, Control, Option and Command, in this field's window, and
  // either the text is empty or the press lies more than 8 points right of the text's end.
  bool isEmptyAreaMouseDown(const kit::Event& event) const;
  // Where the empty area begins, in the field's coordinates (the text's end plus 8 points).
  double emptyAreaStart() const;

  bool mouseDown(const kit::Event& event) override;
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 protected:
  // The hosted control keeps only the presses on the text, so the empty area's reach the field.
  std::optional<QRectF> nativeMouseRect() const override;

 private:
  bool dragsWindowFromEmptyArea_ = false;
  // A press in the empty area under way: the window's origin at the press, and whether the
  // window was handed the drag.
  bool pressing_ = false;
  bool dragging_ = false;
  QPointF pressOrigin_;
  kit::Event press_;
};
