#pragma once
// The 420 x 420 canvas of the spring-loaded drag's copy: the lifted tile of the model's app in
// its folder overlay look, laid out with the model's metrics, its icon centred on the canvas,
// scaled by the icon, departure and layout scales and faded by the model's opacity. Empty
// without an app. Takes no clicks. Main thread only.

#include "kit/view.h"

#include <QMetaObject>
#include <memory>
#include <optional>

class SpringDragCopyModel;
struct MainGridTileServices;

class SpringDragCopyView final : public kit::View {
 public:
  static constexpr double kSide = 420.0;

  // `tiles`: what the copy's tile reaches, as the grid's tiles do (none: an idle record).
  explicit SpringDragCopyView(SpringDragCopyModel& model, std::shared_ptr<const MainGridTileServices> tiles = {});
  ~SpringDragCopyView() override;

  // The tile drawn now; null without an app.
  const kit::ViewPtr& tile() const { return tile_; }
  // The scale applied about the icon's centre: icon x departure x layout.
  double shownScale() const;

  View* hitTest(QPointF) override { return nullptr; }
  void update() override;

 private:
  SpringDragCopyModel& model_;
  std::shared_ptr<const MainGridTileServices> tiles_;
  kit::ViewPtr tile_;
  QMetaObject::Connection connection_;
};
