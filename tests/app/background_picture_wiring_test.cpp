// The background picture as a person chooses it: the Options tab of the settings window the
// program builds asks for a picture in the open panel, keeps its path and bookmark, primes it,
// and the full-screen window's background shows it at once; another choice replaces it.

#include "shell_fixture.h"

#include "app/app_relaunch.h"
#include "app/main_window_root_view.h"
#include "app/option_sections_wiring.h"
#include "app/settings_window_host.h"
#include "app/settings_window_wiring.h"
#include "catalogue/app_manager.h"
#include "kit/window_server_testing.h"
#include "layout/grid_undo_history.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/other_tab_model.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_root_view.h"
#include "window/colorful_blur_background_view.h"
#include "window/window_backgrounds.h"

#include <QDir>
#include <QImage>

namespace {

template <typename T>
void collect(kit::View& view, std::vector<T*>& out) {
  if (auto* found = dynamic_cast<T*>(&view)) out.push_back(found);
  for (const kit::ViewPtr& child : view.subviews()) collect(*child, out);
}

class BackgroundPictureWiringTest : public ShellTest {
 protected:
  BackgroundPictureWiringTest() {
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    undo = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    installSettingsWindowWiring(*settings, *catalogue, *undo, optionsShell, *content);
  }
  ~BackgroundPictureWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    if (host && host->settingsWindow()) host->settingsWindow()->close();
    advance(0);
    host.reset();
    ColorfulBlurBackgroundView::clearImageCache();
  }

  // A picture of one colour in the user's Pictures folder.
  QString picture(const QString& name, const QColor& color) {
    const QString folder = backend.paths().home + QStringLiteral("/Pictures");
    QDir().mkpath(folder);
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(color);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // The Options tab's picture button, with the Design section open.
  SettingsButton* pictureButton() {
    auto* root = dynamic_cast<SettingsRootView*>(host->settingsWindow()->contentView());
    auto* tab = root ? dynamic_cast<OtherTabView*>(root->tabView()) : nullptr;
    if (!tab) return nullptr;
    tab->model().setSectionCollapsed(OtherSettingsSectionID::design, false);
    advance(0.5);
    host->settingsWindow()->displayIfNeeded();
    std::vector<SettingsButton*> buttons;
    collect(tab->section(OtherSettingsSectionID::design).content(), buttons);
    for (SettingsButton* button : buttons) {
      if (button->title() == QStringLiteral("Select Image") || button->title() == QStringLiteral("Change Image")) {
        return button;
      }
    }
    return nullptr;
  }

  // The colour in the middle of the picture the window's background shows; invalid when it shows none.
  QColor shownColor(kit::Window& window) {
    window.displayIfNeeded();  // lays the new view out; it loads once it has a size
    advance(0.1);
    window.displayIfNeeded();
    auto* root = dynamic_cast<MainWindowRootView*>(window.contentView());
    if (!root || !root->styleLayer()) return {};
    auto* view = dynamic_cast<ColorfulBlurBackgroundView*>(root->styleLayer()->child().get());
    if (!view || !view->backgroundImageView()) return {};
    const QImage shown = view->backgroundImageView()->layer()->contents();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
  }

  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<GridUndoHistory> undo;
  AppRelaunch relaunch{AppRelaunch::Steps{}};  // never asked for here
  ProgramOptionSectionShell optionsShell{relaunch};
  std::shared_ptr<SettingsWindowContent> content = std::make_shared<SettingsWindowContent>();
  std::unique_ptr<SettingsWindowHost> host;
};

TEST_F(BackgroundPictureWiringTest, APictureChosenInTheOptionsTabShowsBehindTheFullScreenGrid) {
  settings->setCompactMode(false);
  settings->setApplyLaunchpadBlurToBackgroundImage(false);
  settings->setBackgroundStyle(BackgroundStyle::colorfulBlur);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();

  settings->setSettingsSelectedTab(2);
  host = std::make_unique<SettingsWindowHost>(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {},
                                              content);
  host->setShowSettings(true);
  ASSERT_NE(host->settingsWindow(), nullptr);

  const struct {
    const char* name;
    QColor color;
  } choices[] = {{"first.png", QColor(150, 20, 120)}, {"second.png", QColor(20, 140, 60)}};
  kit::TestWindowServer& server = backend.testWindowServer();
  for (const auto& choice : choices) {
    const QString path = picture(QString::fromLatin1(choice.name), choice.color);
    SettingsButton* button = pictureButton();
    ASSERT_NE(button, nullptr) << choice.name;
    server.queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(path)});
    button->performClick();
    EXPECT_EQ(server.shownOpenPanels().last().message, QStringLiteral("Select a background image"));

    // Kept as the path and a bookmark, and primed at once (an ordinary picture decodes right away).
    EXPECT_EQ(backend.standardUserDefaults().string(QStringLiteral("customBackgroundImagePath")), path);
    EXPECT_TRUE(backend.standardUserDefaults().contains(QStringLiteral("CustomBackgroundImageBookmark")));
    EXPECT_EQ(settings->primedCustomPictureSourcePath, path);
    EXPECT_FALSE(settings->primedCustomPictureImage.isNull());

    // The window's background is a fresh picture view showing it.
    const QColor shown = shownColor(window);
    ASSERT_TRUE(shown.isValid()) << choice.name;
    const QColor expected = choice.color;
    EXPECT_NEAR(shown.red(), expected.red(), 40) << choice.name;
    EXPECT_NEAR(shown.green(), expected.green(), 40) << choice.name;
    EXPECT_NEAR(shown.blue(), expected.blue(), 40) << choice.name;
  }
  EXPECT_EQ(server.shownOpenPanels().size(), 2);
}

}  // namespace
