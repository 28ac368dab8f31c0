#pragma once
// The Options tab in a test window over fresh settings, catalogue and hot corners, with a fake
// shell whose settings window is that window, and a look-up of the views of one kind under a view.

#include "catalogue/app_manager.h"
#include "controls_fixture.h"
#include "fake_option_section_shell.h"
#include "kit/user_defaults.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "settingsui/other_tab_view.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"

#include <functional>

class OtherTabFixture : public ControlsFixture {
 protected:
  OtherTabFixture() {
    installEnglishStrings();
    shell.settingsWindow = [this] { return window.get(); };
  }
  ~OtherTabFixture() override {
    if (tab) tab->removeFromSuperview();
    tab.reset();
  }

  // A fresh tab over `stored` user defaults (on top of what earlier calls stored).
  OtherTabView& make(const QVariantMap& stored = {}) {
    if (tab) tab->removeFromSuperview();
    tab.reset();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) defaults.set(it.key(), it.value());
    settings = std::make_unique<SettingsManager>(defaults);
    apps = std::make_unique<AppManager>(defaults, AppManager::Settings{}, false);
    corners = std::make_unique<HotCornersManager>(defaults);
    backend.virtualClock().runUntilIdle();
    tab = place(std::make_shared<OtherTabView>(OtherTabView::Objects{*settings, *apps, *corners, events, shell, nullptr}),
                QRectF(0, 0, 400, 480));
    return *tab;
  }
  void settle() {
    backend.virtualClock().runUntilIdle();
    window->contentView()->layoutSubtreeIfNeeded();
  }

  template <typename T>
  static std::vector<T*> allUnder(kit::View& root) {
    std::vector<T*> out;
    std::function<void(kit::View&)> walk = [&](kit::View& v) {
      if (auto* t = dynamic_cast<T*>(&v)) out.push_back(t);
      for (const auto& child : v.subviews()) walk(*child);
    };
    walk(root);
    return out;
  }

  kit::UserDefaults defaults{QStringLiteral("com.marvek.ostrel.app"), QString(), &backend.virtualClock()};
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> apps;
  std::unique_ptr<HotCornersManager> corners;
  GlobalEventManager events;
  FakeOptionSectionShell shell;  // the settings window is the test's window
  std::shared_ptr<OtherTabView> tab;
};
