#pragma once
// Explicit animations of a layer property: a value that changes with media time while the
// layer's model value stays what the code set. An animation is a description; a layer copies
// it when it is added (Layer::addAnimation) and computes presentation values from it.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kit {

// A value of an animatable layer property, or of one component of it ("position.x" is a
// double, "position" a point, "transform" a transform, "bounds.size" a size).
using AnimationValue = std::variant<double, QPointF, QSizeF, QRectF, QTransform, QColor>;

// The parsed form of a key path; every animation and presentation read goes through it, so a
// key path is parsed once, when the animation is made.
struct KeyPath {
  enum class Property : quint8 {
    Position, AnchorPoint, Bounds, Transform, SublayerTransform, ZPosition, Opacity,
    BackgroundColor, CornerRadius, BorderWidth, BorderColor,
    ShadowColor, ShadowOpacity, ShadowRadius, ShadowOffset,
  };
  enum class Part : quint8 {
    Whole,
    X, Y,                      // of a point, or of a size (width, height)
    Origin, Size, Width, Height, OriginX, OriginY,  // of a rectangle
    Scale, ScaleX, ScaleY, Translation, TranslationX, TranslationY, Rotation,  // of a transform
  };
  Property property = Property::Opacity;
  Part part = Part::Whole;

  // "position", "position.x", "bounds.size.height", "transform.scale", "opacity", ...;
  // none for a path that names no animatable property.
  static std::optional<KeyPath> parse(const QString& path);
  // The property's name, the key under which an implicit animation is added ("position").
  QString propertyName() const;
  bool operator==(const KeyPath&) const = default;
};

// A cubic Bezier from (0, 0) to (1, 1) that maps the fraction of time elapsed to the fraction of
// the change shown.
class TimingFunction {
 public:
  TimingFunction() = default;  // linear
  TimingFunction(double x1, double y1, double x2, double y2);

  static TimingFunction linear() { return {}; }
  static TimingFunction easeIn() { return {0.42, 0.0, 1.0, 1.0}; }
  static TimingFunction easeOut() { return {0.0, 0.0, 0.58, 1.0}; }
  static TimingFunction easeInEaseOut() { return {0.42, 0.0, 0.58, 1.0}; }
  static TimingFunction defaultCurve() { return {0.25, 0.1, 0.25, 1.0}; }

  // The eased fraction at time fraction `x` (clamped to 0 ... 1).
  double value(double x) const;
  std::array<double, 4> controlPoints() const { return {x1_, y1_, x2_, y2_}; }
  bool isLinear() const { return linear_; }

 private:
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  bool linear_ = true;
};

enum class FillMode : quint8 {
  Removed,    // no effect outside its active time
  Forwards,   // holds the final value after it ends
  Backwards,  // shows the first value from when it is added until it begins
  Both,
};

// The physical parameters of a damped spring whose displacement runs from the start value to
// the end value.
struct SpringParameters {
  double mass = 1.0;
  double stiffness = 100.0;
  double damping = 10.0;
  double initialVelocity = 0.0;  // in units of the whole change per second, towards the end

  // Remaining fraction of the change at `t` seconds: 1 at 0, settling at 0.
  double displacement(double t) const;
  // Time after which the spring stays within 0.1 % of the change of its rest.
  double settlingDuration() const;
};

class Animation {
 public:
  static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

  virtual ~Animation() = default;
  virtual std::unique_ptr<Animation> clone() const = 0;

  const QString& keyPath() const { return keyPathText_; }
  // Whether the key path names an animatable property; adding an invalid animation does nothing.
  bool isValid() const { return parsed_.has_value(); }
  const std::optional<KeyPath>& parsedKeyPath() const { return parsed_; }

  // Media time at which the animation begins; 0 means the moment it is added to a layer.
  double beginTime = 0;
  double duration = 0.25;
  double repeatCount = 0;  // 0 plays once; kRepeatForever never ends
  FillMode fillMode = FillMode::Removed;
  bool removedOnCompletion = true;
  // The value is added to the one beneath it (numbers, points, sizes, rectangles and colours
  // add; transforms concatenate) instead of replacing it.
  bool additive = false;
  TimingFunction timingFunction;
  // Runs on the main queue once, when the animation ends (true) or is removed or replaced
  // before it ends (false).
  std::function<void(bool finished)> completion;

