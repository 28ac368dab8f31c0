/*
 * Runs the file and colour choosers through the window server and turns its optional answer into a
 * response: a value means ok, none means cancel. The asynchronous variants queue the same blocking
 * runModal on the main queue and hand its response to the callback, which may be empty.
 */
#include "kit/panel.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"

namespace kit {

ModalResponse OpenPanel::runModal() {
  const std::optional<QList<QUrl>> chosen = application().windowServer().runOpenPanel(*this);
  // A cancelled run clears the list, so an earlier choice doesn't linger.
  urls_ = chosen.value_or(QList<QUrl>());
  return chosen ? ModalResponse::ok : ModalResponse::cancel;
}

void OpenPanel::beginSheetModal(Window& window, std::function<void(ModalResponse)> done) {
  // The desktop's file dialogs are modal to their parent window; they answer on a later turn so
  // that the caller returns first, as with a sheet.
  (void)window;
  mainQueue().async([this, done = std::move(done)] {
    const ModalResponse response = runModal();
    if (done) done(response);
  });
}

void OpenPanel::begin(std::function<void(ModalResponse)> done) {
  mainQueue().async([this, done = std::move(done)] {
    const ModalResponse response = runModal();
    if (done) done(response);
  });
}

ModalResponse ColorPanel::runModal() {
  const std::optional<QColor> chosen = application().windowServer().runColorPanel(*this);
  // Cancelling leaves the starting colour untouched.
  if (!chosen) return ModalResponse::cancel;
  color = *chosen;
  return ModalResponse::ok;
}

ModalResponse SavePanel::runModal() {
  const std::optional<QUrl> chosen = application().windowServer().runSavePanel(*this);
  url_ = chosen.value_or(QUrl());
  return chosen ? ModalResponse::ok : ModalResponse::cancel;
}

void SavePanel::makeKeyAndOrderFront() {
  if (peer_) peer_->raise(level);
}

void SavePanel::beginSheetModal(Window& window, std::function<void(ModalResponse)> done) {
  (void)window;
  // The task holds a plain pointer to the panel, so the panel must stay alive until done has been
  // called.
  mainQueue().async([this, done = std::move(done)] {
    const ModalResponse response = runModal();
    if (done) done(response);
  });
}

}  // namespace kit
