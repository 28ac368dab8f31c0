/*
 * Turns a media time into the value an animation shows. valueAt maps the time to a fraction of one
 * iteration, eases it with the timing function unless the class opts out, and hands it to the
 * class's interpolate, which blends values through the animation_value helpers. steadyUntil
 * repeats the same time mapping and asks heldUntil how long the value stays put, so a change to
 * the mapping or to the choice of a key frame has to be made on both paths. No result is cached:
 * each call computes from the animation's current fields.
 */
#include "kit/animation.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kit {

// --- Key paths

std::optional<KeyPath> KeyPath::parse(const QString& path) {
  using P = Property;
  using C = Part;
  // Only the first dot splits the path: "bounds.size.width" becomes "bounds" and "size.width",
  // which is why the part names below may contain a dot themselves.
  const qsizetype dot = path.indexOf(QLatin1Char('.'));
  const QString head = dot < 0 ? path : path.left(dot);
  const QString rest = dot < 0 ? QString() : path.mid(dot + 1);

  struct Name {
    const char* name;
    Property property;
  };
  static const Name names[] = {
      {"position", P::Position},         {"anchorPoint", P::AnchorPoint},
      {"bounds", P::Bounds},             {"transform", P::Transform},
      {"sublayerTransform", P::SublayerTransform}, {"zPosition", P::ZPosition},
      {"opacity", P::Opacity},           {"backgroundColor", P::BackgroundColor},
      {"cornerRadius", P::CornerRadius}, {"borderWidth", P::BorderWidth},
      {"borderColor", P::BorderColor},   {"shadowColor", P::ShadowColor},
      {"shadowOpacity", P::ShadowOpacity}, {"shadowRadius", P::ShadowRadius},
      {"shadowOffset", P::ShadowOffset},
  };
  const Name* found = nullptr;
  for (const Name& n : names) {
    if (head == QLatin1String(n.name)) found = &n;
  }
  if (!found) return std::nullopt;
  KeyPath result{found->property, C::Whole};
  if (rest.isEmpty()) return result;

  struct Sub {
    const char* name;
    Part part;
  };
  // The whole remainder has to match. An unknown part makes the path invalid instead of falling
  // back to the whole property.
  auto match = [&](std::initializer_list<Sub> subs) -> std::optional<KeyPath> {
    for (const Sub& s : subs) {
      if (rest == QLatin1String(s.name)) return KeyPath{found->property, s.part};
    }
    return std::nullopt;
  };
  switch (found->property) {
    case P::Position:
    case P::AnchorPoint:
      return match({{"x", C::X}, {"y", C::Y}});
    case P::Bounds:
      return match({{"origin", C::Origin}, {"size", C::Size}, {"origin.x", C::OriginX}, {"origin.y", C::OriginY},
                    {"size.width", C::Width}, {"size.height", C::Height}});
    case P::Transform:
    case P::SublayerTransform:
      // "rotation" and "rotation.z" give the same part, so the two paths compare equal once
      // parsed.
      return match({{"scale", C::Scale}, {"scale.x", C::ScaleX}, {"scale.y", C::ScaleY},
                    {"translation", C::Translation}, {"translation.x", C::TranslationX},
                    {"translation.y", C::TranslationY}, {"rotation", C::Rotation}, {"rotation.z", C::Rotation}});
    case P::ShadowOffset:
      return match({{"width", C::Width}, {"height", C::Height}});
    // The remaining properties are single numbers or colours without parts, so "opacity.x" is
    // rejected.
    default:
      return std::nullopt;
  }
}

// The spelling must match the table in parse, so that parsing the name gives the same property
// back. The switch has no default, which lets a compiler warn when a new property is left out.
QString KeyPath::propertyName() const {
  switch (property) {
    case Property::Position: return QStringLiteral("position");
    case Property::AnchorPoint: return QStringLiteral("anchorPoint");
    case Property::Bounds: return QStringLiteral("bounds");
    case Property::Transform: return QStringLiteral("transform");
    case Property::SublayerTransform: return QStringLiteral("sublayerTransform");
    case Property::ZPosition: return QStringLiteral("zPosition");
    case Property::Opacity: return QStringLiteral("opacity");
    case Property::BackgroundColor: return QStringLiteral("backgroundColor");
    case Property::CornerRadius: return QStringLiteral("cornerRadius");
    case Property::BorderWidth: return QStringLiteral("borderWidth");
    case Property::BorderColor: return QStringLiteral("borderColor");
    case Property::ShadowColor: return QStringLiteral("shadowColor");
    case Property::ShadowOpacity: return QStringLiteral("shadowOpacity");
    case Property::ShadowRadius: return QStringLiteral("shadowRadius");
    case Property::ShadowOffset: return QStringLiteral("shadowOffset");
  }
  return {};
}

