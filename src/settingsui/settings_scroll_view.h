#pragma once
// The settings window's vertical scroll view: a document (by default a stack) that scrolls, edges
// that fade where more of the document lies beyond them (the feathers: at most 24 points at the
// top, at most a tenth of the visible height at the bottom), and scrolling to a child by its
// identity. Main thread only.

#include "kit/scroll_view.h"
#include "settingsui/settings_control.h"

class SettingsScrollView : public SettingsControl {
 public:
  SettingsScrollView();

  static constexpr double maximumTopFeather = 24;
  static constexpr double bottomFeatherShare = 0.1;
  // The feathers of a scroll geometry (vertical content offset, insets, content and visible
  // heights).
  static double topFeatherHeight(double offset, double topInset);
  static double bottomFeatherHeight(double contentHeight, double bottomInset, double offset, double visibleHeight);

  kit::ScrollView& scrollView() const { return *scroll_; }
  // The stack the document is unless replaced.
  SettingsStack& stack() const { return *stack_; }
  // Replaces the stack by `document`, whose height the owner sets with setDocumentHeight.
  void setDocumentView(kit::ViewPtr document);
  void setDocumentHeight(double height);
  // Extra space below the document (the lists end with a clear spacer).
  void setBottomPadding(double padding);

  // Fades the edges by the feathers (off by default).
  void setFeathersEnabled(bool enabled);
  double topFeather() const { return topFeather_; }
  double bottomFeather() const { return bottomFeather_; }

  // How a child scrolled to lies afterwards.
  enum class Anchor { nearest, top, center, bottom };
  // Scrolls to the document's child with this identity (the stack's, or the locator's answer);
  // false when nothing has it. Animated, the scroll eases in and out over 0.5 s.
  bool scrollToIdentity(const QString& identity, Anchor anchor = Anchor::center, bool animated = false);
  // Where a custom document finds a child by identity (in the document's coordinates).
  std::function<std::optional<QRectF>(const QString&)> locateIdentity;
  // After every change of the scroll geometry.
  std::function<void()> onGeometryChange;

  QSizeF sizeThatFits(double width) const override;
  void layout() override;

 private:
  void geometryChanged();
  void applyMask();

  std::shared_ptr<kit::ScrollView> scroll_;
  std::shared_ptr<SettingsStack> stack_;
  kit::ViewPtr custom_;
  double customHeight_ = 0;
  double bottomPadding_ = 0;
  bool feathers_ = false;
  double topFeather_ = 0;
  double bottomFeather_ = 0;
};
