#pragma once
// The fifth onboarding page: where the settings live and how they open (Ctrl + comma here), with
// two key caps that appear and are pressed once, after which a picture of the settings window
// springs in beside them (the prepared bitmap, or the live drawing until there is one).
// Main thread only.

#include "onboarding/onboarding_page.h"

#include <functional>
#include <memory>

class OnboardingSettingsArtwork;
class OnboardingTextView;
class SettingsWindowIllustration;

class OnboardingPage5View : public OnboardingPage {
 public:
  static constexpr double keysDelay = 0.32;
  static constexpr double pressDelay = 0.87;
  static constexpr double releaseDelay = 1.02;

  OnboardingPage5View(std::function<void()> onNext, std::function<void()> onBack,
                      OnboardingSettingsArtwork& artwork);
  ~OnboardingPage5View() override;

  bool showShortcutKeys() const { return showKeys_; }
  bool keysPressed() const { return keysPressed_; }
  bool showSettingsWindow() const { return showWindow_; }
  // Whether the picture is the prepared bitmap (else the live drawing).
  bool showsPreparedPicture() const;

  void pageDidAppear() override;
  void layout() override;
  void update() override;

 private:
  void applyState();

  OnboardingSettingsArtwork& artwork_;
  std::shared_ptr<OnboardingTextView> title_;
  std::shared_ptr<OnboardingTextView> first_;
  std::shared_ptr<OnboardingTextView> second_;
  std::shared_ptr<kit::View> keys_;
  std::shared_ptr<kit::View> picture_;
  std::shared_ptr<SettingsWindowIllustration> live_;
  bool dark_ = false;
  bool showKeys_ = false;
  bool keysPressed_ = false;
  bool showWindow_ = false;
  QMetaObject::Connection artworkConnection_;
};
