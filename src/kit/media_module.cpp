#include "kit/media_module.h"

#include "kit/media_backend.h"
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

// Stands in for a video when the module or the media backend is missing: it reports why it
// cannot play.
class UnplayableVideo final : public VideoPlayer {
 public:
  explicit UnplayableVideo(QString why) : why_(std::move(why)) {}
  void play() override {
    if (reported_) return;
    reported_ = true;
    if (onError) onError(why_);
  }
  void pause() override {}
  bool isPlaying() const override { return false; }
  void seekToStart() override {}

 private:
  QString why_;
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
  // Qt 6.4 ends the program at the first video sink when its media backend cannot be loaded:
  // without one, the video only says why it does not play.
  if (const QString problem = mediaBackendProblem(); !problem.isEmpty()) return std::make_shared<UnplayableVideo>(problem);
  if (const auto make = mediaModuleVideoPlayerMaker()) return std::shared_ptr<VideoPlayer>(make(path));
  return std::make_shared<UnplayableVideo>(QStringLiteral("no media module"));
}

}  // namespace kit

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's leak check leaves out what FFmpeg's libraries allocated and Qt leaks, which
// the program cannot free: Qt 6.4's FFmpeg backend opens every decoder with a dictionary of options
// and never frees the part that avcodec_open2 hands back (the options the decoder did not take).
// The program itself does not call FFmpeg; the allocations' recorded stacks end in libavutil, which
// has no frame pointers to walk further.
extern "C" const char* __lsan_default_suppressions() { return "leak:libavutil.so\n"; }
#endif
