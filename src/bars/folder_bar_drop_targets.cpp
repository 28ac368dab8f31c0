/*
 * Finds the folder button under a point of the window. Markers are weakly held views, measured at
 * the moment of the question, while the two frame lists hold rectangles recorded beforehand. A
 * button marker registers itself when it joins a window and asks for removal when it leaves. The
 * targeted folder is separate state, announced by a signal when it changes.
 */
#include "bars/folder_bar_drop_targets.h"

#include "kit/scroll_view.h"
#include "kit/window.h"

#include <algorithm>

namespace {

// The platform's rule: left and top edges inside, right and bottom ones outside.
bool contains(const QRectF& r, double x, double y) { return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom(); }

kit::ScrollView* enclosingScrollView(const kit::View& view) { return kit::ScrollView::enclosing(view); }

}  // namespace

FolderBarDropTargets& FolderBarDropTargets::shared() {
  static FolderBarDropTargets* instance = new FolderBarDropTargets;
  return *instance;
}

void FolderBarDropTargets::setFrame(std::vector<std::pair<QUuid, QRectF>>& map, const QUuid& id, const QRectF& frame) {
  for (auto& entry : map) {
    if (entry.first == id) {
      entry.second = frame;
      return;
    }
  }
  map.emplace_back(id, frame);
}

void FolderBarDropTargets::removeFrame(std::vector<std::pair<QUuid, QRectF>>& map, const QUuid& id) {
  std::erase_if(map, [&](const auto& entry) { return entry.first == id; });
}

void FolderBarDropTargets::setTargetedFolder(std::optional<QUuid> id) {
  if (targeted_ == id) return;
  targeted_ = id;
  emit targetedFolderChanged();
}

// Yields the part of the view left after clipping to its scroll view, in window coordinates. A
// button from 100 to 220 in a scroll view ending at 200 gives 100 to 200; one scrolled away, or
// with a width of 1 or less left, gives nothing.
std::optional<QRectF> FolderBarDropTargets::visibleWindowFrame(const kit::View& view) {
  kit::Window* window = view.window();
  if (!window || !window->contentView() || view.isHiddenOrHasHiddenAncestor()) return std::nullopt;
  if (view.bounds().width() <= 1) return std::nullopt;
  // The kit's window coordinates are the content's, origin top left already.
  QRectF r = view.convertRectTo(view.bounds(), nullptr);
  if (const kit::ScrollView* scroll = enclosingScrollView(view)) {
    r = r.intersected(scroll->convertRectTo(scroll->bounds(), nullptr));
  }
  if (r.isNull() || r.width() <= 1) return std::nullopt;
  return r;
}

// A null view means removal. A known folder's view is replaced in place, so there is one entry per
// folder and the search order stays.
void FolderBarDropTargets::setMarker(const std::shared_ptr<kit::View>& view, const QUuid& folderId) {
  const auto it = std::find_if(markers_.begin(), markers_.end(), [&](const auto& e) { return e.first == folderId; });
  if (view) {
    if (it != markers_.end()) it->second = view;
    else markers_.emplace_back(folderId, view);
    return;
  }
  if (it == markers_.end()) return;
  // A newer marker of the same folder that already took the place stays.
  const auto live = it->second.lock();
  if (live && live->window()) return;
  markers_.erase(it);
}

// The flag tells a miss from having nothing to test: it is true once any marker or frame is
// registered. Markers, even hidden ones, switch off `frames`; `unifiedFrames` are tried either
// way.
std::pair<std::optional<QUuid>, bool> FolderBarDropTargets::folderId(double x, double y) {
  std::erase_if(markers_, [](const auto& e) { return e.second.expired(); });
  for (const auto& [id, weak] : markers_) {
    const auto view = weak.lock();
    if (!view) continue;
    if (const auto frame = visibleWindowFrame(*view); frame && contains(*frame, x, y)) return {id, true};
  }
  const bool any = !markers_.empty() || !frames.empty() || !unifiedFrames.empty();
  if (markers_.empty()) {
    for (const auto& [id, frame] : frames) {
      if (frame.width() > 1 && contains(frame, x, y)) return {id, true};
    }
  }
  for (const auto& [id, frame] : unifiedFrames) {
    if (frame.width() > 1 && contains(frame, x, y)) return {id, true};
  }
  return {std::nullopt, any};
}

// The lock ends with the return, so the pointer owns nothing and is good only while others hold
// the view.
kit::View* FolderBarDropTargets::markerView(const QUuid& folderId) const {
  for (const auto& [id, weak] : markers_) {
    if (id == folderId) return weak.lock().get();
  }
  return nullptr;
}

kit::View* FolderBarDropTargets::markerScrollView() {
  for (const auto& [id, weak] : markers_) {
    const auto view = weak.lock();
    if (view && view->window()) {
      if (kit::ScrollView* scroll = enclosingScrollView(*view)) return scroll;
    }
  }
  return nullptr;
}

FolderBarButtonMarker::FolderBarButtonMarker(std::optional<QUuid> folderId, FolderBarDropTargets& targets)
    : folderId_(folderId), targets_(targets) {}

void FolderBarButtonMarker::setFolderId(const QUuid& id) {
  if (folderId_ == id) return;
  folderId_ = id;
  // The entry under the old id goes once this view is gone.
  if (window()) targets_.setMarker(shared_from_this(), id);
}

// On leaving, window() is null, so setMarker drops the entry unless another marker that is in a
// window holds it by then.
void FolderBarButtonMarker::viewDidMoveToWindow() {
  if (!folderId_) return;
  targets_.setMarker(window() ? shared_from_this() : nullptr, *folderId_);
}
