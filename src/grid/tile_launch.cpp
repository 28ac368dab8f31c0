#include "grid/tile_launch.h"

#include "catalogue/app_manager.h"
#include "grid/launch_icon_flight.h"
#include "kit/security_scope.h"

namespace {

class ProgramTileLaunch final : public TileLaunch {
 public:
  bool isFlying() const override { return AppLaunchIconFlight::isFlying(); }
  void prepareFlight(const AppInfo& app, const QString& markerId, double iconSize, double cornerRadius) override {
    AppLaunchIconFlight::prepare(app, markerId, iconSize, cornerRadius);
  }
  bool startFlight(const AppInfo& app, const QString& markerId, bool prefersLightVariant, double iconSize,
                   double cornerRadius) override {
    return AppLaunchIconFlight::start(app, markerId, prefersLightVariant, iconSize, cornerRadius);
  }
  bool startAccessing(const QUrl& folder) override { return kit::startAccessingSecurityScopedResource(folder); }
  void launch(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold, bool record) override {
    AppManager::shared().launchApp(url, scopedBase, launcherHold, record);
  }
};

}  // namespace

TileLaunch& programTileLaunch() {
  static ProgramTileLaunch launch;
  return launch;
}
