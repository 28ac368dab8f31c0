#pragma once
// The compact window takes the height of its content: it collapses to the folders bar and the
// favourites row, grows for search results and for a folder opened while it shows no grid, and
// comes back afterwards. The frame steps below are the only code that changes the compact
// window's height for its content; each one runs through the reveal (an animated change that
// resizes the window once and animates a mask), or sets the frame at once when the window is
// hidden. They share the compact adjustment state (window/compact_window_frame.h): one step in
// flight, identified by `frameStepToken`; a completion of an older step does nothing.
// `CompactWindowHeightController` picks the step that fits the heights the main grid asks for;
// `CompactWindowHeightControllerView` is the click-through view the grid places in its tree to
// hand them over. Main thread only; everything here is for compact mode.

#include "kit/view.h"

#include <QRectF>
#include <functional>
#include <optional>

namespace kit {
class Window;
}
class AppManager;
class SettingsManager;

// The height a folder open in the compact window needs, the height of the rows hidden while it is
// open, and the greatest height of the window while it shows no grid.
struct CompactFolderHeightRequest {
  double minimumHeight = 0;
  double hiddenRowHeight = 0;
  double headlessMaximumHeight = 0;
  bool operator==(const CompactFolderHeightRequest&) const = default;
};

// What the main grid asks of the compact window's height now. A height of 1 point or less
// counts as none.
struct CompactWindowHeightRequests {
  std::optional<double> collapsedHeight{};
  std::optional<double> searchMinimumHeight{};
  std::optional<CompactFolderHeightRequest> folderRequest{};
  bool operator==(const CompactWindowHeightRequests&) const = default;
};

// What a finished frame step clears and does, in the order it does it.
struct CompactFrameStepChoices {
  bool clearCollapse = false;
  bool clearExpansion = false;
  bool clearAdjustment = false;  // also reveals what the adjustment hid
  bool revealAll = false;
  bool save = false;
};

inline constexpr double kCompactFrameStepDuration = 0.3;

// --- Frame steps
// Shrinks the window to `height`, keeping the top edge of its full frame (which it records).
void collapseCompactWindow(kit::Window& window, double height);
// Gives a collapsed window its full height back, top edge kept.
void expandCollapsedWindow(kit::Window& window);
// Ends the folder height adjustment: back to the height before it, or to the very frame before it
// when the window still stands where the adjustment put it.
void endCompactHeightAdjustment(kit::Window& window);
// Grows the window to at least `minimumHeight` (search results); the growth is not saved.
void expandForContent(kit::Window& window, double minimumHeight);
// Gives a window grown for its content its frame from before the growth.
void restoreExpandedWindow(kit::Window& window);
// The completion of an animated step: nothing when `token` is not the step in flight.
void finishCompactFrameStep(int token, CompactFrameStepChoices choices, kit::Window& window);
// The frame of `height` and `width` with the window's top edge kept, fitted into the visible
// frame of its screen.
QRectF compactFrameForHeight(const kit::Window& window, double height, double width);
// Where the favourites row reveal of an adjusted window left it, for endCompactHeightAdjustment.
void recordAdjustmentTargetFrame(const kit::Window& window);
// The frame a programmatic change gave the window (compared later to tell a user's move).
void rememberProgrammaticFrame(const kit::Window& window);
// The corner radius of the compact window's visible rectangle.
double compactWindowCornerRadius(const SettingsManager& settings);

// Picks the frame step for the grid's requests. One long-lived object over the shared settings
// and catalogue (or the ones a test passes).
class CompactWindowHeightController {
 public:
  static inline constexpr double kSearchApplyDelay = 0.04;
  static inline constexpr double kTallEnoughSlack = 40;

  static CompactWindowHeightController& shared();
  CompactWindowHeightController(SettingsManager& settings, AppManager* catalogue);
  ~CompactWindowHeightController();
  CompactWindowHeightController(const CompactWindowHeightController&) = delete;
  CompactWindowHeightController& operator=(const CompactWindowHeightController&) = delete;

  // The dispatcher: collapse, expand, the folder height, the search growth or its end.
  void apply(kit::Window& window, const CompactWindowHeightRequests& requests);
  // The folder height: once per open folder, grows a collapsed window or one that shows no grid
  // to what the folder needs. The grid calls it directly with the request of the moment too.
  void applyCompactWindowHeight(kit::Window& window, const CompactFolderHeightRequest& request);
  // The open folder closed: the next folder gets its height applied again.
  static void folderDidClose();

 private:
  SettingsManager& settings_;
  AppManager* catalogue_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The invisible, click-through view through which the main grid hands its requests to the
// controller: once the view is in a window, and on every change, one apply on the next turn of
// the main queue with the requests of that moment.
class CompactWindowHeightControllerView : public kit::View {
 public:
  explicit CompactWindowHeightControllerView(CompactWindowHeightController& controller = CompactWindowHeightController::shared());
  void setRequests(const CompactWindowHeightRequests& requests);
  const CompactWindowHeightRequests& requests() const { return requests_; }
  kit::View* hitTest(QPointF) override { return nullptr; }
  void viewDidMoveToWindow() override;

 private:
  void scheduleApply();
  CompactWindowHeightController& controller_;
  CompactWindowHeightRequests requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps a closing compact folder at its last height for 0.8 s, so that it does not reflow while
// it animates away. The compact folder layout writes `lastHeight` while nothing is held and uses
// `height` while it is set.
struct CompactFolderCloseHold {
  static inline constexpr double kHoldDuration = 0.8;
  std::optional<double> lastHeight;
  std::optional<double> height;
  int token = 0;

  static CompactFolderCloseHold& shared();
  void begin();
  // The folder closed without animation: nothing to hold.
  void cancel();
};

// Starts the compact window's height state afresh, as at launch: the adjustment state, the content
// freeze, the folder close hold and the favourites row reveal. A composition root calls it before
// it builds the main grid, so that nothing an earlier one left in this process (windows, heights,
// steps in flight on another clock) reaches its windows.
void resetCompactHeightRunState();
