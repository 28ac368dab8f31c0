#pragma once
// Edit mode's wobble of one tile: after its own start delay the tile tilts and shifts, 0.09 s
// later it swings for ever between the two poses, each tile with its own amplitude and rhythm.
// The tile being dragged rests at once; turning the mode off lets a spring settle the tile. The
// effect is additive over the wobbling layer's own transform and position. Every start and stop
// moves a token on, so the delayed steps of an earlier start do nothing. Main thread only.

#include "grid/tile_decorations.h"
#include "kit/layer.h"

#include <QPointF>
#include <QUuid>
#include <memory>
#include <optional>

class JiggleAnimationModifier {
 public:
  JiggleAnimationModifier(const QUuid& appId, const JiggleParameters& parameters);
  explicit JiggleAnimationModifier(const QUuid& appId) : JiggleAnimationModifier(appId, jiggleParameters(appId)) {}
  ~JiggleAnimationModifier();
  JiggleAnimationModifier(const JiggleAnimationModifier&) = delete;
  JiggleAnimationModifier& operator=(const JiggleAnimationModifier&) = delete;

  // The layer that wobbles (null: none; the state still runs).
  void attach(const kit::LayerPtr& layer);
  // The tile came on screen: an active mode starts the wobble after the tile's delay.
  void appear();
  // The dragged tile and the mode, as the tile reads them on each update; a change starts or
  // stops the wobble.
  void setInputs(const std::optional<QUuid>& draggedAppId, bool isActive);

  void startWobble(double delay);
  void stopWobble();

  int phase() const;  // 0 at rest, 1 first tilt, 2 swinging
  int token() const;
  // The pose the tile shows or swings towards (degrees; points).
  double rotationDegrees() const;
  QPointF shift() const;

  static inline const QString kRotationKey = QStringLiteral("jiggleRotation");
  static inline const QString kShiftKey = QStringLiteral("jiggleOffset");

 private:
  struct State;
  std::shared_ptr<State> state_;
};
