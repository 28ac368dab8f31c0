#pragma once
// A tile launch whose steps a test sets. Unset steps: no flight plays, the flight does not start,
// access to a folder starts and the launch does nothing.

#include "grid/tile_launch.h"

#include <functional>

struct FakeTileLaunch final : TileLaunch {
  std::function<bool()> flying;
  std::function<void(const AppInfo& app, const QString& markerId)> prepared;
  std::function<bool(const AppInfo& app, const QString& markerId)> flight;
  std::function<bool(const QUrl& folder)> access;
  std::function<void(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold, bool record)> launched;

  bool isFlying() const override { return flying && flying(); }
  void prepareFlight(const AppInfo& app, const QString& markerId, double, double) override {
    if (prepared) prepared(app, markerId);
  }
  bool startFlight(const AppInfo& app, const QString& markerId, bool, double, double) override {
    return flight && flight(app, markerId);
  }
  bool startAccessing(const QUrl& folder) override { return !access || access(folder); }
  void launch(const QUrl& url, const std::optional<QUrl>& scopedBase, bool launcherHold, bool record) override {
    if (launched) launched(url, scopedBase, launcherHold, record);
  }
};
