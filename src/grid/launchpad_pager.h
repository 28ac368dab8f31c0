#pragma once
// LaunchpadPager moves a row of pages sideways in the style of the former Launchpad. It owns the
// paging state of one paged surface, decides where a slide goes, starts it on the surface's
// layer paging view, lands it by time, chains or retargets slides requested while one runs, and
// springs the row back when an interaction ends without a page change. It knows nothing about
// tiles: the surface attaches itself as the host and accepts or refuses each target. Trackpad,
// wheel and mouse-drag input (launchpad_pager_input.cpp) move the same object.

#include "grid/paging_hooks.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/main_queue.h"

#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Application;
class Clock;
class Screens;
}  // namespace kit

class LaunchpadDotsView;
class LaunchpadLayerPagingView;
class PageTransitionFramePacer;

// The surface attached to a pager.
struct LaunchpadPagerHost {
  std::function<int()> pageCount;
  std::function<int()> currentPage;
  // Accepts a target with `beginSlide` or refuses it with `returnToRest`.
  std::function<void(int target, int direction)> startSlide;
};

class LaunchpadPager : public std::enable_shared_from_this<LaunchpadPager> {
 public:
  enum class Phase { idle, tracking, settling, returning };
  enum class InteractionKind { trackpad, wheel, drag };
  enum class Axis { horizontal, vertical };

  struct Slide {
    int target = 0;
    int direction = 0;
    int origin = 0;
    bool operator==(const Slide&) const = default;
  };
  struct PendingSlide {
    int target = 0;
    int direction = 0;
    bool operator==(const PendingSlide&) const = default;
  };
  struct MovementSample {
    double time = 0;
    double travel = 0;
  };

  // What a pager needs from the program; null services take the running program's, and empty
  // hooks answer as an idle program.
  struct Environment {
    kit::Clock* clock = nullptr;
    kit::MainQueue* mainQueue = nullptr;
    kit::Application* application = nullptr;  // local event monitors and the mouse location
    kit::Screens* screens = nullptr;
    PageTransitionFramePacer* pacer = nullptr;
    PagingHooks hooks;
    std::function<bool()> compactMode;        // SettingsManager.compactMode
  };

  // The three pagers of the run: the main grid, a folder open in the compact window, the
  // full-screen folder box. Created on first use, never released.
  static LaunchpadPager& mainGrid();
  static LaunchpadPager& compactFolder();
  static LaunchpadPager& folder();
  static std::shared_ptr<LaunchpadPager> create();
  static std::shared_ptr<LaunchpadPager> create(Environment environment);
  explicit LaunchpadPager(Environment environment);
  ~LaunchpadPager();
  LaunchpadPager(const LaunchpadPager&) = delete;
  LaunchpadPager& operator=(const LaunchpadPager&) = delete;

  // --- Engine
  // True only when a running slide was retargeted.
  bool requestSlide(int target, int direction);
  // Moves by `delta` pages from the page the pager is heading for; false without a host.
  bool step(int delta);
  void beginSlide(int target, int direction, bool deferStart, std::function<void()> landing);
  void returnToRest();
  void resetMotion(bool runLanding);
  // Keeps idle pagers' hosted pages laying out for a short while after a layout change.
  static void renderIdlePagers();
  void renderIfIdle();

  // --- Input
  std::optional<kit::Event> handleScroll(const kit::Event& event);
  void beginDrag(double translationX);
  void updateDrag();
  void endDrag();
  void cancelDrag();

  // --- Published (observers run after each change of either)
  std::optional<int> slideTarget() const { return slideTarget_; }
  std::optional<Slide> seat() const { return seat_; }
  int observe(std::function<void()> observer);
  void removeObserver(int token);

  // --- State
  std::optional<Slide> activeSlide() const { return activeSlide_; }
  std::optional<int> shownPage() const { return shownPage_; }
  bool isRetargeting() const { return isRetargeting_; }
  double pageWidth() const { return pageWidth_; }
  void setPageWidth(double width) { pageWidth_ = width; }
  const std::optional<LaunchpadPagerHost>& host() const { return host_; }
  void setHost(std::optional<LaunchpadPagerHost> host) { host_ = std::move(host); }
  int hostToken() const { return hostToken_; }
  int nextHostToken() { return ++hostToken_; }
  std::shared_ptr<LaunchpadLayerPagingView> layerView() const { return layerView_.lock(); }
  void setLayerView(const std::shared_ptr<LaunchpadLayerPagingView>& view) { layerView_ = view; }
  Phase phase() const { return phase_; }
  int animationToken() const { return animationToken_; }
  bool hasSlideLanding() const { return static_cast<bool>(slideLanding_); }
  double slideStartTime() const { return slideStartTime_; }
  std::optional<PendingSlide> pendingSlide() const { return pendingSlide_; }

