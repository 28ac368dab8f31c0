#pragma once
// A horizontally scrolling view: a clip over one document view that is wider than it. Every
// wheel event that reaches it becomes horizontal scrolling (a vertical wheel included) and is
// consumed, so nothing behind it pages on a wheel that fell on it. Optional edge fades: a
// gradient mask fades an edge beyond which more of the document lies. Scrolls at once or
// animated, and once to an initial offset as soon as the document has a width. No scrollers, no
// background. Main thread only.

#include "kit/view.h"

#include <functional>
#include <optional>
#include <utility>

namespace kit {

class ScrollView : public View {
 public:
  ScrollView();

  // The scrolled view; its width is the document's width, its height follows the scroll view.
  void setDocumentView(ViewPtr document);
  View* documentView() const { return document_.get(); }
  void setDocumentWidth(double width);
  double documentWidth() const { return documentWidth_; }

  // The clip's origin in the document (0 ... maxOffsetX).
  double offsetX() const { return offsetX_; }
  double maxOffsetX() const;
  // Clamps x (NaN counts 0) and scrolls there; an animated scroll eases in and out.
  void scrollTo(double x, bool animated = false, double duration = 0);
  // Taken once, without animation, at the first layout where both widths exceed 1 point; an
  // offset of 0.5 point or less is no request.
  void setInitialOffsetX(double x) { pendingInitialX_ = x > 0.5 ? std::optional<double>(x) : std::nullopt; }

  void setEdgeFades(bool enabled, double fadeWidth);
  // The share of the visible width each edge fades over now (0: no fade at that edge).
  std::pair<double, double> edgeFadeFractions() const { return fades_; }

  // The scroll a wheel event makes: its horizontal delta when that is at least as large, else
  // twice a precise vertical delta or six times a notched one.
  static double wheelDelta(const Event& event);

  // A mask of `frame` that fades its left and right ends over the given shares of its width
  // (0: no fade at that end).
  static LayerPtr makeEdgeFadeMask(const QRectF& frame, double left, double right);
  // The nearest scroll view above `view`, if any.
  static ScrollView* enclosing(const View& view);

  // Called after every change of the offset (wheel, request, initial offset).
  std::function<void()> onScroll;

  bool scrollWheel(const Event& event) override;
  void layout() override;

 private:
  void placeDocument();
  void didScroll();
  void updateEdgeFades();

  ViewPtr document_;
  double documentWidth_ = 0;
  double offsetX_ = 0;
  std::optional<double> pendingInitialX_;
  bool fadesEnabled_ = false;
  double fadeWidth_ = 40;
  std::pair<double, double> fades_{0, 0};
};

}  // namespace kit
