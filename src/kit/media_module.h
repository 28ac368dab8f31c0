#pragma once
// The qt backend's sounds and videos live in a module loaded on first use (libtilefold_media.so,
// beside the program, in <prefix>/lib/tilefold, or where the build made it). Its two entry points
// make a sound and a video player of the kit's kinds; the objects are the caller's to delete.
// Without the module, sounds are silent and videos report that they cannot play.

#include <QString>

namespace kit {
class Sound;
class VideoPlayer;
}  // namespace kit

#define TILEFOLD_MEDIA_EXPORT __attribute__((visibility("default")))

extern "C" {
using TilefoldMakeSound = kit::Sound* (*)(const QString& path);
using TilefoldMakeVideoPlayer = kit::VideoPlayer* (*)(const QString& path);
}

namespace kit {

// The module's entry points, loaded once; null when it cannot be loaded (logged once).
TilefoldMakeSound mediaModuleSoundMaker();
TilefoldMakeVideoPlayer mediaModuleVideoPlayerMaker();

}  // namespace kit
