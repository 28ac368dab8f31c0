// The Options tab's rows coming and going: the transition each row plays under the tab's animations
// (fade, or a move from the top edge with a fade), the rows that stay moving to their new places,
// sections fading their content in and out, the tint's colour well following the colour panel, and
// the help tags of the tab's buttons.

#include "kit/layer.h"
#include "kit/tool_tip_tracker.h"
#include "kit/window_server_testing.h"
#include "other_tab_fixture.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/options_sheets.h"
#include "settingsui/settings_buttons.h"

#include <QTemporaryDir>
#include <functional>
#include <variant>

namespace {

using ID = OtherSettingsSectionID;

// Checks how rows and whole sections of the Options tab animate, by changing a setting and
// sampling layer values on a virtual clock. Rows are found by the identity in their layer's name.
// A leaving row is still a subview of its section's stack but no longer an arranged one, and the
// helpers rely on that difference. Tests change a value, settle so that the tab rebuilds, read the
// starting state, then advance time to the middle and past the end. Views are looked up again
// after a rebuild, since pointers from before may no longer be the rows shown.
class OptionsTransitionsTest : public OtherTabFixture {
 protected:
  SettingsStack& content(ID id) { return tab->section(id).content(); }
  // The row carrying `identity`: an arranged one, or else one still leaving.
  kit::View* row(ID id, const QString& identity) {
    // Searches all subviews, so a null result means that the row is neither arranged nor still
    // animating away.
    for (const kit::ViewPtr& view : content(id).subviews()) {
      if (view->layer()->name() == identity) return view.get();
    }
    return nullptr;
  }
  // False for a row that is playing its leaving transition, although row() still finds it.
  bool arranged(ID id, const QString& identity) {
    for (const kit::ViewPtr& view : content(id).arrangedSubviews()) {
      if (view->layer()->name() == identity) return true;
    }
    return false;
  }
  // Reads the value on screen at the clock's present time, not the final one the layer was set to.
  // The key path must name a number, since std::get throws for any other kind of value.
  static double shown(const kit::View& view, const char* keyPath) {
    const kit::AnimationValue value = view.layer()->presentationValue(QString::fromLatin1(keyPath));
    return std::get<double>(value);
  }
};

TEST_F(OptionsTransitionsTest, RowsThatComeAndGoPlayTheirTransitionOverTheTabsAnimation) {
  struct Case {
    const char* name;
    ID section;
    QVariantMap stored;
    std::function<void()> change;
    const char* identity;
    bool appears;
    bool moves;  // from or to the top edge, besides the fade
  };
  const QVariantMap compactLauncher{{"compactMode", true}, {"macOSLauncherStyle", true}};
  // Takes the map by value, so the shared base map stays as it is; insert replaces a value already
  // stored under the key.
  auto with = [](QVariantMap map, const char* key, const QVariant& value) {
    map.insert(QString::fromLatin1(key), value);
    return map;
  };
  const Case cases[] = {
      {"favourites row switched on", ID::design, with(compactLauncher, "showFavoriteAppsRow", false),
       [this] { settings->setShowFavoriteAppsRow(true); }, "hideFavoriteAppsRowInFolders", true, true},
      {"favourites row switched off", ID::design, with(compactLauncher, "showFavoriteAppsRow", true),
       [this] { settings->setShowFavoriteAppsRow(false); }, "hideFavoriteAppsRowInFolders", false, true},
      {"launcher style note", ID::design, {{"compactMode", true}, {"macOSLauncherStyle", false}},
       [this] { settings->setMacOSLauncherStyle(true); }, "setByLauncherStyle", true, false},
      {"black names lose the shadow row", ID::design, {{"compactMode", false}, {"textColorStyle", "White text"}, {"backgroundStyle", "AppleLaunchpadBlurWallpaper"}},
       [this] { settings->setTextColorStyle(TextColorStyle::black); }, "showAppTitleShadows", false, true},
      {"glass group", ID::design, {{"backgroundStyle", "Classic"}},
       [this] { settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass); }, "liquidGlassSettings", true,
       true},
      {"hot corner options", ID::triggers, {}, [this] { corners->setEnabled(true); }, "hotCornerOptions", true,
       true},
      {"custom shortcut recorder", ID::triggers, {},
       [this] { settings->setOpenShortcut(OpenShortcutType::custom); }, "openShortcutCustom", true, true},
  };
  // Stored values pile up from case to case, because make adds to the same defaults. The earlier
  // cases therefore spell out values their row depends on, while the last two can pass none: no
  // case before them touches the hot corners or the open shortcut. The other of the two sections
  // is collapsed each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(with(c.stored, "collapsedOtherSettingsSections", QStringList{rawValue(c.section) == "design" ? "triggers" : "design"}));
    settle();
    const QString identity = QString::fromLatin1(c.identity);
    // The row must begin in the opposite state, or the change would have nothing to animate.
    ASSERT_EQ(arranged(c.section, identity), !c.appears);
    const int animatedBefore = tab->animatedRebuildCount();
    c.change();
    settle();
    // Exactly one more: a change that rebuilt the rows twice would start the transition over.
    EXPECT_EQ(tab->animatedRebuildCount(), animatedBefore + 1);
    EXPECT_EQ(arranged(c.section, identity), c.appears);
    kit::View* view = row(c.section, identity);
    ASSERT_NE(view, nullptr);
    // At least one, because a single change can make several rows leave together.
    if (!c.appears) {
      EXPECT_GE(content(c.section).leavingSubviewCount(), 1u);
    }

