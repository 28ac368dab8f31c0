#pragma once
// "AppleLaunchpadBlurWallpaper": the blurred desktop picture of the window's screen, sized to
// that whole screen and fixed to it rather than to the window. While the window moves the picture
// moves the other way inside it; during a mouse drag of the window a display link eases it into
// place frame by frame (time constant 0.05 s) and stops about 0.25 s after the drag. The images
// come from the settings object's per-screen backdrops, filtered and scaled for the layer on a
// worker; everything else runs on the main thread.

#include "kit/display_link.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QMetaObject>
#include <memory>
#include <optional>

class SettingsManager;

class AppleLaunchpadWallpaperBlurBackgroundView : public kit::View {
 public:
  explicit AppleLaunchpadWallpaperBlurBackgroundView(SettingsManager& settings);
  ~AppleLaunchpadWallpaperBlurBackgroundView() override;

  // The view that shows the backdrop; its frame is the screen's rectangle in this view.
  kit::View* wallpaperHostView() const { return host_.get(); }
  bool isFollowingDrag() const { return link_ != nullptr; }
  std::optional<int> lastAppliedSnapshotVersion() const { return lastVersion_; }
  std::optional<int> lastAppliedScreenNumber() const { return lastScreen_; }
  // How many times a backdrop image was put into the host. The backdrop is made on a worker and
  // put in on the main queue's next turn.
  int backdropApplications() const { return applications_; }

  // Moves the host towards the screen's rectangle: at once when `immediate`, else eased by
  // `elapsed` seconds; answers whether it is in place.
  bool anchorWallpaperHost(double elapsed, bool immediate);
  // The window moved: follows a drag while the left button is down, else snaps and stops.
  void handleWindowMove();
  // One display-link frame while following.
  void dragTick(double timestamp);

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  std::optional<kit::ScreenInfo> wallpaperScreen() const;
  void applyWallpaperBackdrop(const std::optional<kit::ScreenInfo>& screen);
  void refreshWallpaperBackdrop();
  void showWallpaperBackdrop(const QImage& contents, double scale);
  void startDragDisplayLink();
  void stopDragDisplayLink();
  void removeWindowObservers();
  QRectF targetRect() const;

  SettingsManager& settings_;
  QMetaObject::Connection connection_;
  kit::ViewPtr host_;
  std::optional<int> lastVersion_;
  std::optional<int> lastScreen_;
  int applications_ = 0;
  int backdropRequests_ = 0;
  kit::Window* observedWindow_ = nullptr;
  std::vector<kit::ObserverToken> windowObservers_;
  std::unique_ptr<kit::DisplayLink> link_;
  double lastWindowMoveTime_ = 0;
  double lastDragTickTimestamp_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
