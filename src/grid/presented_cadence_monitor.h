#pragma once
// PresentationCadenceMonitor measures how many frames really reached the screen during one page
// transition (a session) and turns the presented times into a summary that the frame pacer
// judges. A tiny probe view in the launcher window is redrawn at the screen's full rate while a
// session runs; sessions that cannot be measured yield no summary.

#include "kit/clock.h"
#include "kit/display_link.h"
#include "kit/main_queue.h"
#include "kit/view.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kit {
class UserDefaults;
class Window;
}  // namespace kit

// The invisible 2 x 2 pt view whose content the probe alternates every frame. It never takes
// part in hit testing.
class PresentationProbeView : public kit::View {
 public:
  PresentationProbeView();
  kit::View* hitTest(QPointF) override { return nullptr; }
  // Layer whose content alternates between two almost transparent blacks.
  const kit::LayerPtr& metalLayer() const { return layer(); }
};

// Places the probe: 2 x 2 pt at the leading edge of `container` (vertically centred), at the
// trailing edge when the Dock sits on the left. Reads the Dock side from `dockDefaults` each time.
QRectF presentationCadenceProbeFrame(const QRectF& container, kit::UserDefaults& dockDefaults);

class PresentationCadenceMonitor {
 public:
  struct SlowInterval {
    int index = 0;
    double interval = 0;
    bool operator==(const SlowInterval&) const = default;
  };
  struct Summary {
    int presentedFrames = 0;
    int droppedFrames = 0;
    int intervalCount = 0;
    double medianInterval = 0;
    double slowIntervalShare = 0;
    double expectedInterval = 0;
    double start = 0;
    double end = 0;
    std::vector<SlowInterval> slowIntervals;

    // Enough frames and intervals for the session's length to judge the cadence.
    bool isUsable() const;
  };
  using Completion = std::function<void(const std::optional<Summary>&)>;

  // The recorder of presented times per session; shared with the probe's frame callback.
  class ProbeRenderer {
   public:
    int nextSession();
    void recordPresentedTime(double time, int session);
    std::vector<double> takeSamples(int session);
    void discardSamples(int session);
    bool hasSamples(int session) const;

    // The running probe link (touched on the main thread only).
    std::unique_ptr<kit::DisplayLink> link;
    int frameIndex = 0;

   private:
    mutable std::mutex lock_;
    std::map<int, std::vector<double>> samples_;
    int session_ = 0;
  };

  struct Environment {
    kit::Clock* clock = nullptr;           // null: the backend's
    kit::MainQueue* mainQueue = nullptr;   // null: the backend's
  };

  static PresentationCadenceMonitor& shared();
  static std::shared_ptr<PresentationCadenceMonitor> create();
  static std::shared_ptr<PresentationCadenceMonitor> create(Environment environment);
  explicit PresentationCadenceMonitor(Environment environment);
  ~PresentationCadenceMonitor();

  void registerProbeView(const std::shared_ptr<PresentationProbeView>& view);

  void beginSession(kit::Window* window, int fps, double duration, Completion completion);
  void cancelSession();

  bool isSessionActive() const { return activeSession_.has_value(); }
  ProbeRenderer* renderer() const { return renderer_.get(); }

  static Summary summarize(const std::vector<double>& times, double start, double end, double expected);

 private:
  kit::LayerPtr probeLayer(kit::Window* window);
  ProbeRenderer& ensureRenderer();
  void startLink(const kit::LayerPtr& layer, int fps);
  void stopLink();
  void finishSession();
  void deliverSummary(int session, double start, double end, double expected, Completion completion);
  void declineSession(Completion& completion);

  kit::Clock& clock_;
  kit::MainQueue& queue_;
  std::weak_ptr<PresentationCadenceMonitor> self_;
  std::unique_ptr<ProbeRenderer> renderer_;
  std::vector<std::weak_ptr<PresentationProbeView>> probeViews_;
  std::optional<int> activeSession_;
  double sessionStart_ = 0;
  double expectedInterval_ = 1.0 / 120.0;
  std::optional<kit::TimerId> stopWorkItem_;
  Completion completion_;
};
