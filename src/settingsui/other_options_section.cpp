// The "Other awesome options" section: trackpad gestures with the guide picture, Force Touch,
// click and hold, focus loss, mouse drag, the look of search and folders, the window animation,
// the menu-bar item and Dock menu (disabled where the visibility leaves no item or no icon),
// progress, badges and dots, and keyboard selection.

#include "kit/localized.h"
#include "settings/notification_badge_switch.h"
#include "settings/settings_manager.h"
#include "settings/settings_options.h"
#include "settingsui/option_rows.h"
#include "settingsui/option_section_actions.h"
#include "settingsui/options_sections.h"
#include "settingsui/other_options_reactions.h"
#include "settingsui/tick_marked_slider.h"
#include "settingsui/trackpad_guide_image_button.h"

namespace {

// Looks up a text in this section's own string table. Some callers pass a key such as
// "GestureSensitivityDefault" instead of the wording, so changing the first argument changes the
// lookup, not just the English text.
QString tr(const char* english, const char* comment) { return kit::localized("OtherOptionsSection", english, comment); }

using namespace OptionRows;

// Builds the menu entries in the order of allCases<E>(), so that list decides what the user sees
// first. Each entry carries its enum value as an int; the third field is the raw value when
// symbols are wanted and an empty string otherwise.
template <typename E>
QList<MenuOption> optionsOf(bool withSymbols = false) {
  QList<MenuOption> options;
  for (E value : allCases<E>()) {
    options.push_back({displayName(value), QVariant::fromValue(int(value)), withSymbols ? rawValue(value) : QString()});
  }
  return options;
}

// Makes a menu row for an enum setting out of a getter and setter pair of SettingsManager. E is
// named at the call, which also selects the matching allCases and displayName overloads.
template <typename E>
std::shared_ptr<SettingsStack> enumMenu(const QString& label, SettingsManager& settings, E (SettingsManager::*get)() const,
                                        void (SettingsManager::*set)(E), bool available = true,
                                        const QString& hintText = {}, bool withSymbols = false) {
  // Both directions go through int: the getter wraps the current value just as optionsOf wraps the
  // entries, so the two can be compared, and the setter casts back. QVariant::toInt gives 0 for a
  // value it can't convert, which would store the enumerator numbered 0. The lambdas copy the
  // member pointers but only refer to the settings, so the manager must outlive the row.
  return menuRow(
      label, optionsOf<E>(withSymbols), [&settings, get] { return QVariant::fromValue(int((settings.*get)())); },
      [&settings, set](const QVariant& v) { (settings.*set)(static_cast<E>(v.toInt())); }, available, hintText);
}

// Turns a getter and setter pair into a binding that reads the manager at each call and keeps no
// copy of the value. It refers to the manager without owning it, so the manager has to live as
// long as the control that holds the binding.
Binding<bool> bound(SettingsManager& settings, bool (SettingsManager::*get)() const, void (SettingsManager::*set)(bool)) {
  return {[&settings, get] { return (settings.*get)(); }, [&settings, set](const bool& on) { (settings.*set)(on); }};
}

// A divider line.
class Divider : public SettingsControl {
 public:
  // Takes whatever width it is offered and is always 1 point high; draw fills exactly that strip.
  QSizeF sizeThatFits(double width) const override { return QSizeF(width, 1); }
  void draw(QPainter& painter) override { painter.fillRect(QRectF(0, 0, bounds().width(), 1), style().separator()); }
};

// The trackpad picture with the guide page behind it, scaled to 0.9 and as high as its
// proportions ask at the row's width.
kit::ViewPtr guidePicture(const OptionsSectionContext& context, double width) {
  // The button receives the hover flag as a plain value when it is made. A later change of the
  // state, such as the pause and its end, therefore shows in a picture built after the change.
  auto button = std::make_shared<TrackpadGuideImageButton>(context.state->isTrackpadGuideHoverEnabled(),
                                                           [] { openTrackpadGuidePage(); });
  auto holder = std::make_shared<SettingsStack>();
  holder->setInsets({5, 10, 0, 10});
  // The row's side insets and the holder's own 10 points left and right (the 20) come off the
  // width before scaling. With 400 points remaining, the picture is 360 wide and 360 * 0.625 = 225
  // high. The lower bound of 0 keeps a very narrow width from giving a negative size. If the
  // holder's side insets change, the 20 must change with them.
  const double inner = std::max(0.0, width - 2 * sideInset - 20) * 0.9;
  button->setFrame(QRectF(0, 0, inner, inner * 0.625));
  holder->addArrangedSubview(button);
  return holder;
}

// The gesture options under the switch, present only while gestures are on.
kit::ViewPtr gestureOptions(OptionsSectionContext& context, double width) {
  SettingsManager& settings = context.settings;
  auto options = std::make_shared<SettingsStack>(9);
  // The stack puts 9 points between its blocks. A block that needs more room is wrapped in a stack
  // of its own whose insets add to those 9, which is why several single rows below have a wrapper.
  options->addArrangedSubview(
      checkboxRow(tr("5-finger pinch opening gesture",
                     "Toggle to enable a 5-finger pinch gesture on the trackpad to open Tilefold"),
                  bound(settings, &SettingsManager::enablePinchOpenGesture, &SettingsManager::setEnablePinchOpenGesture)));
  options->addArrangedSubview(checkboxRow(
      tr("5-finger spread closing gesture", "Toggle to enable a 5-finger spread gesture on the trackpad to close Tilefold"),
      bound(settings, &SettingsManager::enableSpreadCloseGesture, &SettingsManager::setEnableSpreadCloseGesture)));
  options->addArrangedSubview(guidePicture(context, width));

  auto five = std::make_shared<SettingsStack>();
  five->setInsets({6, 0, 0, 0});
  five->addArrangedSubview(checkboxRow(
      tr("Require 5 fingers", "Toggle label to require exactly 5 fingers for trackpad gestures"),
      bound(settings, &SettingsManager::requireFiveFingerGestures, &SettingsManager::setRequireFiveFingerGestures)));
  options->addArrangedSubview(five);
  auto explanation = std::make_shared<SettingsStack>();
  explanation->setInsets({1, 10, 0, 10});
  // The first argument is a lookup key, not the sentence to display, so the explanation itself has
  // to come from the string table.
  explanation->addArrangedSubview(hint(tr("Require 5 fingers explanation", "Explanation for require 5 fingers setting")));
  options->addArrangedSubview(explanation);

  auto sensitivity = std::make_shared<SettingsStack>(4);
  auto header = std::make_shared<SettingsStack>();
  header->setInsets({11, 0, 0, 0});
  header->addArrangedSubview(std::make_shared<SettingsText>(
      tr("Gesture sensitivity", "Header for trackpad gesture sensitivity slider"), kit::ControlStyle::body()));
  sensitivity->addArrangedSubview(header);
  // A fixed caption centred above the slider. It isn't bound to the setting and doesn't change as
  // the slider moves.
  auto middle = std::make_shared<SettingsText>(tr("GestureSensitivityDefault", "Default gesture sensitivity label"),
                                               kit::ControlStyle::headline());
  middle->setAlignment(Qt::AlignCenter);
  auto middleRow = std::make_shared<SettingsStack>();
  middleRow->setInsets({4, 0, 0, 0});
  middleRow->addArrangedSubview(middle);
  sensitivity->addArrangedSubview(middleRow);
  // Shared ownership matters here: both slider lambdas copy this pointer, so the actions object
  // lives on with the slider after this function returns.
  auto actions = std::make_shared<OptionSectionActions>(settings);
  // The slider works in doubles while the setting has whole steps, so the value is rounded before
  // it is stored: 2.6 becomes 3. Positions run from 0 to the highest one inclusive, which makes
  // highest + 1 of them; with a highest of 4 that is 5 positions. Both counts are derived from the
  // same constant and must stay in step with the range.
  auto slider = std::make_shared<TickMarkedSlider>(
      Binding<double>{[actions] { return actions->gestureSensitivityPosition(); },
                      [actions](const double& value) { actions->setGestureSensitivity(std::round(value)); }},
      0, OptionSectionActions::gestureSensitivityHighest, OptionSectionActions::gestureSensitivityHighest + 1,
      OptionSectionActions::gestureSensitivityHighest + 1);
  auto sliderRow = std::make_shared<SettingsStack>();
  sliderRow->setInsets({0, 10, 0, 10});
  sliderRow->addArrangedSubview(slider);
  sensitivity->addArrangedSubview(sliderRow);
  auto ends = std::make_shared<SettingsRow>(4);
  // The two ends are plain buttons used for their tinted text and symbol, and their action is an
  // empty function. The harder end leads and the easier end trails, matching a slider whose lowest
  // position is the least sensitive.
  auto harder = std::make_shared<SettingsButton>(SettingsButton::Kind::plain, tr("Harder to trigger", "Label for lower gesture sensitivity"),
                                                 std::function<void()>{}, QStringLiteral("hand.pinch"));
  harder->setTint(QColor(255, 59, 48));
  auto easier = std::make_shared<SettingsButton>(SettingsButton::Kind::plain, tr("Easier to trigger", "Label for higher gesture sensitivity"),
                                                 std::function<void()>{}, QStringLiteral("hand.pinch"));
  easier->setTint(QColor(52, 199, 89));
  ends->addLeading(harder);
  ends->addTrailing(easier);
  auto endsRow = std::make_shared<SettingsStack>();
  endsRow->setInsets({4, 10, 0, 10});
  endsRow->addArrangedSubview(ends);
  sensitivity->addArrangedSubview(endsRow);
  options->addArrangedSubview(sensitivity);

  auto dynamic = std::make_shared<SettingsStack>();
  dynamic->setInsets({15, 0, 0, 0});
  dynamic->addArrangedSubview(checkboxRow(
      tr("Dynamic animation", "Toggle label for dynamic Tilefold window animation based on gesture speed"),
      bound(settings, &SettingsManager::dynamicGestureAnimation, &SettingsManager::setDynamicGestureAnimation)));
  options->addArrangedSubview(dynamic);
  // Closes the gesture block with a line. Since it belongs to this stack, it disappears together
  // with the gesture options when gestures are off.
  auto divider = std::make_shared<SettingsStack>();
  divider->setInsets({18, 10, 0, 10});
  divider->addArrangedSubview(std::make_shared<Divider>());
  options->addArrangedSubview(divider);
  return options;
}

}  // namespace