// --- Timing function

TimingFunction::TimingFunction(double x1, double y1, double x2, double y2)
    : x1_(x1), y1_(y1), x2_(x2), y2_(y2), linear_(x1 == y1 && x2 == y2) {}

// The curve gives both x and y in terms of a parameter t, so this first solves x(t) = x for t and
// then returns y(t).
double TimingFunction::value(double x) const {
  // The negated test also catches NaN, which would otherwise run through the solver.
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  // With both control points on the diagonal, x(t) and y(t) are the same polynomial and nothing
  // needs solving.
  if (linear_) return x;
  // B(t) = 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3, in polynomial form.
  const double cx = 3 * x1_, bx = 3 * (x2_ - x1_) - cx, ax = 1 - cx - bx;
  // The coefficients of each axis sum to 1, so the curve ends at (1, 1). For easeIn, x has c =
  // 1.26, b = 0.48 and a = -0.74.
  const double cy = 3 * y1_, by = 3 * (y2_ - y1_) - cy, ay = 1 - cy - by;
  auto curveX = [&](double t) { return ((ax * t + bx) * t + cx) * t; };
  auto slopeX = [&](double t) { return (3 * ax * t + 2 * bx) * t + cx; };
  auto curveY = [&](double t) { return ((ay * t + by) * t + cy) * t; };

  // Newton's method converges in a few steps on every curve but those with a flat spot in x;
  // bisection, which always converges (x(t) is monotonic for control x in 0 ... 1), takes over.
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = curveX(t) - x;
    if (std::abs(error) < 1e-12) return curveY(t);
    const double slope = slopeX(t);
    // Dividing by a slope near zero would throw t far off the curve.
    if (std::abs(slope) < 1e-9) break;
    t -= error / slope;
  }
  double lo = 0, hi = 1;
  // Newton's steps may have left 0 ... 1, so the search restarts from x, which lies inside the
  // bracket.
  t = x;
  for (int i = 0; i < 100 && hi - lo > 1e-14; ++i) {
    const double v = curveX(t);
    if (std::abs(v - x) < 1e-12) break;
    if (v < x) {
      lo = t;
    } else {
      hi = t;
    }
    t = (lo + hi) / 2;
  }
  return curveY(t);
}

// --- Springs

double SpringParameters::displacement(double t) const {
  // Guards the divisions below: such a spring jumps to its end as soon as t passes 0.
  if (mass <= 0 || stiffness <= 0) return t > 0 ? 0 : 1;
  const double omega = std::sqrt(stiffness / mass);
  // The damping ratio picks the formula: below 1 the spring oscillates, at 1 it returns fastest
  // without oscillating, above 1 it creeps. The default parameters give omega = 10 and zeta = 0.5.
  const double zeta = damping / (2 * std::sqrt(stiffness * mass));
  const double v0 = initialVelocity;
  // The narrow band around 1 goes to the critical formula, because wd here and r1 - r2 below
  // approach zero there and are divided by.
  if (zeta < 1 - 1e-9) {
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    // The displacement shrinks as the value nears its end, so a positive velocity enters
    // negatively: in all three formulas the slope at t = 0 is -v0.
    return std::exp(-zeta * omega * t) * (std::cos(wd * t) + (zeta * omega - v0) / wd * std::sin(wd * t));
  }
  if (zeta <= 1 + 1e-9) return std::exp(-omega * t) * (1 + (omega - v0) * t);
  const double root = omega * std::sqrt(zeta * zeta - 1);
  const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
  // The weights a and 1 - a make the displacement 1 and its slope -v0 at t = 0.
  const double a = (-v0 - r2) / (r1 - r2);
  return a * std::exp(r1 * t) + (1 - a) * std::exp(r2 * t);
}

