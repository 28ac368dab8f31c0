#pragma once
// What the onboarding pages share: the column they stack their content in (between two flexible
// spaces, above the button row), the Back and Next buttons, the timed steps of their entrances
// (main-queue blocks that carry no token and do nothing once the page is gone), and the way their
// blocks fade and grow in. Main thread only.

#include "kit/animation.h"
#include "kit/view.h"
#include "onboarding/onboarding_style.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class SettingsButton;

class OnboardingPage : public kit::View {
 public:
  static constexpr double width = 700;
  static constexpr double height = 462;
  static constexpr double spacing = 16;
  static constexpr double buttonRowPadding = 20;
  static constexpr double minimumButtonWidth = 80;

  OnboardingPage();

  // The page came on screen, or left it.
  virtual void pageDidAppear() {}
  virtual void pageDidDisappear() {}
  bool isOnScreen() const { return onScreen_; }
  void viewDidMoveToWindow() override;

  // The buttons by title, for the keyboard and for tests.
  SettingsButton* button(const QString& title) const;

  // "Back" and "Next", as every page labels them.
  static QString backTitle();
  static QString nextTitle();

 protected:
  struct Item {
    kit::View* view = nullptr;
    QSizeF size;             // the view's size; a width of 0 takes the page's width
    double paddingTop = 0;
    double paddingBottom = 0;
  };
  // Stacks `items` centred between two flexible spaces above the button row.
  void layoutColumn(const std::vector<Item>& items);
  // A bordered (or prominent) button at least 80 points wide.
  std::shared_ptr<SettingsButton> makeButton(const QString& title, bool prominent, std::function<void()> action);
  // The button row: `leading` on the left, `trailing` on the right (bottom-aligned).
  void setButtonRow(std::vector<std::shared_ptr<SettingsButton>> leading,
                    std::vector<std::shared_ptr<SettingsButton>> trailing, double trailingSpacing = 10);
  double buttonRowHeight() const;

  // Runs `step` after `seconds` on the main queue while the page exists.
  void after(double seconds, std::function<void()> step);

  OnboardingColors colors() const { return OnboardingColors::current(); }

 private:
  void layoutButtonRow();

  bool onScreen_ = false;
  std::vector<std::shared_ptr<SettingsButton>> leading_;
  std::vector<std::shared_ptr<SettingsButton>> trailing_;
  double trailingSpacing_ = 10;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows or hides a block: opacity 1 or 0, and a scale of 1 or `hiddenScale` about its centre (or
// its leading edge), moved by `hiddenOffset` while hidden.
void setBlockShown(kit::View& view, bool shown, double hiddenScale, bool fromLeadingEdge = false,
                   QPointF hiddenOffset = {});
// Runs `changes` in a transaction that animates over `seconds` with `curve`.
void animateWithCurve(double seconds, const kit::TimingFunction& curve, const std::function<void()>& changes);
// Runs `changes` in a transaction that animates with a spring of `response` and `dampingFraction`.
void animateWithSpring(double response, double dampingFraction, const std::function<void()>& changes);