// Builds the section's rows from top to bottom as a snapshot. Controls read and write the settings
// through bindings, but which rows exist, their spacing, the heading's colour and what is disabled
// are decided from the values read during this call. After a change to the gestures switch or the
// visibility, the rows have to be built again to match.
OptionsSectionRows otherOptionsSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  const double width = context.contentWidth;
  OptionsSectionRows rows;
  // The blocks stand 14 points apart; each says how much room it keeps below itself beyond that.
  auto add = [&](kit::ViewPtr block, double below, double above = 0) {
    // The order of the add calls is the order on screen. A block with 10 below ends up 14 + 10 =
    // 24 points from the next one, unless that one also asks for room above.
    rows.push_back(inset(std::move(block), width, above, below));
  };

  // Block 1: the gestures switch with its text.
  const bool gestures = settings.enableTrackpadGestures();
  auto gesturesRow = std::make_shared<SettingsRow>(8);
  // The setter runs inside a 0.2 second ease-in-out animation, because this switch makes the whole
  // gesture block come or go. The other settings in this section are stored without one.
  gesturesRow->addLeading(std::make_shared<SettingsSwitch>(Binding<bool>{
      [&settings] { return settings.enableTrackpadGestures(); },
      [&settings](const bool& on) { animateEaseInOut(0.2, [&] { settings.setEnableTrackpadGestures(on); }); }}));
  const auto look = SettingsControl::style();
  gesturesRow->addLeading(std::make_shared<SettingsText>(
      tr("Enable trackpad gestures", "Master toggle to enable/disable all trackpad gestures"),
      kit::ControlStyle::headline(), gestures ? look.label() : look.secondaryLabel()));
  // With gestures on, 14 + 12 = 26 points separate the switch from its options; with them off, 14
  // + 6 = 20 separate it from the Force Touch menu.
  add(gesturesRow, gestures ? 12 : 6, 2);
  // Left out entirely when gestures are off, not just disabled. The section then has 22 rows
  // instead of 23 and everything after this point moves up by one index, so rows shouldn't be
  // looked up by position.
  if (gestures) add(gestureOptions(context, width), 4);

  add(enumMenu<ForceTouchAction>(tr("Force Touch actions", "Force Touch actions label"), settings,
                                 &SettingsManager::forceTouchAction, &SettingsManager::setForceTouchAction),
      10);
  add(checkboxRow(tr("Click and hold apps to enter jiggle mode",
                     "Toggle to allow click-and-hold on app icons to enter jiggle mode"),
                  bound(settings, &SettingsManager::clickAndHoldToEnterDragDropMode,
                        &SettingsManager::setClickAndHoldToEnterDragDropMode)),
      7);
  add(checkboxRow(tr("Close Tilefold when focus is lost", "Toggle to close app when another app becomes active"),
                  bound(settings, &SettingsManager::closeOnFocusLost, &SettingsManager::setCloseOnFocusLost)),
      7);
  add(enumMenu<MouseDragAction>(tr("Mouse drag action", "What dragging with the mouse over empty space of the app grid does"),
                                settings, &SettingsManager::mouseDragAction, &SettingsManager::setMouseDragAction),
      10);

  // Blocks 7 to 22: appearance, menus and badges.
  add(checkboxRow(tr("Launchpad style search box", "Toggle to use a Launchpad-like search box design"),
                  bound(settings, &SettingsManager::launchpadStyleSearchBox, &SettingsManager::setLaunchpadStyleSearchBox)),
      7);
  add(checkboxRow(tr("Launchpad style folder size", "Toggle to use a bigger Launchpad-like folder box in full screen mode"),
                  bound(settings, &SettingsManager::launchpadStyleFolderSize, &SettingsManager::setLaunchpadStyleFolderSize)),
      7);
  add(checkboxRow(tr("Launchpad style folder animation",
                     "Toggle to open/close folders with a Launchpad-like zoom from the folder tile in full screen mode"),
                  bound(settings, &SettingsManager::launchpadStyleFolderAnimation,
                        &SettingsManager::setLaunchpadStyleFolderAnimation)),
      7);
  add(checkboxRow(tr("Dragging icons to Dock", "Toggle to allow dragging app icons to the Dock"),
                  bound(settings, &SettingsManager::draggingIconsToDock, &SettingsManager::setDraggingIconsToDock)),
      7);
  add(checkboxRow(tr("Make page indicators darker", "Toggle to make non-current page indicator dots darker"),
                  bound(settings, &SettingsManager::darkerPageIndicatorDots, &SettingsManager::setDarkerPageIndicatorDots)),
      7);
  add(checkboxRow(tr("Show dynamic icon for the Calendar app", "Toggle to show today’s date on the Calendar.app icon"),
                  bound(settings, &SettingsManager::showDynamicCalendarIcon, &SettingsManager::setShowDynamicCalendarIcon)),
      10);
  add(enumMenu<LaunchAnimationStyle>(tr("Animation on window launch and close", "Animation on window launch and close label"),
                                     settings, &SettingsManager::launchAnimationStyle,
                                     &SettingsManager::setLaunchAnimationStyle),
      10);
  add(enumMenu<FolderPersistenceOnLaunch>(
          tr("Folder persistence on Tilefold launch", "Folder persistence on Tilefold launch label"), settings,
          &SettingsManager::folderPersistenceOnLaunch, &SettingsManager::setFolderPersistenceOnLaunch),
      10);

  // The menu-bar item and the Dock icon the visibility setting leaves.
  const TilefoldVisibility visibility = settings.tilefoldVisibility();
  // The two flags are independent. For dockOnly the menu-bar rows are disabled and the Dock rows
  // enabled, for menuBarOnly it is the other way round, for dockAndMenuBar all are enabled, and a
  // visibility outside these three disables both groups. A new visibility value has to be added to
  // each test it should satisfy.
  const bool hasMenuBarItem =
      visibility == TilefoldVisibility::dockAndMenuBar || visibility == TilefoldVisibility::menuBarOnly;
  const bool hasDockIcon = visibility == TilefoldVisibility::dockOnly || visibility == TilefoldVisibility::dockAndMenuBar;
  // The one menu here that asks for symbols: the raw value of each MenuBarIcon goes into its entry
  // as the symbol. The empty braces only skip the hint argument to reach that last parameter.
  add(enumMenu<MenuBarIcon>(tr("Menu bar icon", "Menu bar icon label"), settings, &SettingsManager::menuBarIcon,
                            &SettingsManager::setMenuBarIcon, hasMenuBarItem, {}, true),
      10);
  // While there is no menu-bar item, the row stays in place but is unavailable, and a hint gives
  // the reason. With an item the hint is an empty string. The Dock menu row below follows the same
  // pattern with hasDockIcon.
  add(enumMenu<MenuBarAppsListMode>(
          tr("Apps list in the menu bar", "Apps list in menu bar label"), settings, &SettingsManager::menuBarAppsListMode,
          &SettingsManager::setMenuBarAppsListMode, hasMenuBarItem,
          hasMenuBarItem ? QString()
                         : tr("Menu bar apps list visibility hint", "Hint when Tilefold menu bar item is disabled")),
      10);
  add(enumMenu<DockIconContextMenuMode>(
          tr("Dock icon context menu", "Dock icon context menu label"), settings,
          &SettingsManager::dockIconContextMenuMode, &SettingsManager::setDockIconContextMenuMode, hasDockIcon,
          hasDockIcon ? QString() : tr("Dock icon context menu visibility hint", "Hint when Tilefold Dock icon is disabled")),
      10);
  // Depends on the Dock icon like the menu above, but passes no hint of its own, so the reason is
  // given once for both.
  add(checkboxRow(tr("Show more options in the Dock", "Show About, Settings, and Open at login in the Dock menu"),
                  bound(settings, &SettingsManager::showMoreOptionsInTheDock, &SettingsManager::setShowMoreOptionsInTheDock),
                  hasDockIcon),
      10);
  add(checkboxRow(tr("Show more options in the context menus",
                     "Show in Finder, Get Info and Quick Look in the context menus of apps"),
                  bound(settings, &SettingsManager::showMoreOptionsInContextMenus,
                        &SettingsManager::setShowMoreOptionsInContextMenus)),
      10);
  add(checkboxRow(tr("Show the progress of app updates and installations (Mac App Store)",
                     "Launchpad-style App Store update progress toggle"),
                  bound(settings, &SettingsManager::showDockUpdateProgress, &SettingsManager::setShowDockUpdateProgress)),
      10);
  // The binding is written out because the change goes through showNotificationBadgesToggle and
  // not through a set method like its neighbours. Keep that call when tidying these rows into the
  // common form.
  add(checkboxRow(tr("Show notifications badges", "Show notification badges toggle"),
                  {[&settings] { return settings.showNotificationBadges(); },
                   [&settings](const bool& on) { settings.showNotificationBadgesToggle(on); }}),
      7);
  add(checkboxRow(tr("Show dots for recently updated (30 days) and TestFlight apps", "Show update and TestFlight dots toggle"),
                  bound(settings, &SettingsManager::showUpdateDots, &SettingsManager::setShowUpdateDots)),
      7);

  // Block 23: keyboard selection; switched on, the tab scrolls it into view (OtherTabView).
  auto keyboard = checkboxRow(tr("Select apps with keyboard", "Keyboard selection toggle"),
                              bound(settings, &SettingsManager::enableKeyboardSelection,
                                    &SettingsManager::setEnableKeyboardSelection));
  // The layer's name is the identity that revealKeyboardSelectionRow passes to the tab's scroll,
  // so both must use the same constant. It is set on the checkbox row itself, before add wraps it
  // with its insets, and a search by name has to look inside the wrapper.
  keyboard->layer()->setName(keyboardSelectionRowIdentity);
  add(keyboard, 5);
  return rows;
}
