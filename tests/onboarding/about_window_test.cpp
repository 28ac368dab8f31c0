// The About window: one window however often it is shown, its level, its version line, the labels
// that flip their preferences; and the icon menu with its check marks, previews, revert and apply.

#include "onboarding/about_window.h"
#include "onboarding/app_icon_store.h"
#include "onboarding/onboarding_text.h"
#include "onboarding_fixture.h"
#include "kit/application.h"
#include "kit/dock_stand_in.h"
#include "kit/menu.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "settingsui/toggle_controls.h"

namespace {

class AboutWindowTest : public OnboardingFixture {
 protected:
  AboutWindowTest()
      : settings(backend.standardUserDefaults()), dock(backend.userDefaults(kit::DockStandIn::domainName)), store(&dock) {
    // The files are named .icns but hold PNG data. The hue is the name's hash modulo 360, so each
    // picture's colour is derived from its name.
    for (const char* name : {"AppIcon", "Icon7-Launchpad-Sequoia", "Icon6-Apps-TaHOE-Dark"}) {
      writeImage(QString::fromLatin1(name) + ".icns", QSize(32, 32), QColor::fromHsv(qHash(QString(name)) % 360, 200, 200),
                 "PNG");
    }
    // Loaded only now, after the pictures it is to find have been written.
    store.load();
  }
  int aboutWindows() const {
    int n = 0;
    // Adds 1 for a window that is both visible and titled exactly so; hidden windows left over
    // from an earlier show do not count.
    for (kit::Window* w : kit::application().windows()) n += w->isVisible() && w->title() == "About Tilefold";
    return n;
  }
  QString resource(const QString& file) const { return bundle + "/Resources/" + file; }

