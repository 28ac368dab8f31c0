/*
 * Gives an alert without buttons a default one, then hands it to the application's window server.
 */
#include "kit/alert.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"

#include <memory>

namespace kit {

int Alert::addButton(const QString& title) {
  buttons_.append(title);
  return static_cast<int>(buttons_.size()) - 1;
}

int Alert::runModal() {
  if (buttons_.isEmpty()) addButton(QStringLiteral("OK"));
  return application().windowServer().runAlert(*this);
}

void Alert::beginSheetModal(Window& window, std::function<void(int)> done) {
  if (buttons_.isEmpty()) addButton(QStringLiteral("OK"));
  std::weak_ptr<Window> weak = window.weak_from_this();
  window.setAlertSheet(this);
  application().windowServer().beginAlertSheet(*this, window, [weak, done = std::move(done)](int response) {
    // The window may be gone by now, hence the weak pointer. Clearing comes before `done`, so a
    // new sheet begun there stays attached.
    if (auto w = weak.lock()) w->setAlertSheet(nullptr);
    if (done) done(response);
  });
}

}  // namespace kit
