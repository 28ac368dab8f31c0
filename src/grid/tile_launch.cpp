/*
 * Forwards a tile's launch steps to the static icon flight functions, the kit's security scope
 * call and the catalogue, keeping no launch state of its own. The flight half is gated: preparing
 * and starting each ask the callback afresh, while the folder access and the launch go ahead
 * whatever it answers. A second implementation does nothing, so a tile without a launch can call
 * the same interface.
 */
#include "grid/tile_launch.h"

#include "catalogue/app_manager.h"
#include "grid/launch_icon_flight.h"
#include "kit/security_scope.h"

bool ProgramTileLaunch::isFlying() const { return AppLaunchIconFlight::isFlying(); }

void ProgramTileLaunch::prepareFlight(const AppInfo& app, const QString& markerId, double iconSize,
                                      double cornerRadius) {
  if (!flightsShow()) return;
  AppLaunchIconFlight::prepare(app, markerId, iconSize, cornerRadius);
}

bool ProgramTileLaunch::startFlight(const AppInfo& app, const QString& markerId, bool prefersLightVariant,
                                    double iconSize, double cornerRadius) {
  // Asked again, since the answer can turn true after the press; a flight may then start without a
  // prepared snapshot.
  if (!flightsShow()) return false;
  return AppLaunchIconFlight::start(app, markerId, prefersLightVariant, iconSize, cornerRadius);
}

bool ProgramTileLaunch::startAccessing(const QUrl& folder) { return kit::startAccessingSecurityScopedResource(folder); }

void ProgramTileLaunch::launch(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold,
                               bool record) {
  catalogue_.launchApp(url, scopedBase, launcherHold, record);
}

namespace {

class IdleTileLaunch final : public TileLaunch {
 public:
  bool isFlying() const override { return false; }
  void prepareFlight(const AppInfo&, const QString&, double, double) override {}
  bool startFlight(const AppInfo&, const QString&, bool, double, double) override { return false; }
  bool startAccessing(const QUrl&) override { return false; }
  void launch(const QUrl&, const std::optional<QUrl>&, bool, bool) override {}
};

}  // namespace

TileLaunch& idleTileLaunch() {
  // One object serves all callers because it keeps no state.
  static IdleTileLaunch idle;
  return idle;
}