    // Taken while the view surely exists; the move covers one row height, so this is the measure
    // for the shifts below.
    const double height = view->frame().height();
    const double startOpacity = shown(*view, "opacity");
    const double startShift = shown(*view, "transform.translation.y");
    // An appearing row starts transparent and, if it moves, a full height above its place. A
    // leaving row starts opaque and unshifted, so a 30 point row would begin at -30 or at 0.
    EXPECT_NEAR(startOpacity, c.appears ? 0 : 1, 0.01);
    EXPECT_NEAR(startShift, c.appears && c.moves ? -height : 0, 0.01);
    // The wide limits prove that the row is on its way without tying the test to one easing curve.
    advance(OtherTabModel::animationDuration / 2);
    EXPECT_GT(shown(*view, "opacity"), 0.05);
    EXPECT_LT(shown(*view, "opacity"), 0.95);
    if (c.moves) {
      EXPECT_LT(shown(*view, "transform.translation.y"), -1);
      EXPECT_GT(shown(*view, "transform.translation.y"), -height + 1);
    } else {
      EXPECT_NEAR(shown(*view, "transform.translation.y"), 0, 0.01);
    }
    // The extra hundredth carries the clock past the end. A row that left may be destroyed by
    // then, so that branch asks by identity and does not touch view.
    advance(OtherTabModel::animationDuration / 2 + 0.01);
    if (c.appears) {
      EXPECT_NEAR(shown(*view, "opacity"), 1, 0.01);
      EXPECT_NEAR(shown(*view, "transform.translation.y"), 0, 0.01);
    } else {
      // Gone once its transition has ended, with every other row that left.
      EXPECT_EQ(row(c.section, identity), nullptr);
      EXPECT_EQ(content(c.section).leavingSubviewCount(), 0u);
    }
  }
}

TEST_F(OptionsTransitionsTest, RowsBelowMoveFromWhereTheyStoodAndALeavingRowTakesNoClicks) {
  make({{"compactMode", true}, {"macOSLauncherStyle", true}, {"showFavoriteAppsRow", true},
        {"collapsedOtherSettingsSections", QStringList{"triggers"}}});
  settle();
  kit::View* below = row(ID::design, QStringLiteral("stopSearchCursorBlinking"));
  ASSERT_NE(below, nullptr);
  const double before = below->frame().y();
  kit::View* leaving = row(ID::design, QStringLiteral("hideFavoriteAppsRowInFolders"));
  // The frame is in the stack's coordinates and is read before the change, so the point marks
  // where the row was last clickable.
  const QPointF inLeaving = leaving->frame().center();

  settings->setShowFavoriteAppsRow(false);
  settle();
  below = row(ID::design, QStringLiteral("stopSearchCursorBlinking"));
  // The y axis points down here, so a smaller value means that the row moved up to fill the gap.
  const double after = below->frame().y();
  EXPECT_LT(after, before);
  // Shown where it stood, then sliding up into its new place.
  EXPECT_NEAR(shown(*below, "position.y") - below->layer()->position().y(), before - after, 0.5);
  EXPECT_EQ(content(ID::design).leavingSubviewCount(), 1u);
  // hitTest takes a point in the coordinates of the parent view, hence the stack's own origin is
  // added. Either nothing or another row may answer, just not the one leaving.
  kit::View* hit = content(ID::design).hitTest(inLeaving + content(ID::design).frame().topLeft());
  EXPECT_TRUE(hit == nullptr || !hit->isDescendantOf(row(ID::design, QStringLiteral("hideFavoriteAppsRowInFolders"))));
  // Once the time is over the shown and the set position agree, so no offset is left behind.
  advance(OtherTabModel::animationDuration + 0.01);
  EXPECT_NEAR(shown(*below, "position.y"), below->layer()->position().y(), 0.01);
}

