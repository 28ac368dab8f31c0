/*
 * Plays the Qt backend's sounds by forwarding each call to a QSoundEffect that the sound owns, so
 * the effect lives exactly as long as its sound.
 */
#include "kit/qt_backend.h"
#include "kit/sound.h"

#include <QSoundEffect>
#include <QUrl>

namespace kit {
namespace {

class QtSound final : public Sound {
 public:
  // The effect takes a URL, so the plain path is converted first.
  explicit QtSound(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }
  void play() override { effect_.play(); }
  void stop() override { effect_.stop(); }
  bool isPlaying() const override { return effect_.isPlaying(); }

 private:
  QSoundEffect effect_;
};

}  // namespace

std::shared_ptr<Sound> QtBackend::makeSound(const QString& path) { return std::make_shared<QtSound>(path); }

}  // namespace kit
