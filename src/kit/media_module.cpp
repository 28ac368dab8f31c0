#include "kit/media_module.h"

#include "kit/environment.h"
#include "kit/qt_backend.h"
#include "kit/session_log_sink.h"
#include "kit/sound.h"
#include "kit/video_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>

namespace kit {
namespace {

struct MediaModule {
  TilefoldMakeSound makeSound = nullptr;
  TilefoldMakeVideoPlayer makeVideoPlayer = nullptr;
};

QStringList moduleCandidates() {
  QStringList paths;
  const QString name = QStringLiteral("libtilefold_media.so");
  if (QCoreApplication::instance()) {
    const QString dir = QCoreApplication::applicationDirPath();
    paths << dir + u'/' + name << dir + QStringLiteral("/../lib/tilefold/") + name;
  }
#ifdef TILEFOLD_MEDIA_MODULE_BUILD_PATH
  // Tests and benchmarks run from other folders of the build.
  paths << QStringLiteral(TILEFOLD_MEDIA_MODULE_BUILD_PATH);
#endif
  return paths;
}

const MediaModule& mediaModule() {
  static const MediaModule module = [] {
    MediaModule m;
    QStringList tried;
    for (const QString& path : moduleCandidates()) {
      if (!QFileInfo(path).isFile()) continue;
      void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        tried << path + QStringLiteral(" (") + QString::fromLocal8Bit(dlerror()) + u')';
        continue;
      }
      m.makeSound = reinterpret_cast<TilefoldMakeSound>(dlsym(handle, "tilefold_media_make_sound"));
      m.makeVideoPlayer = reinterpret_cast<TilefoldMakeVideoPlayer>(dlsym(handle, "tilefold_media_make_video_player"));
      if (m.makeSound && m.makeVideoPlayer) return m;
      m = {};
      tried << path + QStringLiteral(" (entry points missing)");
    }
    reportToSessionLog(QStringLiteral("MEDIA: the media module cannot be loaded; sounds stay silent and videos do not play") +
                       (tried.isEmpty() ? QString() : QStringLiteral(": ") + tried.join(QStringLiteral("; "))));
    return m;
  }();
  return module;
}

// Stands in for a video when the module is missing: it reports that it cannot play.
class UnplayableVideo final : public VideoPlayer {
 public:
  void play() override {
    if (reported_) return;
    reported_ = true;
    if (onError) onError(QStringLiteral("no media backend"));
  }
  void pause() override {}
  bool isPlaying() const override { return false; }
  void seekToStart() override {}

 private:
  bool reported_ = false;
};

}  // namespace

TilefoldMakeSound mediaModuleSoundMaker() { return mediaModule().makeSound; }
TilefoldMakeVideoPlayer mediaModuleVideoPlayerMaker() { return mediaModule().makeVideoPlayer; }

std::shared_ptr<Sound> QtBackend::makeSound(const QString& path) {
  if (const auto make = mediaModuleSoundMaker()) return std::shared_ptr<Sound>(make(path));
  return std::make_shared<RecordingSound>(path);
}

std::shared_ptr<VideoPlayer> makeQtVideoPlayer(const QString& path) {
  if (const auto make = mediaModuleVideoPlayerMaker()) {
    // Qt 6.4's GStreamer pipeline stops on these MPEG-4 files with a stream error where its FFmpeg
    // backend plays them; the backend is chosen when the first player is made. An explicit choice
    // in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) setEnvironmentVariable("QT_MEDIA_BACKEND", "ffmpeg");
    return std::shared_ptr<VideoPlayer>(make(path));
  }
  return std::make_shared<UnplayableVideo>();
}

}  // namespace kit