  // Media time at which it stops changing (infinite when it repeats forever).
  double endTime() const;
  // The value at media `time` over `underlying` (the model value with the earlier animations
  // applied); none while the animation has no effect.
  std::optional<AnimationValue> valueAt(double time, const AnimationValue& underlying) const;
  // The media time up to which the value stays what it is at `time`: later than `time` while it
  // waits to begin, holds a key frame or has ended; `time` itself while it changes. Whatever
  // draws it needs no new frame before then.
  double steadyUntil(double time) const;

 protected:
  explicit Animation(const QString& keyPath);
  // The value at `fraction` (0 ... 1) of one iteration, after the timing function; `elapsed`
  // is the time into the iteration in seconds.
  virtual AnimationValue interpolate(double fraction, double elapsed, const AnimationValue& underlying) const = 0;
  // Whether the timing function shapes the fraction handed to `interpolate`.
  virtual bool usesTimingFunction() const { return true; }
  // The fraction (after the timing function) up to which the value at `fraction` holds; none
  // when it changes from there on.
  virtual std::optional<double> heldUntil(double) const { return std::nullopt; }

 private:
  QString keyPathText_;
  std::optional<KeyPath> parsed_;
};

// From one value to another. With from and to it runs between them; with from and by, from
// from to from + by; with by and to, from to − by to to; with only one of from or to, between
// that and the value beneath; with only by, from the value beneath to that plus by.
class BasicAnimation : public Animation {
 public:
  explicit BasicAnimation(const QString& keyPath) : Animation(keyPath) {}
  std::unique_ptr<Animation> clone() const override { return std::make_unique<BasicAnimation>(*this); }

  std::optional<AnimationValue> from, to, by;

 protected:
  AnimationValue interpolate(double fraction, double elapsed, const AnimationValue& underlying) const override;
  // The start and end values over `underlying`.
  std::pair<AnimationValue, AnimationValue> endpoints(const AnimationValue& underlying) const;
};

// A basic animation whose fraction follows a damped spring in real time instead of a timing
// curve. The duration starts as the spring's settling duration.
class SpringAnimation : public BasicAnimation {
 public:
  SpringAnimation(const QString& keyPath, SpringParameters spring);
  std::unique_ptr<Animation> clone() const override { return std::make_unique<SpringAnimation>(*this); }

  SpringParameters spring;

 protected:
  AnimationValue interpolate(double fraction, double elapsed, const AnimationValue& underlying) const override;
  bool usesTimingFunction() const override { return false; }
};

// Through a list of values. Without key times the values are spread evenly over the duration;
// with them, value i is reached at fraction keyTimes[i]. `timingFunctions` (one per segment,
// optional) ease each segment; the animation's own timing function eases the whole.
class KeyframeAnimation : public Animation {
 public:
  enum class CalculationMode : quint8 { Linear, Discrete };

  explicit KeyframeAnimation(const QString& keyPath) : Animation(keyPath) {}
  std::unique_ptr<Animation> clone() const override { return std::make_unique<KeyframeAnimation>(*this); }

  std::vector<AnimationValue> values;
  std::vector<double> keyTimes;
  std::vector<TimingFunction> timingFunctions;
  CalculationMode calculationMode = CalculationMode::Linear;

 protected:
  AnimationValue interpolate(double fraction, double elapsed, const AnimationValue& underlying) const override;
  std::optional<double> heldUntil(double fraction) const override;

 private:
  double keyTime(size_t i) const;
};

// Helpers on animation values, shared by layers and the compositor.
namespace animation_value {
// Straight-line interpolation; transforms interpolate component-wise, which is exact for the
// scale-and-translate transforms the program animates.
AnimationValue mix(const AnimationValue& a, const AnimationValue& b, double t);
AnimationValue add(const AnimationValue& a, const AnimationValue& b);
AnimationValue subtract(const AnimationValue& a, const AnimationValue& b);
// `v` as a double (0 when it holds another kind).
double toDouble(const AnimationValue& v);
}  // namespace animation_value

}  // namespace kit
