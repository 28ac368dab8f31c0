#pragma once
// Where the onboarding stands: the page shown, the direction of the last step (the side the next
// page slides in from) and the presentation the user chose on the grid style page. One model for
// the whole run, reset by every presentation. Main thread only.

#include <QObject>
#include <functional>

class OnboardingModel : public QObject {
  Q_OBJECT

 public:
  enum class NavigationDirection { forward, backward };
  // Pages by index; any index past the grid style page shows the wallpaper page.
  static constexpr int gridStylePage = 5;
  static constexpr int wallpaperPage = 6;

  int currentPage() const { return currentPage_; }
  void setCurrentPage(int page);
  NavigationDirection navigationDirection() const { return navigationDirection_; }
  void setNavigationDirection(NavigationDirection direction);
  bool prefersCompactMode() const { return prefersCompactMode_; }
  void setPrefersCompactMode(bool compact);

  // 7 pages for full screen, 6 for the compact window (no wallpaper page).
  int pageCount() const { return prefersCompactMode_ ? 6 : 7; }
  // A step forward, up to the last page; the direction becomes forward in any case.
  void goForward();
  // A step back, down to the first page; the direction becomes backward in any case.
  void goBack();

 signals:
  void currentPageChanged(int page);
  void prefersCompactModeChanged(bool compact);

 private:
  int currentPage_ = 0;
  NavigationDirection navigationDirection_ = NavigationDirection::forward;
  bool prefersCompactMode_ = false;
};

// The ways out of the pages, handed to the root view by whoever shows the window.
struct OnboardingActions {
  std::function<void()> onFinish;                // "I'll do it later"
  std::function<void()> onSetUpWallpaperAccess;  // "Set up"
  std::function<void()> onFinishInCompactMode;   // "Finish"
  std::function<void()> onRequestAutomaticImport;
  std::function<void()> onRequestManualImport;
  std::function<void()> onOpenGuide;  // "how it works"; none: the guide in the application's bundle
  // A page's video is missing or cannot play: told once per onboarding; none: nowhere.
  std::function<void(const QString& line)> logVideoFailure;
};
