/*
 * Makes players through a replaceable factory and remembers the latest weakly, without keeping it
 * alive.
 */
#include "kit/video_player.h"

#include <QFileInfo>

namespace kit {

namespace {
std::weak_ptr<VideoPlayer> lastPlayer;
VideoPlayerFactory& factory() {
  static VideoPlayerFactory f;
  return f;
}
}  // namespace

void setVideoPlayerFactory(VideoPlayerFactory f) { factory() = std::move(f); }

std::shared_ptr<VideoPlayer> loadVideo(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
  auto player = factory() ? factory()(path) : std::make_shared<RecordingVideoPlayer>(path);
  // A null from the factory replaces the earlier player here; a rejected path leaves it.
  lastPlayer = player;
  return player;
}

std::weak_ptr<VideoPlayer> lastLoadedVideo() { return lastPlayer; }

}  // namespace kit