TEST_F(OptionsTransitionsTest, ChangesOutsideAnAnimationReplaceRowsAtOnce) {
  make({{"compactMode", true}, {"macOSLauncherStyle", false}, {"collapsedOtherSettingsSections", QStringList{"triggers"}}});
  settle();
  ASSERT_TRUE(arranged(ID::design, QStringLiteral("macOSLauncherStyle")));
  const int animatedBefore = tab->animatedRebuildCount();
  // Not one of the tab's animated values, and not written inside an animation.
  settings->setCompactMode(false);
  settle();
  EXPECT_EQ(tab->animatedRebuildCount(), animatedBefore);
  EXPECT_TRUE(arranged(ID::design, QStringLiteral("hideMenuBarInFullScreen")));
  // Even a leaving row would be found here, so null proves that it went without a transition.
  EXPECT_EQ(row(ID::design, QStringLiteral("macOSLauncherStyle")), nullptr);
  EXPECT_NEAR(shown(*row(ID::design, QStringLiteral("hideMenuBarInFullScreen")), "opacity"), 1, 0.01);

  // The same change written inside an animation plays the rows' transitions with its duration.
  animateEaseInOut(0.2, [&] { settings->setCompactMode(true); });
  settle();
  EXPECT_EQ(tab->animatedRebuildCount(), animatedBefore + 1);
  // Going back to compact mode removes two rows, and both keep fading for the 0.2 s given to the
  // animation rather than for the tab's own duration.
  EXPECT_EQ(content(ID::design).leavingSubviewCount(), 2u);
  advance(0.21);
  EXPECT_EQ(content(ID::design).leavingSubviewCount(), 0u);
}

TEST_F(OptionsTransitionsTest, SectionsFadeTheirContentInAndOutAndEmptyItOnceGone) {
  make({{"collapsedOtherSettingsSections", QStringList{"design", "triggers"}}});
  settle();
  CollapsibleSettingsSection& section = tab->section(ID::triggers);
  // Rows are built when the section opens, before the fade has made anything visible, so the
  // content is already filled at opacity 0.
  section.toggleCollapsed();
  settle();
  EXPECT_FALSE(section.content().isHidden());
  EXPECT_FALSE(section.content().arrangedSubviews().empty());
  EXPECT_NEAR(shown(section.content(), "opacity"), 0, 0.01);
  // The two steps add up to 0.255 s, by which time the fade has to be over; this one samples it
  // near the middle.
  advance(0.125);
  EXPECT_GT(shown(section.content(), "opacity"), 0.05);
  EXPECT_LT(shown(section.content(), "opacity"), 0.95);
  advance(0.13);
  EXPECT_NEAR(shown(section.content(), "opacity"), 1, 0.01);

  section.toggleCollapsed();
  settle();
  // The section counts as collapsed at once, but its content has to stay visible and filled until
  // the fade ends, or the rows would vanish in one frame.
  EXPECT_TRUE(section.isContentLeaving());
  EXPECT_FALSE(section.content().isHidden());
  EXPECT_FALSE(section.content().arrangedSubviews().empty());  // still fading with its rows
  advance(0.125);
  EXPECT_LT(shown(section.content(), "opacity"), 0.95);
  advance(0.13);
  EXPECT_FALSE(section.isContentLeaving());
  EXPECT_TRUE(section.content().isHidden());
  EXPECT_TRUE(section.content().arrangedSubviews().empty());

  // Reopened while it still fades out: it fades back in from where it was, with its rows.
  section.toggleCollapsed();
  settle();
  // Lets the fade in finish, so that the next one starts from full opacity.
  advance(0.26);
  section.toggleCollapsed();
  settle();
  advance(0.1);
  // Sampled 0.1 s into the fade out. Reopening must go on from this value; starting again from 0
  // or 1 would show as a flash.
  const double midway = shown(section.content(), "opacity");
  section.toggleCollapsed();
  settle();
  EXPECT_NEAR(shown(section.content(), "opacity"), midway, 0.05);
  // Long enough for the interrupted fade out to have ended too. Its completion must not hide or
  // empty a section that is open again, which the checks below cover.
  advance(0.3);
  EXPECT_FALSE(section.isCollapsed());
  EXPECT_FALSE(section.content().isHidden());
  EXPECT_FALSE(section.content().arrangedSubviews().empty());
  EXPECT_NEAR(shown(section.content(), "opacity"), 1, 0.01);
}