// Samples the displacement 240 times a second and returns the sample time just after the last one
// outside the rest band.
double SpringParameters::settlingDuration() const {
  if (mass <= 0 || stiffness <= 0) return 0;
  // kLimit ends the search for a spring that hardly settles: with no damping the envelope never
  // falls, and the result is about 120 seconds.
  constexpr double kRest = 0.001, kStep = 1.0 / 240, kLimit = 120;
  const double omega = std::sqrt(stiffness / mass);
  const double zeta = damping / (2 * std::sqrt(stiffness * mass));
  const double v0 = initialVelocity;
  // A bound of |displacement(t)| that only falls, to know when nothing can leave the rest band.
  auto envelope = [&](double t) {
    if (zeta < 1 - 1e-9) {
      const double wd = omega * std::sqrt(1 - zeta * zeta);
      return std::exp(-zeta * omega * t) * std::hypot(1.0, (zeta * omega - v0) / wd);
    }
    if (zeta <= 1 + 1e-9) return std::exp(-omega * t) * (1 + std::abs(omega - v0) * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
    const double a = (-v0 - r2) / (r1 - r2);
    return std::abs(a) * std::exp(r1 * t) + std::abs(1 - a) * std::exp(r2 * t);
  };
  double lastOutside = 0;
  for (double t = 0; t < kLimit; t += kStep) {
    // An oscillating spring crosses the rest band many times, so one sample inside proves nothing;
    // only the envelope may end the loop. With the default parameters it is about 1.155 * exp(-5t)
    // and drops below 0.001 near 1.41 s.
    if (std::abs(displacement(t)) > kRest) lastOutside = t;
    if (envelope(t) < kRest) break;
  }
  return lastOutside + kStep;
}

// --- Values

namespace animation_value {
namespace {

QTransform mixTransform(const QTransform& a, const QTransform& b, double t) {
  auto m = [t](double x, double y) { return x + (y - x) * t; };
  return QTransform(m(a.m11(), b.m11()), m(a.m12(), b.m12()), m(a.m13(), b.m13()), m(a.m21(), b.m21()),
                    m(a.m22(), b.m22()), m(a.m23(), b.m23()), m(a.m31(), b.m31()), m(a.m32(), b.m32()),
                    m(a.m33(), b.m33()));
}

QColor mixColor(const QColor& a, const QColor& b, double t) {
  // An invalid colour counts as transparent black. Halfway from it to opaque red is red 0.5 with
  // alpha 0.5.
  const QColor ca = a.isValid() ? a : QColor(0, 0, 0, 0);
  const QColor cb = b.isValid() ? b : QColor(0, 0, 0, 0);
  // A spring or timing curve may overshoot and pass a t above 1. Colour channels are held to their
  // range, while the other kinds are free to overshoot.
  auto m = [t](float x, float y) { return std::clamp(x + (y - x) * static_cast<float>(t), 0.0f, 1.0f); };
  return QColor::fromRgbF(m(ca.redF(), cb.redF()), m(ca.greenF(), cb.greenF()), m(ca.blueF(), cb.blueF()),
                          m(ca.alphaF(), cb.alphaF()));
}

// Alpha takes part like the other channels: adding two opaque colours stays opaque, and
// subtracting one opaque colour from another leaves alpha 0.
QColor combineColor(const QColor& a, const QColor& b, float sign) {
  const QColor ca = a.isValid() ? a : QColor(0, 0, 0, 0);
  const QColor cb = b.isValid() ? b : QColor(0, 0, 0, 0);
  auto c = [sign](float x, float y) { return std::clamp(x + sign * y, 0.0f, 1.0f); };
  return QColor::fromRgbF(c(ca.redF(), cb.redF()), c(ca.greenF(), cb.greenF()), c(ca.blueF(), cb.blueF()),
                          c(ca.alphaF(), cb.alphaF()));
}

// `op` works on plain numbers, component by component. Transforms and colours use `sign` instead,
// so the two must agree: + with 1, - with -1.
template <typename Op>
AnimationValue combine(const AnimationValue& a, const AnimationValue& b, Op op, float sign) {
  if (a.index() != b.index()) return a;
  // The case numbers are the positions of the types in AnimationValue. Reordering that variant
  // means changing this switch and those in mix and zeroLike.
  switch (a.index()) {
    case 0: return op(std::get<double>(a), std::get<double>(b));
    case 1: return op(std::get<QPointF>(a), std::get<QPointF>(b));
    case 2: {
      const QSizeF x = std::get<QSizeF>(a), y = std::get<QSizeF>(b);
      return QSizeF(op(x.width(), y.width()), op(x.height(), y.height()));
    }
    case 3: {
      const QRectF x = std::get<QRectF>(a), y = std::get<QRectF>(b);
      return QRectF(op(x.x(), y.x()), op(x.y(), y.y()), op(x.width(), y.width()), op(x.height(), y.height()));
    }
    // Subtracting `b` undoes adding it, as b times its inverse is the identity. For a transform
    // that has no inverse, inverted() returns the identity and `a` stays as it is.
    case 4:
      // Transforms combine by concatenation: `a` first, then `b` (or its inverse).
      return sign > 0 ? std::get<QTransform>(a) * std::get<QTransform>(b)
                      : std::get<QTransform>(a) * std::get<QTransform>(b).inverted();
    case 5: return combineColor(std::get<QColor>(a), std::get<QColor>(b), sign);
  }
  return a;
}

}  // namespace

AnimationValue mix(const AnimationValue& a, const AnimationValue& b, double t) {
  // There is no path between different kinds, so `a` holds until the end and then jumps to `b`.
  if (a.index() != b.index()) return t < 1 ? a : b;
  auto m = [t](double x, double y) { return x + (y - x) * t; };
  switch (a.index()) {
    case 0: return m(std::get<double>(a), std::get<double>(b));
    case 1: {
      const QPointF x = std::get<QPointF>(a), y = std::get<QPointF>(b);
      return QPointF(m(x.x(), y.x()), m(x.y(), y.y()));
    }
    case 2: {
      const QSizeF x = std::get<QSizeF>(a), y = std::get<QSizeF>(b);
      return QSizeF(m(x.width(), y.width()), m(x.height(), y.height()));
    }
    case 3: {
      const QRectF x = std::get<QRectF>(a), y = std::get<QRectF>(b);
      return QRectF(m(x.x(), y.x()), m(x.y(), y.y()), m(x.width(), y.width()), m(x.height(), y.height()));
    }
    case 4: return mixTransform(std::get<QTransform>(a), std::get<QTransform>(b), t);
    case 5: return mixColor(std::get<QColor>(a), std::get<QColor>(b), t);
  }
  return a;
}

AnimationValue add(const AnimationValue& a, const AnimationValue& b) {
  return combine(a, b, [](auto x, auto y) { return x + y; }, 1.0f);
}

AnimationValue subtract(const AnimationValue& a, const AnimationValue& b) {
  return combine(a, b, [](auto x, auto y) { return x - y; }, -1.0f);
}

double toDouble(const AnimationValue& v) {
  const double* d = std::get_if<double>(&v);
  return d ? *d : 0.0;
}

}  // namespace animation_value

namespace {

// The neutral value of `like`'s kind: what an additive animation adds to when a value is left out.
AnimationValue zeroLike(const AnimationValue& like) {
  switch (like.index()) {
    case 1: return QPointF();
    // Spelled out because a default QSizeF is -1 by -1, not zero.
    case 2: return QSizeF(0, 0);
    case 3: return QRectF();
    // Transforms concatenate, so their neutral value is the identity, which is the default
    // QTransform.
    case 4: return QTransform();
    case 5: return QColor(0, 0, 0, 0);
    default: return 0.0;
  }
}

}  // namespace

// --- Animation

Animation::Animation(const QString& keyPath) : keyPathText_(keyPath), parsed_(KeyPath::parse(keyPath)) {}

double Animation::endTime() const {
  // Returned before the product below, where a zero duration times infinity would be NaN.
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  // A repeat count of 0 counts as one play. Beginning at 2 with duration 0.5 and count 3, it ends
  // at 3.5.
  return beginTime + std::max(0.0, duration) * std::max(1.0, repeatCount);
}

std::optional<AnimationValue> Animation::valueAt(double time, const AnimationValue& underlying) const {
  if (!parsed_) return std::nullopt;
  const double local = time - beginTime;
  const double iterations = repeatCount > 0 ? repeatCount : 1.0;
  const double length = std::max(0.0, duration);
  double fraction = 0;
  double elapsed = 0;
  if (local < 0) {
    // When the first value is shown early, fraction and elapsed simply stay 0.
    if (fillMode != FillMode::Backwards && fillMode != FillMode::Both) return std::nullopt;
  } else if (length <= 0 || local >= length * iterations) {
    if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) return std::nullopt;
    // A count of 2.5 stops halfway, at fraction 0.5, while a count of 2 has to hold fraction 1,
    // not 0. An infinite count gets here only with no duration; it gives NaN, which fails the
    // comparison and also yields 1.
    const double partial = iterations - std::floor(iterations);
    fraction = partial > 0 ? partial : 1.0;
    elapsed = fraction * length;
  } else {
    // Each iteration starts over: 5 seconds into a duration of 2, elapsed is 1 and the fraction
    // 0.5.
    elapsed = std::fmod(local, length);
    fraction = elapsed / length;
  }
  if (usesTimingFunction()) fraction = timingFunction.value(fraction);
  return interpolate(fraction, elapsed, underlying);
}

