/*
 * Creates sounds through the current backend, refusing paths that name no file; the base backend's
 * sounds only record calls.
 */
#include "kit/sound.h"

#include "kit/backend.h"

#include <QFileInfo>

namespace kit {

std::shared_ptr<Sound> Backend::makeSound(const QString& path) { return std::make_shared<RecordingSound>(path); }

std::shared_ptr<Sound> loadSound(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
  return backend().makeSound(path);
}

}  // namespace kit
