#pragma once
// The onboarding window's content: the page of the model's index (made anew whenever it becomes
// current, sliding in from the side of the step), the row of page dots, and the early
// preparation of the pictures later pages show (the monitor when the view comes on screen, the
// settings window 0.6 s after reaching the second page, if still there). Main thread only.

#include "kit/view.h"
#include "onboarding/onboarding_model.h"

#include <memory>

class VideoFailureLog;

class OnboardingMonitorArtwork;
class OnboardingPage;
class OnboardingSettingsArtwork;

// The dots: one per page, the current one larger and in the accent colour.
class OnboardingPageDots : public kit::View {
 public:
  explicit OnboardingPageDots(OnboardingModel& model);
  int dotCount() const;
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  OnboardingModel& model_;
};

class OnboardingView : public kit::View {
 public:
  static constexpr double padding = 16;
  static constexpr double pageSwitchDuration = 0.28;
  static constexpr double settingsArtworkDelay = 0.6;

  OnboardingView(OnboardingModel& model, OnboardingActions actions,
                 OnboardingMonitorArtwork* monitorArtwork = nullptr,
                 OnboardingSettingsArtwork* settingsArtwork = nullptr);
  ~OnboardingView() override;

  OnboardingPage* currentPageView() const { return page_.get(); }
  OnboardingPageDots& dots() { return *dots_; }
  bool hasPlayedPage1IntroAnimation() const { return hasPlayedPage1_; }

  void viewDidMoveToWindow() override;
  void layout() override;

 private:
  void showPage(bool animated);
  std::shared_ptr<OnboardingPage> makePage(int index);

  OnboardingModel& model_;
  OnboardingActions actions_;
  std::shared_ptr<VideoFailureLog> videoLog_;
  OnboardingMonitorArtwork& monitorArtwork_;
  OnboardingSettingsArtwork& settingsArtwork_;
  bool hasPlayedPage1_ = false;
  bool preparedMonitor_ = false;
  std::shared_ptr<kit::View> pageArea_;
  std::shared_ptr<OnboardingPage> page_;
  std::shared_ptr<OnboardingPageDots> dots_;
  QMetaObject::Connection pageConnection_;
  QMetaObject::Connection compactConnection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