std::pair<AnimationValue, AnimationValue> BasicAnimation::endpoints(const AnimationValue& underlying) const {
  using namespace animation_value;
  // An additive result is added to the value beneath, so using that value as an endpoint too would
  // count it twice.
  const AnimationValue base = additive ? zeroLike(underlying) : underlying;
  // The order of the tests matters: with all three set, `by` is ignored. With none set, the last
  // line holds the base value.
  if (from && to) return {*from, *to};
  if (from && by) return {*from, add(*from, *by)};
  if (by && to) return {subtract(*to, *by), *to};
  if (from) return {*from, base};
  if (to) return {base, *to};
  if (by) return {base, add(base, *by)};
  return {base, base};
}

AnimationValue BasicAnimation::interpolate(double fraction, double, const AnimationValue& underlying) const {
  const auto [start, end] = endpoints(underlying);
  return animation_value::mix(start, end, fraction);
}

SpringAnimation::SpringAnimation(const QString& keyPath, SpringParameters parameters)
    : BasicAnimation(keyPath), spring(parameters) {
  // Computed once, from the parameters passed in; changing `spring` later leaves `duration` as it
  // was.
  duration = spring.settlingDuration();
}

AnimationValue SpringAnimation::interpolate(double fraction, double elapsed, const AnimationValue& underlying) const {
  const auto [start, end] = endpoints(underlying);
  // At its settling time the spring may still be up to 0.1 % off, so the end value is returned
  // exactly.
  if (fraction >= 1) return end;
  // Follows seconds, not the fraction, so a shorter duration cuts the motion off instead of
  // speeding it up. The progress exceeds 1 while the spring overshoots.
  return animation_value::mix(start, end, 1 - spring.displacement(elapsed));
}

