// The Options tab's frame, its Design section and the actions behind their rows: the collapse
// binding, the compact-mode confirmation, the held background and launcher-style values, the tint,
// the background picture and the rows each combination of settings shows.

#include "other_tab_fixture.h"
#include "diagnostics/log_manager.h"
#include "kit/alert.h"
#include "kit/key_codes.h"
#include "kit/menu.h"
#include "kit/user_defaults.h"
#include "listview/launcher_window_fade.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "settingsui/background_style_menu.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/other_options_reactions.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/tick_marked_slider.h"
#include "settingsui/toggle_controls.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

using ID = OtherSettingsSectionID;

class OtherTabTest : public OtherTabFixture {
 protected:
  OtherTabTest() { shell.onRelaunch = [this] { ++relaunches; }; }

  void open(ID id) {
    tab->model().setSectionCollapsed(id, false);
    settle();
  }
  template <typename T>
  std::vector<T*> all(kit::View& root) {
    return allUnder<T>(root);
  }
  // The texts the section shows.
  QStringList texts(ID id) {
    QStringList out;
    for (SettingsText* text : all<SettingsText>(tab->section(id).content())) out << text->text();
    for (CheckBox* box : all<CheckBox>(tab->section(id).content())) out << box->accessibilityLabel();
    for (SettingsButton* button : all<SettingsButton>(tab->section(id).content())) out << button->title();
    return out;
  }
  bool shows(ID id, const QString& text) { return texts(id).contains(text); }

  int relaunches = 0;
};

const QStringList allKeys{"design", "triggers", "grid", "appManagement", "localization",
                          "emptyIcons", "launchpadImport", "performance", "otherOptions"};

TEST_F(OtherTabTest, CollapseBindingFollowsTheStoredSetAndTouchesOnlyItsOwnKey) {
  const struct {
    QStringList stored;  // empty list: the default
    bool useDefault;
    int openSections;
    bool loginAligned;
  } cases[] = {
      {{}, true, 0, true},
      {{}, false, 9, false},
      {{"grid", "bogus", "design"}, false, 7, true},
  };
  for (const auto& c : cases) {
    defaults.remove(QStringLiteral("collapsedOtherSettingsSections"));
    QVariantMap stored;
    if (!c.useDefault) stored.insert(QStringLiteral("collapsedOtherSettingsSections"), c.stored);
    OtherTabView& view = make(stored);
    int open = 0;
    for (const auto& info : OtherTabView::sectionTable()) open += view.section(info.id).isCollapsed() ? 0 : 1;
    EXPECT_EQ(open, c.openSections) << c.stored.join(',').toStdString();
    EXPECT_EQ(view.openAtLoginRow().alignWithCollapsedSectionTitles(), c.loginAligned);
  }
  // Opening one section removes only its key, closing one adds only its own; an unknown key stays.
  tab->section(ID::design).toggleCollapsed();
  tab->section(ID::triggers).toggleCollapsed();
  const QStringList saved = defaults.stringArray(QStringLiteral("collapsedOtherSettingsSections")).value_or(QStringList());
  EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()), (QSet<QString>{"bogus", "grid", "triggers"}));
  settle();
  EXPECT_FALSE(tab->openAtLoginRow().alignWithCollapsedSectionTitles());
  EXPECT_EQ(OtherTabView::sectionTable().size(), allKeys.size());
}

// Opening a section makes the column longer than the window: the wheel then scrolls it (the
// scroll view measured the column only when the tab itself was laid out).
TEST_F(OtherTabTest, TheWheelScrollsTheColumnThatAnOpenedSectionLengthened) {
  make({{"collapsedOtherSettingsSections", QStringList{"design", "triggers", "grid", "appManagement", "localization",
                                                      "emptyIcons", "launchpadImport", "performance", "otherOptions"}}});
  settle();
  kit::ScrollView& scroll = tab->scrollView().scrollView();
  const double closed = scroll.maxOffsetY();
  tab->section(ID::otherOptions).toggleCollapsed();
  backend.virtualClock().advance(1);
  settle();
  EXPECT_GT(scroll.maxOffsetY(), closed + 200);
  scroll.scrollToY(closed);
  server().scroll(QPointF(300, 400), 0, -3, false);  // three notches down, over the column
  settle();
  EXPECT_GT(scroll.offsetY(), closed);
}

