/*
 * Holds the values the drag copy is drawn from and emits `changed` when one of them differs.
 * Setters and the bulk calls `configure` and `reset` store all their fields first and emit at most
 * once, so a listener does not see a half-updated mix.
 */
#include "dragdrop/spring_drag_copy_model.h"

namespace {

// Two empty values count as the same app; an empty and a filled one differ.
bool sameApp(const std::optional<AppInfo>& a, const std::optional<AppInfo>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->id == b->id && a->customName == b->customName);
}

// NaN never equals itself, so a NaN written is always a change.
template <typename T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

SpringDragCopyModel::SpringDragCopyModel(double iconTextSpacing) {
  layout_ = FolderLayoutInfo{0, 0, 0, 1, 1, 1, 1, iconTextSpacing};
}

void SpringDragCopyModel::setApp(const std::optional<AppInfo>& app) {
  if (sameApp(app_, app)) {
    // Fields other than id and custom name may still differ, so the new value is stored even
    // though nothing is emitted.
    app_ = app;
    return;
  }
  app_ = app;
  emit changed();
}

void SpringDragCopyModel::setLifted(bool lifted) {
  if (assign(isLifted_, lifted)) emit changed();
}

void SpringDragCopyModel::setIconScale(double scale) {
  if (assign(iconScale_, scale)) emit changed();
}

void SpringDragCopyModel::setDepartureScale(std::optional<double> scale) {
  if (assign(departureScale_, scale)) emit changed();
}

void SpringDragCopyModel::setOpacity(double opacity) {
  if (assign(opacity_, opacity)) emit changed();
}

void SpringDragCopyModel::setLayout(const FolderLayoutInfo& layout, double scale) {
  // Both assignments run before the test; calling them inside `||` would skip the scale whenever
  // the layout changed.
  const bool layoutChanged = assign(layout_, layout);
  const bool scaleChanged = assign(layoutScale_, scale);
  if (layoutChanged || scaleChanged) emit changed();
}

void SpringDragCopyModel::resetScale(Scale which) {
  if (assign(which == Scale::Icon ? iconScale_ : layoutScale_, 1.0)) emit changed();
}

void SpringDragCopyModel::configure(const AppInfo& app, const FolderLayoutInfo& layout, double iconScale) {
  const bool appChanged = !sameApp(app_, app);
  app_ = app;
  bool any = appChanged;
  // `|=` evaluates its right side even when `any` is already true, so no field is left unassigned.
  any |= assign(layout_, layout);
  any |= assign(iconScale_, iconScale);
  any |= assign(isLifted_, true);
  any |= assign(departureScale_, std::optional<double>());
  any |= assign(opacity_, 1.0);
  any |= assign(layoutScale_, 1.0);
  if (any) emit changed();
}

// Layout, lift, icon scale and layout scale keep their values here; `configure` sets them all
// again.
void SpringDragCopyModel::reset() {
  const bool appChanged = app_.has_value();
  app_.reset();
  bool any = appChanged;
  any |= assign(departureScale_, std::optional<double>());
  any |= assign(opacity_, 1.0);
  if (any) emit changed();
}
