#pragma once
// The look of a spring-loaded drag's copy: which application it shows with which metrics, its
// lift, its scale while over a target, its departure and its opacity. One instance, owned by the
// spring-loaded drag and never replaced; the copy's view draws it. Every setter publishes only a
// real change. Main thread only.

#include "catalogue/app_info.h"
#include "grid/grid_layout_metrics.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class SpringDragCopyModel {
 public:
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
  // Other metrics drawn at `layoutScale`, so that the drawn size does not jump.
  void setLayout(const FolderLayoutInfo& layout, double layoutScale);
  void resetScale() { setLayoutScale(1); }

  // Shows `app` lifted, fully opaque, with these metrics and scale.
  void configure(const AppInfo& app, const FolderLayoutInfo& layout, double iconScale);
  // No application; no departure; opaque.
  void reset();

  int observe(std::function<void()> observer);
  void removeObserver(int token);

 private:
  void setLayoutScale(double scale);
  void changed();

  std::optional<AppInfo> app_;
  FolderLayoutInfo layout_;
  bool isLifted_ = true;
  double iconScale_ = 1;
  std::optional<double> departureScale_;
  double opacity_ = 1;
  double layoutScale_ = 1;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextToken_ = 1;
};