// A change of "Select apps with keyboard" to on, made anywhere while the tab is shown, scrolls
// its row into view; a change to off, or a write of the same value, leaves the column where it is.
TEST_F(OtherTabTest, KeyboardSelectionSwitchedOnAnywhereScrollsItsRowIntoView) {
  for (const auto& c : std::vector<std::tuple<bool, bool, bool>>{{false, true, true}, {true, false, false}, {true, true, false}}) {
    int calls = 0;
    revealKeyboardSelectionRow([&](const QString&) { ++calls; }, std::get<0>(c), std::get<1>(c));
    EXPECT_EQ(calls, std::get<2>(c) ? 1 : 0) << std::get<0>(c) << "->" << std::get<1>(c);
  }
  make({{"enableKeyboardSelection", false}, {"collapsedOtherSettingsSections", QStringList{}}});
  settle();
  kit::ScrollView& scroll = tab->scrollView().scrollView();
  auto rowShown = [&] {
    CheckBox* box = nullptr;
    for (CheckBox* b : all<CheckBox>(tab->section(ID::otherOptions).content())) {
      if (b->accessibilityLabel() == QStringLiteral("Select apps with keyboard")) box = b;
    }
    if (!box) return false;
    const QRectF inScroll = box->convertRectTo(box->bounds(), &scroll);
    return inScroll.top() >= 0 && inScroll.bottom() <= scroll.bounds().height();
  };
  ASSERT_FALSE(rowShown());

  // The row's bottom edge comes to the bottom of the visible area, easing in and out over 0.5 s:
  // half the way at half the time.
  const auto documentY = [&] { return scroll.documentView()->layer()->presentation().position.y(); };
  const double before = documentY();
  settings->setEnableKeyboardSelection(true);  // straight on the settings, as the menus do
  backend.virtualClock().advance(0);
  const double after = scroll.documentView()->layer()->presentation(backend.virtualClock().mediaTime() + 10).position.y();
  ASSERT_LT(after, before);
  backend.virtualClock().advance(0.25);
  EXPECT_NEAR((documentY() - before) / (after - before), 0.5, 0.02);
  backend.virtualClock().advance(0.2);
  EXPECT_LT((documentY() - before) / (after - before), 0.99);
  settle();
  EXPECT_GT(scroll.offsetY(), 0);
  EXPECT_TRUE(rowShown());
  kit::View* row = nullptr;
  for (const kit::ViewPtr& r : tab->section(ID::otherOptions).content().arrangedSubviews()) {
    if (r->layer()->name() == QStringLiteral("keyboardSelection")) row = r.get();
  }
  ASSERT_TRUE(row);
  EXPECT_NEAR(row->convertRectTo(row->bounds(), &scroll).bottom(), scroll.bounds().height(), 0.5)
      << scroll.offsetY() << " of " << scroll.maxOffsetY();

  for (const bool value : {true, false}) {
    scroll.scrollToY(0);
    settings->setEnableKeyboardSelection(value);
    settle();
    EXPECT_EQ(scroll.offsetY(), 0) << value;
  }
  // The check box is a plain binding: its write scrolls through the same path.
  for (CheckBox* b : all<CheckBox>(tab->section(ID::otherOptions).content())) {
    if (b->accessibilityLabel() == QStringLiteral("Select apps with keyboard")) b->toggle();
  }
  settle();
  EXPECT_TRUE(settings->enableKeyboardSelection());
  EXPECT_TRUE(rowShown());
}

