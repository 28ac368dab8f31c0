#pragma once
// A scrolling view: a clip over one document view that is larger than it along one axis.
//
// Horizontal (the bars): every wheel event that reaches it becomes horizontal scrolling (a
// vertical wheel included) and is consumed, so nothing behind it pages on a wheel that fell on
// it. Optional edge fades: a gradient mask fades an edge beyond which more of the document lies.
// Scrolls at once or animated, and once to an initial offset as soon as the document has a
// width. No scrollers, no background.
//
// Vertical (lists): the document runs from the top down (y grows downwards in the document as in
// every view); wheels and trackpads scroll it; an overlay scroller (a thin knob over the right
// edge, no track) shows while it scrolls and fades out after. The owner learns every change of
// the offset and can build only the part of the document that is visible. Main thread only.

#include "kit/view.h"

#include <functional>
#include <optional>
#include <utility>

namespace kit {

class ScrollView : public View {
 public:
  enum class Axis { horizontal, vertical };
  explicit ScrollView(Axis axis = Axis::horizontal);
  ~ScrollView() override;
  Axis axis() const { return axis_; }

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

  // --- Vertical scrolling
  // The document's height; its width follows the scroll view.
  void setDocumentHeight(double height);
  double documentHeight() const { return documentHeight_; }
  // The clip's top in the document (0 ... maxOffsetY).
  double offsetY() const { return offsetY_; }
  double maxOffsetY() const;
  // Clamps y (NaN counts 0) and scrolls there; an animated scroll follows `timing` (eases out
  // unless told otherwise).
  void scrollToY(double y, bool animated = false, double duration = 0,
                 TimingFunction timing = TimingFunction::easeOut());
  // Scrolls by a signed distance (positive: down) as far as the document allows; false when the
  // offset stayed where it was.
  bool scrollBy(double distance);
  // The least scrolling that shows the document's rectangle [top, top + height].
  void scrollRectToVisible(double top, double height, bool animated = false, double duration = 0,
                           TimingFunction timing = TimingFunction::easeOut());
  // The visible part of the document, in the document's coordinates.
  QRectF documentVisibleRect() const;
  // The vertical distance a wheel event scrolls: a trackpad's pixels as they are, a notched
  // wheel's lines at 40 points each.
  static double verticalWheelDelta(const Event& event);
  // The overlay scroller: the knob's frame in the scroll view (empty while the document fits) and
  // its opacity now.
  QRectF scrollerKnobFrame() const;
  double scrollerOpacity() const;
  static constexpr double kScrollerWidth = 7;
  static constexpr double kScrollerInset = 2;
  static constexpr double kScrollerFadeDelay = 0.8;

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
  void showScroller();
  void placeScroller();

  Axis axis_ = Axis::horizontal;
  ViewPtr document_;
  double documentHeight_ = 0;
  double offsetY_ = 0;
  LayerPtr scroller_;
  quint64 scrollerFadeTimer_ = 0;
  double documentWidth_ = 0;
  double offsetX_ = 0;
  std::optional<double> pendingInitialX_;
  bool fadesEnabled_ = false;
  double fadeWidth_ = 40;
  std::pair<double, double> fades_{0, 0};
};

}  // namespace kit