double Animation::steadyUntil(double time) const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // An invalid key path yields no value at any time, so nothing ever changes.
  if (!parsed_) return kNever;
  const double local = time - beginTime;
  const double iterations = repeatCount > 0 ? repeatCount : 1.0;
  const double length = std::max(0.0, duration);
  // Before it begins it shows its first value or nothing; after it ends, its last or nothing.
  if (local < 0) return beginTime;
  if (length <= 0 || local >= length * iterations) return kNever;
  // A curve over the whole animation would have to be inverted to find when a held fraction
  // ends; only the linear one maps fractions straight back to time.
  if (usesTimingFunction() && !timingFunction.isLinear()) return time;
  const double elapsed = std::fmod(local, length);
  const std::optional<double> held = heldUntil(elapsed / length);
  if (!held) return time;
  // time - elapsed is the start of this iteration. Beginning at 10 with duration 2, a hold up to
  // fraction 0.5 asked about at 10.2 gives 10.2 + 1 - 0.2 = 11. A hold never reaches into the next
  // iteration, which starts again from the first value.
  return std::min(time + std::clamp(*held, 0.0, 1.0) * length - elapsed, endTime());
}

// Key times count only when there is one for every value; a shorter list is ignored altogether.
// Even spacing divides by n - 1, so callers must deal with fewer than two values first. Three
// values fall at 0, 0.5 and 1.
double KeyframeAnimation::keyTime(size_t i) const {
  const size_t n = values.size();
  return keyTimes.size() >= n ? keyTimes[i] : static_cast<double>(i) / static_cast<double>(n - 1);
}

