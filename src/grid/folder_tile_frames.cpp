/*
 * Answers where each folder's tile is in the window and which folder lies under a point.
 * FolderTileFrames holds the last recorded frames, the live frame readers and the token of the
 * reporter mounted for each folder. FolderTileFrameReporter feeds it, mounting while it is on
 * screen and active and unmounting when it disappears, is disabled, changes folder or is
 * destroyed. The token ties a mount to its reporter, so several reporters can follow one another
 * on the same folder.
 */
#include "grid/paged_grid_state.h"

void FolderTileFrames::recordFrame(const QUuid& folderId, const QRectF& frame) { frames.insert(folderId, frame); }

void FolderTileFrames::mount(const QUuid& folderId, const QUuid& token) { mountedReporters.insert(folderId, token); }

void FolderTileFrames::setLiveFrame(const QUuid& folderId, const QUuid& token, std::function<QRectF()> read) {
  if (read) {
    liveFrames.insert(folderId, {token, std::move(read)});
  } else {
    liveFrames.remove(folderId);
  }
}

// Both erasures compare the token, so a reporter that leaves late cannot remove the entries a
// newer one has put under the same folder. Recorded frames stay.
void FolderTileFrames::unmount(const QUuid& folderId, const QUuid& token) {
  const auto it = mountedReporters.constFind(folderId);
  if (it != mountedReporters.constEnd() && *it == token) mountedReporters.erase(it);
  const auto live = liveFrames.constFind(folderId);
  if (live != liveFrames.constEnd() && live->first == token) liveFrames.erase(live);
}

std::optional<QRectF> FolderTileFrames::frame(const QUuid& folderId) const {
  const auto live = liveFrames.constFind(folderId);
  // A reader counts only while its token is the mounted one; otherwise the last recorded frame
  // answers.
  if (live != liveFrames.constEnd() && mountedReporters.value(folderId) == live->first) return live->second();
  const auto it = frames.constFind(folderId);
  if (it == frames.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QUuid> FolderTileFrames::folderID(QPointF point) const {
  for (auto it = mountedReporters.constBegin(); it != mountedReporters.constEnd(); ++it) {
    const std::optional<QRectF> frame = this->frame(it.key());
    if (!frame) continue;
    const QRectF& r = *frame;
    // Right and bottom edges are outside, so of two tiles meeting at x = 100 only the right-hand
    // one holds that point.
    if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom()) {
      return it.key();
    }
  }
  return std::nullopt;
}

FolderTileFrameReporter::FolderTileFrameReporter(FolderTileFrames& frames) : frames_(frames) {}

FolderTileFrameReporter::~FolderTileFrameReporter() {
  if (mounted_) frames_.unmount(*mounted_, token_);
}

void FolderTileFrameReporter::configure(const std::optional<QUuid>& folderId, bool enabled) {
  if (folderId == folderId_ && enabled == enabled_) return;
  if (mounted_ && (!enabled || folderId != mounted_)) {
    frames_.unmount(*mounted_, token_);
    mounted_.reset();
  }
  folderId_ = folderId;
  enabled_ = enabled;
  if (onScreen_ && isActive() && !mounted_) mount();
}

void FolderTileFrameReporter::mount() {
  // Dereferences the folder without a check, so callers test isActive() first.
  frames_.mount(*folderId_, token_);
  frames_.setLiveFrame(*folderId_, token_, read_);
  mounted_ = folderId_;
}

void FolderTileFrameReporter::appeared() {
  onScreen_ = true;
  if (isActive()) mount();
}

void FolderTileFrameReporter::disappeared() {
  onScreen_ = false;
  if (mounted_) {
    frames_.unmount(*mounted_, token_);
    mounted_.reset();
  }
}

void FolderTileFrameReporter::reportFrame(const QRectF& frameInWindow) {
  if (isActive()) frames_.recordFrame(*folderId_, frameInWindow);
}
