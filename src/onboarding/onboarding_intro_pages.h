#pragma once
// The first four onboarding pages: the welcome page with its bullets and the import of the former
// Launchpad's arrangement, whose blocks enter one after the other the first time in a window; the
// ways to open the launcher with the gestures video; drag and drop with the Alt (Option) key,
// whose key cap springs in over the video; and dragging an application to the Dock.
// Main thread only.

#include "onboarding/onboarding_page.h"

#include <functional>
#include <memory>

class LoopingVideoPlayerView;
class VideoFailureLog;
class OnboardingTextView;

class OnboardingPage1View : public OnboardingPage {
 public:
  static constexpr double blockDelay = 0.3;
  static constexpr double entranceDuration = 0.35;
  static constexpr double hiddenScale = 0.96;

  OnboardingPage1View(std::function<bool()> hasPlayedIntroAnimation, std::function<void(bool)> setHasPlayed,
                      std::function<void()> onNext, std::function<void()> onRequestAutomaticImport,
                      std::function<void()> onRequestManualImport, std::function<void()> onOpenGuide = {});

  bool showTitleBlock() const { return showTitle_; }
  bool showBulletBlock() const { return showBullets_; }
  bool showImportBlock() const { return showImport_; }
  kit::View& titleBlock() { return *titleBlock_; }
  kit::View& bulletBlock() { return *bulletBlock_; }
  kit::View& importBlock() { return *importBlock_; }
  OnboardingTextView& guideBullet() { return *guideText_; }
  OnboardingTextView& importHint() { return *hint_; }

  // Opens the help document with the desktop's viewer: the guide when the page is given none.
  static void openBundledGuide();

  void pageDidAppear() override;
  void layout() override;

 private:
  void setShown(bool title, bool bullets, bool import);

  std::function<bool()> hasPlayed_;
  std::function<void(bool)> setHasPlayed_;
  std::shared_ptr<kit::View> titleBlock_;
  std::shared_ptr<kit::View> bulletBlock_;
  std::shared_ptr<kit::View> importBlock_;
  std::shared_ptr<OnboardingTextView> guideText_;
  std::shared_ptr<OnboardingTextView> hint_;
  bool showTitle_ = false;
  bool showBullets_ = false;
  bool showImport_ = false;
};

// Pages 2 to 4: a paragraph over a looping video.
class OnboardingVideoPage : public OnboardingPage {
 public:
  enum class Kind { gestures, dragAndDrop, movingToDock };
  static constexpr double optionKeyDelay = 0.5;

  // `log` hears of a video that cannot play (none: nobody).
  OnboardingVideoPage(Kind kind, std::function<void()> onNext, std::function<void()> onBack,
                      std::shared_ptr<VideoFailureLog> log = nullptr);

  Kind kind() const { return kind_; }
  LoopingVideoPlayerView& video() { return *video_; }
  OnboardingTextView& text() { return *text_; }
  // Page 3's key cap over the video.
  bool showOptionKeyImage() const { return showOptionKey_; }

  void pageDidAppear() override;
  void layout() override;

 private:
  Kind kind_;
  std::shared_ptr<OnboardingTextView> text_;
  std::shared_ptr<LoopingVideoPlayerView> video_;
  std::shared_ptr<kit::View> optionKey_;
  bool showOptionKey_ = false;
};
