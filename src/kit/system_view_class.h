#pragma once
// Views of the desktop's own classes, looked up by class name at run time, with the setters that
// they answer to looked up by name as well (some of them undocumented). The desktop here offers
// none of them: every lookup answers none, and callers take their documented fallback. Tests offer
// a recording stand-in under a name to walk the other branch. Main thread only.

#include "kit/appearance.h"
#include "kit/view.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace kit {

class SystemView : public View {
 public:
  // Whether the view answers to the setter named `selector` (such as "set_variant:").
  virtual bool respondsTo(const QString& selector) const = 0;
  // Calls the setter with `value`; nothing when the view does not answer to it.
  virtual void perform(const QString& selector, const QVariant& value) = 0;
  // The view's own appearance; none inherits.
  const std::optional<AppearanceName>& appearance() const { return appearance_; }
  void setAppearance(std::optional<AppearanceName> appearance) { appearance_ = appearance; }
  double alphaValue() const { return layer()->opacity(); }
  void setAlphaValue(double alpha) { layer()->setOpacity(alpha); }

 private:
  std::optional<AppearanceName> appearance_;
};

using SystemViewClass = std::function<std::shared_ptr<SystemView>(const QRectF& frame)>;

// The class of that name; empty when the desktop has none ("NSGlassEffectView" among them).
SystemViewClass lookupSystemViewClass(const QString& className);
// Whether the desktop's glass view class exists.
bool glassEffectViewAvailable();

// Offers `viewClass` under `className` (an empty class withdraws it). For tests.
void offerSystemViewClass(const QString& className, SystemViewClass viewClass);

// The stand-in that tests offer: it answers to the setters it was given and records each call.
class RecordingSystemView final : public SystemView {
 public:
  explicit RecordingSystemView(QStringList selectors) : selectors_(std::move(selectors)) {}
  bool respondsTo(const QString& selector) const override { return selectors_.contains(selector); }
  void perform(const QString& selector, const QVariant& value) override {
    if (respondsTo(selector)) calls_.append({selector, value});
  }
  const QList<QPair<QString, QVariant>>& calls() const { return calls_; }
  // The calls of one setter, in order.
  QList<QVariant> callsOf(const QString& selector) const;
  void clearCalls() { calls_.clear(); }

 private:
  QStringList selectors_;
  QList<QPair<QString, QVariant>> calls_;
};

}  // namespace kit