  SettingsManager settings;
  // Declared before the store, which is given its address: members are built in this order and
  // destroyed in reverse, so the Dock outlives the store.
  kit::DockStandIn dock;
  AppIconStore store;
};

TEST_F(AboutWindowTest, ShowingTwiceLeavesOneNewWindow) {
  auto stray = kit::Window::create(QRectF(0, 0, 100, 100));
  // The controller did not make this window, and its title shares only the word About, in other
  // capitals. It is still expected to be hidden by show, and aboutWindows() would not notice it,
  // hence the separate check below.
  stray->setTitle("ABOUT something");
  stray->makeKeyAndOrderFront();
  AboutWindowController::show(settings, store);
  kit::Window* first = &AboutWindowController::current()->window();
  AboutWindowController::show(settings, store);
  EXPECT_NE(&AboutWindowController::current()->window(), first);
  EXPECT_EQ(aboutWindows(), 1);
  EXPECT_FALSE(stray->isVisible());
  EXPECT_TRUE(AboutWindowController::current()->window().identifier().contains("About"));
  EXPECT_EQ(AboutWindowController::current()->window().frame().size(), QSizeF(290, 430));
}

TEST_F(AboutWindowTest, CompactModeFloatsTheWindow) {
  for (const bool compact : {false, true}) {
    // Set before each show, so what is tested is the level a newly shown window gets, not a change
    // to one already open.
    settings.setCompactMode(compact);
    AboutWindowController::show(settings, store);
    EXPECT_EQ(AboutWindowController::current()->window().level(),
              compact ? kit::WindowLevel::floating : kit::WindowLevel::normal);
  }
}

TEST_F(AboutWindowTest, TheVersionLineFallsBackToOnePointZero) {
  EXPECT_EQ(AboutWindow::versionString(), "Version 2.5");
  backend.mutableMainBundle().infoDictionary.remove("CFBundleShortVersionString");
  EXPECT_EQ(AboutWindow::versionString(), "Version 1.0");
  // A value of the wrong type, here the number 3 instead of a string, must give the same fallback
  // as a missing key.
  backend.mutableMainBundle().infoDictionary.insert("CFBundleShortVersionString", 3);
  EXPECT_EQ(AboutWindow::versionString(), "Version 1.0");
}

TEST_F(AboutWindowTest, ClickingALabelFlipsItsPreference) {
  AboutWindowController::show(settings, store);
  AboutWindow& about = AboutWindowController::current()->view();
  QStringList posted;
  // The observer writes to the local list by reference, so it has to be removed before the test
  // returns.
  const auto token = kit::notificationCenter().addObserver("anonymousUsageDataSettingChanged",
                                                           [&](const kit::Notification&) { posted << "usage"; });
  const bool usage = settings.sendAnonymousUsageData();
  about.usageLabel().onClick();
  EXPECT_EQ(settings.sendAnonymousUsageData(), !usage);
  // The click goes to the label, yet the check box beside it must show the new value too.
  EXPECT_EQ(about.usageCheckBox().isOn(), !usage);
  EXPECT_EQ(posted.size(), 1);
  const bool updates = settings.autoCheckUpdatesDaily();
  about.updateLabel().onClick();
  EXPECT_EQ(settings.autoCheckUpdatesDaily(), !updates);
  EXPECT_FALSE(about.isTwoLineLabel());
  EXPECT_EQ(about.updateRowSpacing(), -5);
  kit::notificationCenter().removeObserver(token);
}

TEST_F(AboutWindowTest, TheMenuChecksTheCurrentChoice) {
  auto callbacks = std::make_shared<AboutIconMenuCallbacks>();
  const struct {
    std::optional<QString> selection;
    // Selections are file names, as the store reports them, while the menu shows titles; no
    // selection stands for the original icon.
    QString checked;
  } cases[] = {{std::nullopt, "Tilefold original (macOS 26 dynamic)"},
               {"Icon6-Apps-TaHOE-Dark.icns", "Apps - Tahoe (dark)"}};
  for (const auto& c : cases) {
    auto menu = makeAboutIconMenu(c.selection, callbacks);
    QStringList checked;
    int separators = 0;
    int items = 0;
    for (const auto& item : menu->items()) {
      if (item->isSeparatorItem()) {
        ++separators;
        continue;
      }
      ++items;
      // Entries are enabled whether or not their picture exists: "Apps - Golden Gate" has none in
      // the next test and is still an entry.
      EXPECT_TRUE(item->isEnabled());
      if (item->state() == kit::MenuItem::State::on) checked << item->title();
    }
    // Comparing the whole list also fails when a second item is checked, not just when the right
    // one is missing.
    EXPECT_EQ(checked, QStringList{c.checked});
    EXPECT_EQ(items, 23);
    EXPECT_EQ(separators, 7);
  }
}

TEST_F(AboutWindowTest, HighlightsPreviewAndAChoiceIsApplied) {
  AboutWindowController::show(settings, store);
  AboutWindow& about = AboutWindowController::current()->view();
  advance(0);
  const QImage before = about.iconView().currentImage();
  ASSERT_FALSE(before.isNull());
  // The test builds the menu itself, so it forwards each callback to the handlers of the open
  // window. They are held by reference, so the window must not be shown again, and thereby
  // replaced, during this test.
  auto callbacks = std::make_shared<AboutIconMenuCallbacks>();
  AboutIconHandlers& h = about.iconHandlers();
  callbacks->onPreview = [&](const AboutIconChoice& c) { h.onPreview(c); };
  callbacks->onPreviewRevert = [&] { h.onPreviewRevert(); };
  callbacks->onApply = [&](const AboutIconChoice& c) { h.onApply(c); };
  callbacks->onMenuWillOpen = [&] { h.onMenuWillOpen(); };
  callbacks->onMenuDidClose = [&](bool applied) { h.onMenuDidClose(applied); };
  const auto itemFor = [](kit::Menu& menu, const QString& title) { return menu.itemWithTitle(title); };

  // Highlight a variant, then nothing, then close without a choice.
  auto* server = dynamic_cast<kit::TestWindowServer*>(&kit::application().windowServer());
  // Only the test server has a menu chooser; stopping here keeps a failed cast from being
  // dereferenced below.
  ASSERT_NE(server, nullptr);
  // The chooser plays the user while the menu is up: it highlights items through the delegate,
  // then returns the chosen item, or null to dismiss the menu.
  server->setMenuChooser([&](kit::Menu& menu) -> kit::MenuItem* {
    menu.delegate()->menuWillHighlightItem(menu, itemFor(menu, "Launchpad - Sequoia"));
    EXPECT_EQ(about.iconDisplay().lastKey, "Icon7-Launchpad-Sequoia");
    menu.delegate()->menuWillHighlightItem(menu, itemFor(menu, "Apps - Golden Gate"));  // missing: unchanged
    EXPECT_EQ(about.iconDisplay().lastKey, "Icon7-Launchpad-Sequoia");
    menu.delegate()->menuWillHighlightItem(menu, nullptr);
    EXPECT_EQ(about.iconDisplay().lastKey, "__original__");
    return nullptr;
  });
  // The menu is built anew for each pop-up, so its check mark follows the selection the store has
  // by then.
  makeAboutIconMenu(store.selectionName(), callbacks)->popUp(QPointF());
  advance(0);
  EXPECT_EQ(about.iconDisplay().lastKey, "__original__");
  EXPECT_FALSE(about.iconDisplay().isMenuTracking);
  // Previews change only the window's picture; the Dock is not refreshed until a choice is
  // applied.
  EXPECT_EQ(dock.iconRefreshes(), 0);

  // Choose a variant: it is applied through the store and stays shown.
  server->setMenuChooser([&](kit::Menu& menu) { return itemFor(menu, "Launchpad - Sequoia"); });
  makeAboutIconMenu(store.selectionName(), callbacks)->popUp(QPointF());
  advance(0);
  EXPECT_EQ(store.selectionName(), "Icon7-Launchpad-Sequoia.icns");
  EXPECT_EQ(about.iconDisplay().lastKey, "Icon7-Launchpad-Sequoia");
  EXPECT_EQ(dock.iconRefreshes(), 1);
  // Choosing it again does nothing.
  makeAboutIconMenu(store.selectionName(), callbacks)->popUp(QPointF());
  advance(0);
  // The chooser from the previous step is still installed and picks the same variant, so the count
  // stays at 1.
  EXPECT_EQ(dock.iconRefreshes(), 1);
  // Back to the original.
  server->setMenuChooser([&](kit::Menu& menu) { return itemFor(menu, "Tilefold original (macOS 26 dynamic)"); });
  makeAboutIconMenu(store.selectionName(), callbacks)->popUp(QPointF());
  advance(0);
  EXPECT_EQ(store.selectionName(), std::nullopt);
  EXPECT_EQ(about.iconDisplay().lastKey, "__original__");
  EXPECT_EQ(dock.iconRefreshes(), 2);
  // The chooser captures locals of this test by reference, so it is taken off the server before
  // they go out of scope.
  server->setMenuChooser({});
}

TEST_F(AboutWindowTest, TheIconCrossfadesOnlyAfterItsFirstPicture) {
  auto view = kit::View::make<AboutIconCrossfadeView>();
  view->setFrame(QRectF(0, 0, 128, 128));
  show(view);
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(Qt::red);
  view->setImage(red, true);  // nothing shown yet: no animation
  EXPECT_FALSE(view->frontLayer()->hasAnimations());
  QImage blue = red;
  // Filling the copy detaches it from the shared pixels, so the first image stays red for the last
  // check.
  blue.fill(Qt::blue);
  view->setImage(blue, true);
  // At 0.1 s the new picture must be partly opaque; the further 0.15 s brings the total to 0.25 s,
  // by when the fade has ended.
  advance(0.1);
  const double halfway = view->frontLayer()->presentation().opacity;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 1);
  advance(0.15);
  EXPECT_EQ(view->frontLayer()->presentation().opacity, 1);

  // A display under the key on show changes nothing; a view attached later shows the last picture.
  AboutIconDisplayController display;
  display.display(red, "a", false);
  // The key decides, not the pixels: blue arrives under "a" again and is dropped, so the view
  // attached below gets red.
  display.display(blue, "a", false);
  auto later = kit::View::make<AboutIconCrossfadeView>();
  display.attach(later);
  EXPECT_EQ(later->currentImage().pixelColor(0, 0), QColor(Qt::red));
}

}  // namespace
