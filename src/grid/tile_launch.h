#pragma once
// How a tile launches its application: the flight of its icon, access to the user's Applications
// folder and the launch through the catalogue. Tiles take it from their TileEnvironment; the
// program's own goes through the launch icon flight and the catalogue. Main thread only.

#include "catalogue/app_info.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class TileLaunch {
 public:
  virtual ~TileLaunch() = default;

  // Another tile's flight plays.
  virtual bool isFlying() const = 0;
  // Renders the flight's snapshot ahead, on the press.
  virtual void prepareFlight(const AppInfo& app, const QString& markerId, double iconSize, double cornerRadius) = 0;
  // Plays the flight; true when it started.
  virtual bool startFlight(const AppInfo& app, const QString& markerId, bool prefersLightVariant, double iconSize,
                           double cornerRadius) = 0;
  // Starts access to a security-scoped folder; true when it started.
  virtual bool startAccessing(const QUrl& folder) = 0;
  // The launch through the catalogue (url, security-scoped base, launcher hold, record).
  virtual void launch(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold, bool record) = 0;
};

class AppManager;

// The program's launch: the launch icon flight, the security scope and the launch through
// `catalogue`. The composition root makes one for each grid and hands it to the tiles' makers.
// Flights play only once `flightsShow` answers true (the program is far enough into its start);
// none: never.
class ProgramTileLaunch final : public TileLaunch {
 public:
  ProgramTileLaunch(AppManager& catalogue, std::function<bool()> flightsShow)
      : catalogue_(catalogue), flightsShow_(std::move(flightsShow)) {}
  bool isFlying() const override;
  void prepareFlight(const AppInfo& app, const QString& markerId, double iconSize, double cornerRadius) override;
  bool startFlight(const AppInfo& app, const QString& markerId, bool prefersLightVariant, double iconSize,
                   double cornerRadius) override;
  bool startAccessing(const QUrl& folder) override;
  void launch(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold, bool record) override;

 private:
  bool flightsShow() const { return flightsShow_ && flightsShow_(); }

  AppManager& catalogue_;
  std::function<bool()> flightsShow_;
};

// What a tile made without a launch uses (an overlay copy): nothing flies, nothing launches.
TileLaunch& idleTileLaunch();
