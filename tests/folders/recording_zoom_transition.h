#pragma once
// A layered folder zoom that records what it is asked and answers as told: the tests' stand-in
// until the real zoom exists.

#include "folders/folder_zoom.h"

#include <QStringList>
#include <functional>
#include <optional>

class RecordingZoomTransition final : public FolderZoomTransition {
 public:
  Phase phase() const override { return phaseValue; }
  bool isOpenHeld() const override { return openHeld; }
  void setOpenHeld(bool held) override { openHeld = held; }
  std::optional<FolderZoomGeometry> takeHeldGeometry() override {
    auto g = heldGeometry;
    heldGeometry.reset();
    return g;
  }
  void open(const FolderZoomGeometry& geometry) override {
    calls << QStringLiteral("open");
    if (openHeld) {
      heldGeometry = geometry;
      return;
    }
    opened = geometry;
    phaseValue = Phase::opening;
  }
  std::optional<int> close(const std::optional<FolderZoomGeometry>& geometry, bool skipPreviewPairing,
                           std::function<void()> onCloseLanded) override {
    calls << (skipPreviewPairing ? QStringLiteral("close skipping pairing") : QStringLiteral("close"));
    closed = geometry;
    landed = std::move(onCloseLanded);
    if (!closeAnimates) return std::nullopt;
    phaseValue = Phase::closing;
    return ++token;
  }
  double closeLandsAt() const override { return landsAt; }
  void showOpenWithoutAnimation() override {
    calls << QStringLiteral("showOpenWithoutAnimation");
    phaseValue = Phase::open;
  }
  void reset() override {
    calls << QStringLiteral("reset");
    phaseValue = Phase::idle;
  }
  void keepRendering(double seconds) override { calls << QStringLiteral("keepRendering %1").arg(seconds); }

  // Runs the close's landing work, as the zoom does when it lands.
  void land() {
    if (auto work = std::move(landed)) work();
  }

  Phase phaseValue = Phase::idle;
  bool openHeld = false;
  std::optional<FolderZoomGeometry> heldGeometry;
  std::optional<FolderZoomGeometry> opened;
  std::optional<FolderZoomGeometry> closed;
  bool closeAnimates = true;
  double landsAt = 0;  // media time the next close lands at
  int token = 0;
  std::function<void()> landed;
  QStringList calls;
};
