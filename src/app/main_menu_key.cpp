#include "app/main_menu_key.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "triggers/shortcut_spec.h"
#include "window/main_window_lookup.h"

namespace {

namespace MF = kit::ModifierFlag;

// The modifiers a person holds; the kit marks function keys with the Function flag by itself.
constexpr kit::ModifierFlags kHeld = MF::shift | MF::control | MF::option | MF::command;

}  // namespace

MainMenuKey::MainMenuKey(std::shared_ptr<kit::Menu> menu, SettingsManager& settings)
    : menu_(std::move(menu)), settings_(settings) {
  std::weak_ptr<bool> alive = alive_;
  monitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::keyDown, [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
        if (alive.expired() || !opensMenu(event)) return event;
        // A held key opens the menu once.
        if (!event.isARepeat) openMenu();
        return std::nullopt;
      });
}

MainMenuKey::~MainMenuKey() {
  if (monitor_ && kit::hasBackend()) kit::application().removeMonitor(*monitor_);
}

bool MainMenuKey::f10IsOpenShortcut() const {
  if (settings_.openShortcut() != OpenShortcutType::custom) return false;
  const std::optional<QString> text = settings_.customOpenShortcut();
  const std::optional<ShortcutSpec> spec = text ? parseShortcutSpec(*text) : std::nullopt;
  return spec && spec->keyCode == kit::KeyCode::f10 && !(spec->modifiers & kHeld);
}

bool MainMenuKey::opensMenu(const kit::Event& event) const {
  if (event.type != kit::EventType::keyDown || event.keyCode != kit::KeyCode::f10) return false;
  if (event.modifierFlags & kHeld) return false;
  if (!menu_ || !event.window || !event.window->isVisible() || !isMainWindow(*event.window)) return false;
  return !kit::application().hasGlobalMenuBar() && !f10IsOpenShortcut();
}

void MainMenuKey::openMenu() {
  if (menu_->isTracking()) return;
  // The menu runs its own loop until it closes: it opens once the key's handling is over, at the
  // top left of the launcher window as it is then.
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (alive.expired() || menu_->isTracking()) return;
    kit::Window* launcher = findVisibleMainWindow();
    if (!launcher) return;
    const std::shared_ptr<kit::Menu> menu = menu_;
    menu->popUp(launcher->frame().topLeft());
  });
}