  InteractionKind interactionKind() const { return interactionKind_; }
  bool interactionActive() const { return interactionActive_; }
  bool interactionConsumed() const { return interactionConsumed_; }
  int interactionPage() const { return interactionPage_; }
  int interactionPageCount() const { return interactionPageCount_; }
  double input() const { return input_; }
  double travel() const { return travel_; }
  double wheelBurstAmount() const { return wheelBurstAmount_; }
  bool trackpadGestureActive() const { return trackpadGestureActive_; }
  std::optional<Axis> trackpadAxis() const { return trackpadAxis_; }
  double interactionFollowScale() const { return interactionFollowScale_; }
  bool hasDragEventMonitor() const { return dragEventMonitor_.has_value(); }
  const std::vector<MovementSample>& movementSamples() const { return movementSamples_; }

  // Travel points per second over the recent samples.
  double velocity(double window, bool ignoreAge, double now) const;

  // --- Dots
  void registerDotsView(const std::shared_ptr<LaunchpadDotsView>& view);
  std::vector<std::shared_ptr<LaunchpadDotsView>> dotsViews() const;

  // What this pager asks of the subsystems above it; the composition root fills it.
  PagingHooks& hooks() { return hooks_; }
  const PagingHooks& hooks() const { return hooks_; }

  // The pacer this pager's slides run at full rate with; the surface it pages paces its own
  // page input with it too.
  PageTransitionFramePacer& pacer() const;

 private:
  double now() const;
  bool iconDragActive() const;
  void publish(const std::function<void()>& change);
  void setSlideTarget(std::optional<int> target);
  void setSeat(std::optional<Slide> seat);
  bool tryRetarget(int target, int direction);
  void start(int token);
  void run(int token);
  void land();
  void synchronizeDots();
  std::function<void()> takeLanding();
  double followScale() const;
  void beginInteraction(InteractionKind kind);
  void recordMovement(double delta, double time);
  void trackMovement(double delta, double time);
  double rubberBandFactor(double raw) const;
  void endInteraction(double velocity, double threshold);
  void commit(int direction);
  void catchReturn();
  void freezeRowAt(double x);
  std::optional<kit::Event> handleWheel(const kit::Event& event);
  void endWheelBurst();
  void cancelWheelIdleWork();
  void removeDragMonitor();
  double mouseScreenX() const;
  std::optional<double> axisDelta(const kit::Event& event);
  // Delayed work holds the pager weakly.
  template <typename F>
  kit::TimerId later(double seconds, F&& work) {
    return queue_.after(seconds, [weak = weak_from_this(), work = std::forward<F>(work)]() mutable {
      if (const auto pager = weak.lock()) work(*pager);
    });
  }
  template <typename F>
  void async(F&& work) {
    queue_.async([weak = weak_from_this(), work = std::forward<F>(work)]() mutable {
      if (const auto pager = weak.lock()) work(*pager);
    });
  }

  kit::Clock& clock_;
  kit::MainQueue& queue_;
  kit::Application* application_;
  kit::Screens* screens_;
  PageTransitionFramePacer* pacer_;
  PagingHooks hooks_;
  std::function<bool()> compactMode_;

  std::optional<int> slideTarget_;
  std::optional<Slide> seat_;
  std::optional<Slide> activeSlide_;
  std::optional<int> shownPage_;
  bool isRetargeting_ = false;
  double pageWidth_ = 0;
  std::optional<LaunchpadPagerHost> host_;
  int hostToken_ = 0;
  std::weak_ptr<LaunchpadLayerPagingView> layerView_;
  Phase phase_ = Phase::idle;
  int animationToken_ = 0;
  std::function<void()> slideLanding_;
  double slideStartTime_ = 0;
  std::optional<PendingSlide> pendingSlide_;

  InteractionKind interactionKind_ = InteractionKind::trackpad;
  bool interactionActive_ = false;
  bool interactionConsumed_ = false;
  int interactionPageCount_ = 0;
  int interactionPage_ = 0;
  double input_ = 0;
  std::vector<MovementSample> movementSamples_;
  double travel_ = 0;
  double wheelBurstAmount_ = 0;
  bool trackpadGestureActive_ = false;
  std::optional<Axis> trackpadAxis_;
  QSizeF trackpadAxisProbe_{0, 0};
  std::optional<kit::TimerId> wheelIdleWorkItem_;
  double dragStartMouseX_ = 0;
  double dragTranslation_ = 0;
  std::optional<kit::MonitorToken> dragEventMonitor_;
  double interactionFollowScale_ = 1.0;

  std::vector<std::weak_ptr<LaunchpadDotsView>> dotsViews_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextObserverToken_ = 1;
};
