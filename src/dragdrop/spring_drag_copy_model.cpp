#include "dragdrop/spring_drag_copy_model.h"

namespace {

// The copy shows another application only when its id or its shown name differs.
bool sameApp(const std::optional<AppInfo>& a, const std::optional<AppInfo>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->id == b->id && a->customName == b->customName);
}

}  // namespace

SpringDragCopyModel::SpringDragCopyModel(double iconTextSpacing) {
  layout_.cellWidth = layout_.iconSize = layout_.fontSize = layout_.rowHeight = 1;
  layout_.iconTextSpacing = iconTextSpacing;
}

void SpringDragCopyModel::setApp(const std::optional<AppInfo>& app) {
  if (sameApp(app_, app)) return;
  app_ = app;
  changed();
}

void SpringDragCopyModel::setLifted(bool lifted) {
  if (isLifted_ == lifted) return;
  isLifted_ = lifted;
  changed();
}

void SpringDragCopyModel::setIconScale(double scale) {
  if (iconScale_ == scale) return;
  iconScale_ = scale;
  changed();
}

void SpringDragCopyModel::setDepartureScale(std::optional<double> scale) {
  if (departureScale_ == scale) return;
  departureScale_ = scale;
  changed();
}

void SpringDragCopyModel::setOpacity(double opacity) {
  if (opacity_ == opacity) return;
  opacity_ = opacity;
  changed();
}

void SpringDragCopyModel::setLayoutScale(double scale) {
  if (layoutScale_ == scale) return;
  layoutScale_ = scale;
  changed();
}

void SpringDragCopyModel::setLayout(const FolderLayoutInfo& layout, double layoutScale) {
  if (!(layout_ == layout)) {
    layout_ = layout;
    changed();
  }
  setLayoutScale(layoutScale);
}

void SpringDragCopyModel::configure(const AppInfo& app, const FolderLayoutInfo& layout, double iconScale) {
  setApp(app);
  if (!(layout_ == layout)) {
    layout_ = layout;
    changed();
  }
  setIconScale(iconScale);
  setLifted(true);
  setDepartureScale(std::nullopt);
  setOpacity(1);
  setLayoutScale(1);
}

void SpringDragCopyModel::reset() {
  setApp(std::nullopt);
  setDepartureScale(std::nullopt);
  setOpacity(1);
}

int SpringDragCopyModel::observe(std::function<void()> observer) {
  observers_.emplace_back(nextToken_, std::move(observer));
  return nextToken_++;
}

void SpringDragCopyModel::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void SpringDragCopyModel::changed() {
  const auto observers = observers_;
  for (const auto& [token, observer] : observers) observer();
}