TEST_F(OtherTabTest, CompactModeSwitchLogsAndAsksBeforeItRelaunches) {
  make();
  OtherTabModel& model = tab->model();
  const struct {
    bool requested;
    std::optional<int> answer;  // none: no alert expected
    bool storedAfter;
    int relaunchesAfter;
    const char* logLine;
  } cases[] = {
      {false, std::nullopt, false, 0, "CompactMode Toggle: No change needed, current value: false"},
      {true, kit::Alert::secondButtonReturn, false, 0, "CompactMode Toggle: Showing confirmation dialog"},
      {true, kit::Alert::firstButtonReturn, true, 1, "CompactMode Toggle: Showing confirmation dialog"},
  };
  for (const auto& c : cases) {
    const int alertsBefore = server().shownAlerts().size();
    model.compactModeToggle(c.requested);
    EXPECT_TRUE(LogManager::shared().getAllLogs().contains(c.logLine)) << c.logLine;
    advance(0.09);
    EXPECT_EQ(server().shownAlerts().size(), alertsBefore);  // the alert comes 0.1 s later
    advance(0.02);
    if (!c.answer) {
      EXPECT_EQ(server().shownAlerts().size(), alertsBefore);
      continue;
    }
    ASSERT_EQ(server().shownAlerts().size(), alertsBefore + 1);
    const auto& alert = server().shownAlerts().last();
    EXPECT_EQ(alert.messageText, "Compact mode");
    EXPECT_EQ(alert.buttons, (QStringList{"Change and relaunch", "Cancel"}));
    EXPECT_TRUE(alert.asSheet);
    EXPECT_TRUE(server().answerAlertSheet(*window, *c.answer));
    settle();
    EXPECT_EQ(settings->compactMode(), c.storedAfter);
    EXPECT_EQ(relaunches, c.relaunchesAfter);
  }
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("CompactMode Toggle: Attempting to change from false to true"));
}

// The launcher's window comes first in the program's list; the confirmation still goes to the
// settings window the user is in.
TEST_F(OtherTabTest, TheCompactModeConfirmationIsASheetOfTheSettingsWindow) {
  make();
  window->setTitle(QStringLiteral("Tilefold"));  // the launcher, made first
  const std::shared_ptr<kit::Window> settingsWindow =
      kit::Window::create(QRectF(200, 200, 400, 600), kit::WindowStyle::titled);
  settingsWindow->setTitle(QStringLiteral("Tilefold Settings"));
  settingsWindow->makeKeyAndOrderFront();
  const int alertsBefore = server().shownAlerts().size();
  tab->model().compactModeToggle(true);
  advance(0.11);
  ASSERT_EQ(server().shownAlerts().size(), alertsBefore + 1);
  EXPECT_TRUE(server().shownAlerts().last().asSheet);
  EXPECT_FALSE(server().answerAlertSheet(*window, kit::Alert::secondButtonReturn));
  EXPECT_TRUE(server().answerAlertSheet(*settingsWindow, kit::Alert::secondButtonReturn));
  settle();
  EXPECT_FALSE(settings->compactMode());
  settingsWindow->close();
}