TEST_F(OptionsTransitionsTest, TintWellShowsTheColourAndFollowsThePanel) {
  make({{"backgroundStyle", "RealLiquidGlass"}, {"liquidGlassTintHex", "#FF8000"},
        {"collapsedOtherSettingsSections", QStringList{"triggers"}}});
  settle();
  // Looks the well up afresh on each call, because a rebuild can replace it, and gives null unless
  // there is exactly one.
  auto well = [this] {
    const auto wells = allUnder<ColorWell>(content(ID::design));
    return wells.size() == 1 ? wells.front() : nullptr;
  };
  ASSERT_NE(well(), nullptr);
  EXPECT_EQ(well()->color(), QColor(255, 128, 0));
  EXPECT_EQ(well()->frame().size(), QSizeF(44, 24));

  // Each colour picked while the panel is open is stored and shown; Cancel puts back the old one.
  QStringList seen;
  QObject::connect(settings.get(), &SettingsManager::settingChanged, [&](const QString& name) {
    if (name == QLatin1String("liquidGlassTintHex")) seen << settings->liquidGlassTintHex().value_or("none");
  });
  // No final colour stands for Cancel, while the list holds the colours tried before it.
  server().queueColorPanelResult(std::nullopt, {QColor(0, 0, 255), QColor(0, 255, 0, 128)});
  well()->performClick();
  EXPECT_EQ(server().lastColorPanelStart(), QColor(255, 128, 0));
  // An opaque colour is written with six digits and a translucent one with eight, alpha last: 128
  // becomes 80. The third entry is the write by which Cancel restores the tint from before the
  // panel opened.
  EXPECT_EQ(seen, (QStringList{"#0000FF", "#00FF0080", "#FF8000"}));
  settle();
  EXPECT_EQ(well()->color(), QColor(255, 128, 0));

  server().queueColorPanelResult(QColor(0, 255, 0), {QColor(0, 255, 0)});
  well()->performClick();
  settle();
  EXPECT_EQ(settings->liquidGlassTintHex(), QStringLiteral("#00FF00"));
  EXPECT_EQ(well()->color(), QColor(0, 255, 0));

  // Without a stored tint, Cancel after trying colours leaves none stored.
  settings->setLiquidGlassTintHex(std::nullopt);
  settle();
  // With no tint stored the well shows a fully transparent colour.
  EXPECT_EQ(well()->color().alpha(), 0);
  server().queueColorPanelResult(std::nullopt, {QColor(10, 20, 30)});
  well()->performClick();
  // Cancel has to remove the value again; merely leaving the last colour tried would keep #0A141E
  // stored.
  EXPECT_FALSE(settings->liquidGlassTintHex().has_value());
}

TEST_F(OptionsTransitionsTest, TheFolderSheetsRemoveButtonShowsItsHelpTagOnHover) {
  QTemporaryDir dir;
  AppManager::CustomAppFolderSettings stored;
  stored.paths = QStringList{dir.path()};
  // The callbacks do nothing, since only the row of the one stored folder matters here.
  auto sheet = std::make_shared<CustomFoldersSheetView>(stored, [] {}, [](const AppManager::CustomAppFolderSettings&) {});
  place(sheet, QRectF(0, 0, 520, 260));
  settle();
  const auto buttons = allUnder<SettingsButton>(*sheet);
  // The button is found by its symbol, and the single folder gives a single row to search.
  const auto remove = std::find_if(buttons.begin(), buttons.end(),
                                   [](SettingsButton* b) { return b->symbolName() == QLatin1String("xmark.circle"); });
  ASSERT_NE(remove, buttons.end());
  // A null target converts to window coordinates; the server then needs the point on the screen.
  const QPointF center = (*remove)->convertPointTo((*remove)->bounds().center(), nullptr);
  server().mouse(kit::EventType::mouseMoved, window->convertPointToScreen(center));
  // The tag shows only after the pointer has rested for this delay, so the clock has to move
  // before it can be checked.
  advance(kit::ToolTipTracker::hoverDelay);
  ASSERT_TRUE(server().visibleToolTip());
  EXPECT_EQ(server().visibleToolTip()->text, QStringLiteral("Remove"));
}

}  // namespace
