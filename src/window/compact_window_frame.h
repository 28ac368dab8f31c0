#pragma once
// Where the compact launcher window reopens: the frame the user gave it, kept in the user
// defaults as JSON text, and turned back into a frame that fits the screen it is about to appear
// on. Also the run-only state through which the compact height code says which height changes
// are its own, so that they are not saved as the user's choice, and the test for the layout
// without a grid. Frames are in the kit's global coordinates (y grows downwards), so "the top
// edge" is the rectangle's y. Main thread only.

#include "kit/screens.h"

#include <QRectF>
#include <QString>
#include <optional>

namespace kit {
class Window;
}
class AppManager;
class SettingsManager;

inline constexpr double kCompactDefaultWidth = 763;
inline constexpr double kCompactDefaultHeight = 632;
inline constexpr double kCompactMinimumWidth = 400;
inline constexpr double kCompactMinimumHeight = 120;

// What the compact height code tells the frame store while it changes the window's height.
// Windows are kept by identity only, never dereferenced here.
struct CompactAdjustmentState {
  const kit::Window* compactAdjustmentWindow = nullptr;
  std::optional<double> compactAdjustmentBaseHeight;
  std::optional<QRectF> compactAdjustmentStartFrame;
  std::optional<QRectF> compactAdjustmentTargetFrame;
  bool isApplyingAutomaticCompactHeight = false;
  double compactFrameHeightOffset = 0;
  const kit::Window* collapsedCompactWindow = nullptr;
  std::optional<QRectF> collapsedWindowFullFrame;
  double collapsedFolderHeightExtra = 0;
  const kit::Window* expandedCompactWindow = nullptr;
  // The frame steps of the height code (window/compact_window_height_controller.h).
  std::optional<QRectF> preExpansionFrame;
  std::optional<double> pendingCollapsedHeight;
  int frameStepToken = 0;
  std::optional<QRectF> frameStepTarget;
  // The folder height rule: applied once per open folder; a search height waits 0.04 s.
  bool folderHeightApplied = false;
  double pendingSearchHeight = 0;
  bool hasNoPendingSearchHeight = true;
  bool searchApplyScheduled = false;
  double hiddenRowHeight = 0;
  std::optional<double> heightBeforeCollapsedFolder;
};

// The run's adjustment state; starts empty at every launch.
CompactAdjustmentState& compactAdjustmentState();

// The compact window shows the folders bar without a grid: compact mode, the first load done,
// folders exist, none is open and every tile is an empty tile.
bool compactWindowIsHeadless(const SettingsManager& settings, const AppManager* catalogue);

// Records the start of a content-height adjustment of `window`.
void beginCompactHeightAdjustment(const kit::Window& window);

class CompactModeWindowFramePersistence {
 public:
  static inline const QString frameKey = QStringLiteral("CompactModeWindowFrame");
  static inline const QString collapsedFrameKey = QStringLiteral("CompactModeCollapsedVisibleWindowFrame");
  static inline const QString headlessFolderHeightKey = QStringLiteral("CompactModeHeadlessFolderHeight");

  // Saves the frame the window should reopen with; `source` names the caller in the skip line.
  // `catalogue` (may be null) tells whether a folder is open.
  static void saveFrame(const kit::Window& window, const QString& source, const AppManager* catalogue);
  static std::optional<QRectF> loadFrame();
  static std::optional<QRectF> loadCollapsedVisibleFrame();
  // The normal compact frame for the screen (or, without one, the fallback visible frame).
  static QRectF restoredFullFrame(const std::optional<kit::ScreenInfo>& screen, const QRectF& fallbackVisibleFrame,
                                  double defaultWidth, double defaultHeight);
  // The frame of the layout without a grid.
  static QRectF restoredFrame(const std::optional<kit::ScreenInfo>& screen, const QRectF& fallbackVisibleFrame,
                              double defaultWidth);

  // The text form [[x,y],[width,height]]; none for a rectangle JSON cannot hold.
  static std::optional<QString> encode(const QRectF& rect);
  static std::optional<QRectF> decode(const QString& text);
  // A size fitted into 80 % of the visible frame, never below 400 x 120.
  static QSizeF fit(QSizeF size, const QRectF& visibleFrame);
  // A size placed at the reference's left and top edges, pushed inside the visible frame, when
  // the visible frame holds the reference's centre; centred otherwise.
  static QRectF place(QSizeF size, const QRectF& visibleFrame, const std::optional<QRectF>& reference);
  // The frame to save for a window now at `frame`.
  static QRectF frameToSave(const kit::Window& window, const QRectF& frame, const AppManager* catalogue);
};