TEST_F(OtherTabTest, DesignRowsFollowCompactModeLauncherStyleAndBackground) {
  const struct {
    bool compact, launcherStyle;
    const char* background;
    QStringList present, absent;
  } cases[] = {
      {false, false, "RealLiquidGlass",
       {"Hide the menu bar", "Transparency", "Main window background", "App icons size in folders"},
       {"macOS launcher style", "Select Image", "Refresh"}},
      {false, true, "AppleLaunchpadBlurWallpaper", {"Refresh", "Show shadows for app names"}, {"Set by macOS launcher style"}},
      {true, false, "Background picture",
       {"macOS launcher style", "Unified folders bar in folders", "Select Image", "Image dimming",
        "Not available in compact mode. To make app icons bigger or smaller, just change the window size"},
       {"Hide the menu bar", "Show row with favorite apps", "App icons size in folders"}},
      {true, true, "Background picture",
       {"Show row with favorite apps", "Hide the row with favorite apps in folders", "Set by macOS launcher style"},
       {"Select Image", "Transparency", "Refresh", "Show shadows for app names"}},
      {false, false, "Classic", {"Background style"}, {"Transparency", "Refresh", "Select Image", "Show shadows for app names"}},
  };
  // White blur goes with black names, which have no shadow row.
  for (const auto& c : cases) {
    make({{"compactMode", c.compact},
          {"macOSLauncherStyle", c.launcherStyle},
          {"backgroundStyle", c.background},
          {"showFavoriteAppsRow", true},
          {"textColorStyle", QString(c.background) == "Classic" ? "Black text" : "White text"},
          {"collapsedOtherSettingsSections", QStringList{}}});
    settle();
    for (const QString& text : c.present) EXPECT_TRUE(shows(ID::design, text)) << c.background << ": " << text.toStdString();
    for (const QString& text : c.absent) EXPECT_FALSE(shows(ID::design, text)) << c.background << ": " << text.toStdString();
  }
}

TEST_F(OtherTabTest, QuickBackgroundChoicesKeepTheOldLookUntilAfterTheLast) {
  make({{"backgroundStyle", "Classic"}});
  OtherTabModel& model = tab->model();
  model.applyBackgroundStyle(BackgroundStyle::blurredBackground);  // the stored one: nothing held
  EXPECT_FALSE(model.heldBackgroundLayout());

  model.applyBackgroundStyle(BackgroundStyle::realLiquidGlass);
  advance(0.02);
  model.applyBackgroundStyle(BackgroundStyle::darkBlur);
  EXPECT_EQ(settings->backgroundStyle(), BackgroundStyle::darkBlur);
  EXPECT_EQ(model.displayedBackgroundStyle(), BackgroundStyle::blurredBackground);
  EXPECT_EQ(model.displayedTextColorStyle(), TextColorStyle::black);
  advance(0.04);  // 0.06 s after the first choice, 0.04 s after the second
  EXPECT_EQ(model.displayedBackgroundStyle(), BackgroundStyle::blurredBackground);
  advance(0.02);
  EXPECT_EQ(model.displayedBackgroundStyle(), BackgroundStyle::darkBlur);
  EXPECT_EQ(model.displayedTextColorStyle(), TextColorStyle::white);
  settle();
  EXPECT_GE(tab->animatedRebuildCount(), 1);  // the column moved with the change
}

TEST_F(OtherTabTest, LauncherStyleSwitchWithHiddenAndShownLauncherWindow) {
  for (const bool shown : {false, true}) {
    make({{"compactMode", true}, {"macOSLauncherStyle", false}});
    auto launcher = kit::Window::create(QRectF(0, 0, 763, 632));
    launcher->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    if (shown) launcher->orderFront();
    OtherTabModel& model = tab->model();
    model.switchLauncherStyle(true);
    EXPECT_TRUE(model.launcherStyleToggleValue());
    EXPECT_EQ(settings->macOSLauncherStyle(), !shown) << shown;  // with a shown window, after its fade-out
    EXPECT_FALSE(model.displayedMacOSLauncherStyle());           // the rows keep the old style meanwhile
    advance(2.0);
    settle();
    EXPECT_TRUE(settings->macOSLauncherStyle());
    EXPECT_FALSE(model.launcherStyleSwitchTarget());
    EXPECT_FALSE(model.heldMacOSLauncherStyle());
    EXPECT_TRUE(model.displayedMacOSLauncherStyle());
    EXPECT_FALSE(WindowFadeState::shared().launcherStyleSwitchInProgress);
    launcher->close();
    defaults.remove(QStringLiteral("macOSLauncherStyle"));
  }
}

