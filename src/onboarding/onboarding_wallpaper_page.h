#pragma once
// The last onboarding page for the full-screen presentation: it asks for the folder of the
// desktop wallpaper, over a drawn computer that slides in and whose screen then turns into the
// blurred Launchpad-style screen. The artwork may arrive after the page: the entrance then runs
// as if it had been there from the start. Main thread only.

#include "kit/clock.h"
#include "onboarding/onboarding_page.h"

#include <functional>
#include <memory>

class OnboardingMonitorArtwork;
class OnboardingTextView;

// The two bitmaps of the artwork laid over each other at `displayScale`; its layout size is the
// drawn computer's, the shadow margin overhangs it.
class OnboardingMonitorView : public kit::View {
 public:
  OnboardingMonitorView(OnboardingMonitorArtwork& artwork, double displayScale);
  ~OnboardingMonitorView() override;

  QSizeF layoutSize() const;
  void setShowsLaunchpadBackground(bool shows);
  bool showsLaunchpadBackground() const { return showsBackground_; }
  const kit::LayerPtr& monitorLayer() const { return monitor_; }
  const kit::LayerPtr& screenLayer() const { return screen_; }

  void update() override;
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  OnboardingMonitorArtwork& artwork_;
  double scale_;
  bool showsBackground_ = false;
  kit::LayerPtr monitor_;
  kit::LayerPtr screen_;
  QMetaObject::Connection connection_;
};

class OnboardingPage6View : public OnboardingPage {
 public:
  static constexpr double monitorDelay = 0.32;
  static constexpr double screenDelay = 0.92;
  static constexpr double screenAfterMonitor = 0.6;

  OnboardingPage6View(std::function<void()> onBack, std::function<void()> onDefer, std::function<void()> onSetUp,
                      OnboardingMonitorArtwork& artwork);
  ~OnboardingPage6View() override;

  bool showMonitor() const { return showMonitor_; }
  bool showLaunchpadBackground() const { return showBackground_; }
  bool isVisible() const { return isVisible_; }
  OnboardingMonitorView& monitor() { return *monitor_; }

  static QString deferTitle();
  static QString setUpTitle();

  void pageDidAppear() override;
  void pageDidDisappear() override;
  void layout() override;

 private:
  void scheduleEntrance(double monitorAfter, double screenAfter);
  void applyState();

  OnboardingMonitorArtwork& artwork_;
  std::shared_ptr<OnboardingTextView> title_;
  std::shared_ptr<OnboardingTextView> prompt_;
  std::shared_ptr<OnboardingTextView> note_;
  std::shared_ptr<OnboardingMonitorView> monitor_;
  bool showMonitor_ = false;
  bool showBackground_ = false;
  bool isVisible_ = false;
  double appearedAt_;
  bool hadImages_;
  QMetaObject::Connection connection_;
};
