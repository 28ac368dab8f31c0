#pragma once
// The onboarding page that chooses the grid's presentation: two picture cards, "Launchpad style"
// (full screen) and "Compact mode"; the choice lives in the model only. With compact mode chosen
// the page is the last and its forward button, "Finish", answers Return. Main thread only.

#include "onboarding/onboarding_page.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

class OnboardingTextView;

// One card: the picture (a grey placeholder without one) with its selection ring and caption.
class GridStyleOptionCard : public kit::View {
 public:
  static constexpr double ringAnimation = 0.18;

  GridStyleOptionCard(std::optional<QImage> image, QString title, bool isSelected, std::function<void()> onSelect,
                      QSizeF thumbnailSize = {252, 180}, double cornerRadius = 10, double ringGap = 3,
                      double ringWidth = 3);

  bool isSelected() const { return isSelected_; }
  // A change of the selection: the ring fades; the caption turns semibold at once, or back to
  // regular one main-queue turn later.
  void setSelected(bool selected);
  bool isCaptionBold() const { return isCaptionBold_; }
  const QString& title() const { return title_; }
  bool hasImage() const { return image_.has_value(); }
  const kit::LayerPtr& ringLayer() const { return ring_; }
  QSizeF intrinsicSize() const;

  std::function<void()> onSelect;

  void layout() override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override;
  // The accessibility default action.
  void accessibilityPerformPress() {
    if (onSelect) onSelect();
  }

 private:
  std::optional<QImage> image_;
  QString title_;
  bool isSelected_;
  QSizeF thumbnail_;
  double cornerRadius_, ringGap_, ringWidth_;
  bool isCaptionBold_;
  kit::LayerPtr ring_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class OnboardingGridStylePageView : public OnboardingPage {
 public:
  OnboardingGridStylePageView(std::function<bool()> prefersCompactMode, std::function<void(bool)> setPrefersCompactMode,
                              std::function<void()> onNext, std::function<void()> onBack,
                              std::function<void()> onFinishInCompactMode);

  GridStyleOptionCard& fullScreenCard() { return *left_; }
  GridStyleOptionCard& compactCard() { return *right_; }
  // "Finish" or "Next", whichever is shown.
  SettingsButton& forwardButton();
  // Follows the binding (after it changed elsewhere, or a card was clicked).
  void update() override;
  void layout() override;
  bool performKeyEquivalent(const kit::Event& event) override;

  static QString finishTitle();
  // A picture of the program's resources (".jpg"), read once per run.
  static std::optional<QImage> loadJPEGResource(const QString& name);

 private:
  std::function<bool()> prefersCompact_;
  std::function<void(bool)> setPrefersCompact_;
  std::shared_ptr<OnboardingTextView> title_;
  std::shared_ptr<OnboardingTextView> explanation_;
  std::shared_ptr<GridStyleOptionCard> left_;
  std::shared_ptr<GridStyleOptionCard> right_;
  std::shared_ptr<SettingsButton> next_;
  std::shared_ptr<SettingsButton> finish_;
};