// Must pick the same key frame as interpolate does for the same fraction, or a frame would be
// skipped while the value changes.
std::optional<double> KeyframeAnimation::heldUntil(double fraction) const {
  const size_t n = values.size();
  if (n <= 1) return 1.0;
  // The key frame shown at `fraction` and the last of the equal ones that follow it.
  size_t key = 0;
  if (calculationMode == CalculationMode::Discrete) {
    if (keyTimes.size() >= n) {
      for (size_t i = 0; i < n; ++i) {
        if (keyTimes[i] <= fraction) key = i;
      }
    } else {
      // Without key times each value gets an equal share: with 4 differing values, fraction 0.6
      // picks index 2, which holds until 0.75.
      key = std::min(n - 1, static_cast<size_t>(std::max(0.0, fraction) * static_cast<double>(n)));
    }
    while (key + 1 < n && values[key + 1] == values[key]) ++key;
    // The run of equal values reaches the last one, so it holds to the end of the iteration.
    if (key + 1 >= n) return 1.0;
    return keyTimes.size() >= n ? keyTimes[key + 1] : static_cast<double>(key + 1) / static_cast<double>(n);
  }
  size_t segment = 0;
  while (segment + 2 < n && fraction >= keyTime(segment + 1)) ++segment;
  // Between equal values the blend is constant whatever the segment's easing; between different
  // ones it is already moving.
  if (!(values[segment] == values[segment + 1])) return std::nullopt;
  key = segment + 1;
  while (key + 1 < n && values[key + 1] == values[key]) ++key;
  // The hold ends at the last equal key, not at the one after it as in discrete mode, because the
  // blend moves off from there. Evenly spaced values 1, 1, 1, 2 hold until 2/3.
  return key + 1 < n ? keyTime(key) : 1.0;
}

AnimationValue KeyframeAnimation::interpolate(double fraction, double, const AnimationValue& underlying) const {
  const size_t n = values.size();
  if (n == 0) return underlying;
  if (n == 1) return values.front();
  const bool timed = keyTimes.size() >= n;
  if (calculationMode == CalculationMode::Discrete) {
    // Fraction 1 would give index n, one past the end, so it is capped to the last value.
    if (!timed) return values[std::min(n - 1, static_cast<size_t>(std::max(0.0, fraction) * static_cast<double>(n)))];
    size_t index = 0;
    for (size_t i = 0; i < n; ++i) {
      // The last key time not above the fraction wins; before the first key time, the first value
      // shows.
      if (keyTimes[i] <= fraction) index = i;
    }
    return values[index];
  }
  auto keyTime = [&](size_t i) { return timed ? keyTimes[i] : static_cast<double>(i) / static_cast<double>(n - 1); };
  // The search stops at the last segment, so segment + 1 is a valid index even at fraction 1.
  size_t segment = 0;
  while (segment + 2 < n && fraction >= keyTime(segment + 1)) ++segment;
  const double start = keyTime(segment), end = keyTime(segment + 1);
  // Two keys at the same time form a segment without length; it counts as finished, which avoids a
  // division by zero and jumps to the later value.
  double local = end > start ? (fraction - start) / (end - start) : 1.0;
  // Holds the first value before the first key time and the last value after the last one.
  local = std::clamp(local, 0.0, 1.0);
  if (segment < timingFunctions.size()) local = timingFunctions[segment].value(local);
  // For values 0, 10, 20 at fraction 0.75 the segment is 1 and local is 0.5, giving 15 without
  // easing.
  return animation_value::mix(values[segment], values[segment + 1], local);
}

}  // namespace kit