TEST_F(OtherTabTest, TintReadsWhatParsesAndWritesSixOrEightDigits) {
  make();
  OtherTabModel& model = tab->model();
  const struct {
    std::optional<QString> stored;
    QColor shown;
  } reads[] = {
      {std::nullopt, QColor(Qt::transparent)},
      {QStringLiteral("#ff8000"), QColor(255, 128, 0)},
      {QStringLiteral(" 0080FF80 "), QColor(0, 128, 255, 128)},
      {QStringLiteral("#12345"), QColor(Qt::transparent)},
      {QStringLiteral("teal"), QColor(Qt::transparent)},
  };
  for (const auto& r : reads) {
    settings->setLiquidGlassTintHex(r.stored);
    EXPECT_EQ(model.glassTintColor(), r.shown) << r.stored.value_or("none").toStdString();
  }
  // An unreadable tint still counts as stored: "Reset" stays enabled until it is reset.
  EXPECT_TRUE(settings->liquidGlassTintHex().has_value());
  model.resetGlassTint();
  EXPECT_FALSE(defaults.contains(QStringLiteral("liquidGlassTintHex")));

  model.setGlassTintColor(QColor(255, 128, 0, 255));
  EXPECT_EQ(settings->liquidGlassTintHex(), QStringLiteral("#FF8000"));
  server().queueColorPanelResult(QColor(0, 128, 255, 127));
  model.pickGlassTintColor();
  EXPECT_EQ(settings->liquidGlassTintHex(), QStringLiteral("#0080FF7F"));
  model.pickGlassTintColor();  // cancelled: unchanged
  EXPECT_EQ(settings->liquidGlassTintHex(), QStringLiteral("#0080FF7F"));
}

TEST_F(OtherTabTest, ChosenPictureReplacesTheOldBookmarkOrDropsItWhenNoneCanBeMade) {
  QTemporaryDir dir;
  const QString older = dir.filePath("older.png");
  const QString picture = dir.filePath("new.png");
  QImage(4, 4, QImage::Format_ARGB32).save(older);
  QImage(4, 4, QImage::Format_ARGB32).save(picture);
  const QString bookmarkKey = QStringLiteral("CustomBackgroundImageBookmark");
  make({{"customBackgroundImagePath", older}, {bookmarkKey, QUrl::fromLocalFile(older).toEncoded()}});
  OtherTabModel& model = tab->model();

  const struct {
    QUrl chosen;
    bool bookmarkKept;  // a bookmark stored afterwards
    std::optional<QString> path;
  } cases[] = {
      {QUrl::fromLocalFile(picture), true, picture},
      // The file went away between the panel and the bookmark: no bookmark can be made, and the
      // previous one must not name the picture shown.
      {QUrl::fromLocalFile(dir.filePath("gone.png")), false, dir.filePath("gone.png")},
      // Not a file of this machine: nothing changes.
      {QUrl(QStringLiteral("https://example.com/p.png")), false, dir.filePath("gone.png")},
  };
  for (const auto& c : cases) {
    server().queueOpenPanelResult(QList<QUrl>{c.chosen});
    model.chooseBackgroundPicture();
    EXPECT_EQ(defaults.contains(bookmarkKey), c.bookmarkKept) << c.chosen.toString().toStdString();
    EXPECT_EQ(settings->customBackgroundImagePath(), c.path);
  }
  EXPECT_EQ(server().shownOpenPanels().last().message, "Select a background image");
  EXPECT_EQ(server().shownOpenPanels().last().prompt, "Select");
  EXPECT_FALSE(server().shownOpenPanels().last().allowsMultipleSelection);
  EXPECT_EQ(model.currentPictureText(), "Current: gone.png");

  // Cancelled: nothing changes. Removing clears the path and the bookmark, not the style.
  model.chooseBackgroundPicture();
  EXPECT_EQ(settings->customBackgroundImagePath(), dir.filePath("gone.png"));
  const BackgroundStyle style = settings->backgroundStyle();
  model.removeBackgroundPicture();
  EXPECT_FALSE(settings->hasCustomBackgroundImage());
  EXPECT_TRUE(model.currentPictureText().isEmpty());
  EXPECT_EQ(settings->backgroundStyle(), style);
}

