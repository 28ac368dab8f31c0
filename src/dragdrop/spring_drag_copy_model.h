#pragma once
// What the spring-loaded drag's copy shows: the lifted app (or folder tile), the metrics it is
// drawn with and its scales and opacity. Each setter publishes only a real change (apps compare
// by id and custom name, layouts field by field, numbers by value; a number that is not a number
// always counts as a change); the caller's transaction decides whether the canvas animates it.
// Main thread only.

#include "catalogue/app_info.h"
#include "grid/grid_layout_metrics.h"

#include <QObject>
#include <optional>

class SpringDragCopyModel : public QObject {
  Q_OBJECT

 public:
  enum class Scale { Icon, Layout };

  // `iconTextSpacing`: the settings' gap between icon and title when the model is made.
  explicit SpringDragCopyModel(double iconTextSpacing = 0);

  const std::optional<AppInfo>& app() const { return app_; }
  const FolderLayoutInfo& layout() const { return layout_; }
  bool isLifted() const { return isLifted_; }
  double iconScale() const { return iconScale_; }
  std::optional<double> departureScale() const { return departureScale_; }
  double opacity() const { return opacity_; }
  double layoutScale() const { return layoutScale_; }

  void setApp(const std::optional<AppInfo>& app);
  void setLifted(bool lifted);
  void setIconScale(double scale);
  void setDepartureScale(std::optional<double> scale);
  void setOpacity(double opacity);
  // The layout, then `scale` as the layout scale that bridges the old size to the new one.
  void setLayout(const FolderLayoutInfo& layout, double scale);
  // The icon or layout scale back to 1.
  void resetScale(Scale which);

  // Shows `app` lifted with `layout` at `iconScale`, whole and opaque.
  void configure(const AppInfo& app, const FolderLayoutInfo& layout, double iconScale);
  // Shows nothing.
  void reset();

 signals:
  void changed();

 private:
  std::optional<AppInfo> app_;
  FolderLayoutInfo layout_;
  bool isLifted_ = true;
  double iconScale_ = 1;
  std::optional<double> departureScale_;
  double opacity_ = 1;
  double layoutScale_ = 1;
};