TEST_F(OtherTabTest, IconSizeSliderMovesByStopsAndByPercentWithAlt) {
  make({{"collapsedOtherSettingsSections", QStringList{"triggers"}}, {"iconSize", 0.57}});
  settle();
  // The main grid's icon slider (21 stops), scrolled into view; the rows are built again after
  // every release, so it is looked up afresh.
  auto iconSlider = [&]() -> TickMarkedSlider* {
    for (TickMarkedSlider* slider : all<TickMarkedSlider>(tab->section(ID::design).content())) {
      if (slider->maxValue() != 20) continue;
      const QRectF inDocument = slider->convertRectTo(slider->bounds(), &tab->scrollView().stack());
      tab->scrollView().scrollView().scrollToY(std::max(0.0, inDocument.top() - 200));
      settle();
      return slider;
    }
    return nullptr;
  };
  ASSERT_NE(iconSlider(), nullptr);
  EXPECT_NEAR(iconSlider()->doubleValue(), 1.4, 1e-9);  // 57 sits between the stops 55 and 60
  const struct {
    double knobAt;  // in tick units
    bool alt;
    int percent;
  } moves[] = {{11.0, false, 110}, {11.3, true, 113}, {1.4, true, 57}, {3.6, false, 70}};
  for (const auto& m : moves) {
    TickMarkedSlider* icons = iconSlider();
    ASSERT_NE(icons, nullptr);
    server().setModifierFlags(m.alt ? kit::ModifierFlag::option : 0);
    const double x = icons->tickMarkCentreX(0) + (icons->tickMarkCentreX(20) - icons->tickMarkCentreX(0)) * m.knobAt / 20;
    const double y = TickMarkedSlider::height / 2;
    press(*icons, icons->knobRect().center());
    drag(*icons, QPointF(x, y));
    release(*icons, QPointF(x, y));
    settle();
    EXPECT_EQ(settings->iconSizePercent(), m.percent) << m.knobAt << " alt " << m.alt;
  }
  server().setModifierFlags(0);
}

// The background pop-up opens its menu on the press, and the menu takes the release: the rows of
// the chosen style replace the old ones once the menu has closed, without another click.
TEST_F(OtherTabTest, ABackgroundChosenFromThePopUpShowsItsRowsAtOnce) {
  make({{"compactMode", true},
        {"macOSLauncherStyle", false},
        {"backgroundStyle", "Background picture"},
        {"collapsedOtherSettingsSections", QStringList{}}});
  settle();
  ASSERT_TRUE(shows(ID::design, "Select Image"));
  std::vector<BackgroundStylePopUpButton*> popUps = all<BackgroundStylePopUpButton>(tab->section(ID::design).content());
  ASSERT_EQ(popUps.size(), 1u);
  server().setMenuChooser([](kit::Menu& menu) { return menu.itemWithTitle(QStringLiteral("Liquid Glass")); });
  // Through the application, as the platform delivers it, so that the tab sees the press begin.
  server().mouse(kit::EventType::leftMouseDown,
                 window->convertPointToScreen(at(*popUps.front(), popUps.front()->bounds().center())));
  server().setMenuChooser({});
  settle();
  EXPECT_EQ(settings->backgroundStyle(), BackgroundStyle::realLiquidGlass);
  EXPECT_FALSE(tab->isPressHeld());
  advance(OtherTabModel::heldLayoutRelease);  // the old look is held for a moment
  settle();
  EXPECT_TRUE(shows(ID::design, "Transparency"));
  advance(1.0);  // the picture rows' leaving transition
  settle();
  EXPECT_FALSE(shows(ID::design, "Select Image"));
}

}  // namespace
