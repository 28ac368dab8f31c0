// The Design section: the window mode (compact-mode switch with its relaunch confirmation, the
// compact window's launcher-style rows, the two full-screen rows), the background style with the
// groups of the style on show (Liquid Glass, wallpaper blur, picture), the icon and name sizes and
// the names' colour. Rows that depend on the background or the launcher style follow the values
// the tab holds while a change of them applies.

#include "kit/localized.h"
#include "settings/settings_manager.h"
#include "settings/slider_value_mapping.h"
#include "settingsui/background_style_menu.h"
#include "settingsui/option_rows.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/tick_marked_slider.h"
#include "settingsui/toggle_controls.h"

#include <QUrl>
#include <span>

namespace {

// The local tr fixes the context, so the calls below pass just the English text and its comment.
QString tr(const char* english, const char* comment) { return kit::localized("DesignSection", english, comment); }

using namespace OptionRows;

// A setting's two sides as a binding.
template <typename T>
Binding<T> bind(SettingsManager& s, T (SettingsManager::*get)() const, void (SettingsManager::*set)(T)) {
  // The settings object is held by reference and the two member pointers by value, so the binding
  // may outlive this call but not `s`. The getter runs at each read; nothing is cached here.
  return Binding<T>{[&s, get] { return (s.*get)(); }, [&s, set](const T& v) { (s.*set)(v); }};
}

// A pop-up menu over every case of an option enumeration, 200 points wide and indented 14.
template <typename E>
std::shared_ptr<SettingsStack> optionMenu(std::function<E()> selected, std::function<void(E)> choose,
                                          bool available = true) {
  // Each item carries the case's number, and the chosen number is cast back to the enumeration:
  // the case numbered 2 goes out as 2 and comes back as that same case. The title is not used for
  // this, so it can be translated freely.
  QList<MenuOption> options;
  for (E option : allCases<E>()) options.append({displayName(option), static_cast<int>(option), {}});
  return menuRow({}, options, [selected] { return QVariant(static_cast<int>(selected())); },
                 [choose](const QVariant& value) { choose(static_cast<E>(value.toInt())); }, available);
}

// Text, flexible space and a switch.
std::shared_ptr<SettingsRow> switchRow(const QString& label, Binding<bool> isOn) {
  auto row = std::make_shared<SettingsRow>(8);
  row->addLeading(std::make_shared<SettingsText>(label, kit::ControlStyle::body()));
  row->addTrailing(std::make_shared<SettingsSwitch>(std::move(isOn)));
  return row;
}

std::shared_ptr<SettingsText> secondaryNote(const QString& text, double opacity = 0.9) {
  auto note = hint(text);
  note->layer()->setOpacity(opacity);
  return note;
}

// --- Window mode ---------------------------------------------------------------------------------

void windowModeRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  // Which rows exist is settled here from the mode and style at the time of the call; the bindings
  // pass values but add or remove no row. Full-screen mode gives three rows, compact mode four
  // without the launcher style, and seven with it and the favorites row on.
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();

  // The switch only asks: the confirmed change relaunches the program.
  auto compactRow = std::make_shared<SettingsRow>(8);
  // The getter goes on reading the stored mode, so after a cancelled confirmation the binding
  // still gives the old state.
  compactRow->addLeading(std::make_shared<SettingsSwitch>(
      Binding<bool>{[&s] { return s.compactMode(); }, [&model](const bool& on) { model.compactModeToggle(on); }}));
  QFont bold = kit::ControlStyle::body();
  bold.setBold(true);
  const kit::ControlStyle style = SettingsControl::style();
  compactRow->addLeading(std::make_shared<SettingsText>(tr("Compact mode", "Compact mode toggle"), bold,
                                                        s.compactMode() ? style.label() : style.secondaryLabel()));
  rows.push_back(identified(inset(compactRow, width, 3, 9), QStringLiteral("compactMode")));

  if (s.compactMode()) {
    // Captures by reference, which holds because each call happens inside this block. `top` is the
    // space above the row: 0 for the first check box and -4 for the others, which draws them
    // closer together.
    auto toggle = [&](const char* identity, const QString& label, Binding<bool> isOn, double top,
                      RowTransition transition) {
      rows.push_back(identified(inset(checkboxRow(label, std::move(isOn)), width, top, 9), QString::fromLatin1(identity),
                                transition));
    };
    constexpr RowTransition fade = RowTransition::opacity;
    constexpr RowTransition move = RowTransition::moveFromTop;
    toggle("macOSLauncherStyle", tr("macOS launcher style", "Compact mode: window styled like Apps.app of macOS 26"),
           Binding<bool>{[&model] { return model.launcherStyleToggleValue(); },
                         [&model](const bool& on) { model.switchLauncherStyle(on); }},
           0, fade);
    if (model.shownLauncherStyle()) {
      toggle("showFavoriteAppsRow",
             tr("Show row with favorite apps", "macOS launcher style: row of the most launched apps under the folders bar"),
             bind(s, &SettingsManager::showFavoriteAppsRow, &SettingsManager::setShowFavoriteAppsRow), -4, move);
      // Nested twice: hiding the favorites row in folders has a meaning only while that row is
      // shown, which in turn needs the launcher style.
      if (s.showFavoriteAppsRow()) {
        toggle("hideFavoriteAppsRowInFolders",
               tr("Hide the row with favorite apps in folders",
                  "macOS launcher style: the favorite apps row slides away while a folder is open"),
               bind(s, &SettingsManager::hideFavoriteAppsRowInFolders, &SettingsManager::setHideFavoriteAppsRowInFolders),
               -4, move);
      }
      toggle("stopSearchCursorBlinking",
             tr("Stop cursor and app rows from blinking",
                "macOS launcher style: the search field shows a steady caret, and none while empty; list rows get "
                "no hover fill"),
             bind(s, &SettingsManager::stopSearchCursorBlinking, &SettingsManager::setStopSearchCursorBlinking), -4, move);
    }
    toggle("unifiedFoldersBar", tr("Unified folders bar in folders", "Unified folders bar toggle"),
           bind(s, &SettingsManager::unifiedFoldersBar, &SettingsManager::setUnifiedFoldersBar), -4, fade);
    toggle("compactFoldersAnimation", tr("Folders animation", "Compact mode folder open/close/switch animation toggle"),
           bind(s, &SettingsManager::compactFoldersAnimation, &SettingsManager::setCompactFoldersAnimation), -4, fade);
  } else {
    rows.push_back(identified(inset(checkboxRow(tr("Hide the menu bar", "Hide the menu bar toggle (full screen mode)"),
                                                bind(s, &SettingsManager::hideMenuBarInFullScreen,
                                                     &SettingsManager::setHideMenuBarInFullScreen)),
                                    width, -2, 9),
                              QStringLiteral("hideMenuBarInFullScreen")));
    rows.push_back(identified(inset(checkboxRow(tr("Show and hide Dock like in Launchpad",
                                                   "Launchpad-like Dock behavior toggle (full screen mode)"),
                                                bind(s, &SettingsManager::launchpadDockBehavior,
                                                     &SettingsManager::setLaunchpadDockBehavior)),
                                    width, -2, 9),
                              QStringLiteral("launchpadDockBehavior")));
  }
}

// --- Background style ----------------------------------------------------------------------------

void backgroundStyleRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  // Both values come from the model's displayed state, not from the settings, while the button
  // below reads the stored style. The two can differ while a change applies.
  const bool launcherStyle = model.displayedMacOSLauncherStyle();
  const BackgroundStyle shown = model.displayedBackgroundStyle();

  rows.push_back(identified(inset(heading(tr("Background style", "Background style header")), width, 4),
                            QStringLiteral("backgroundStyleHeader")));
  if (launcherStyle) {
    rows.push_back(identified(inset(secondaryNote(tr("Set by macOS launcher style",
                                                     "Background style and text color are chosen by the macOS "
                                                     "launcher style of compact mode")),
                                    width),
                              QStringLiteral("setByLauncherStyle")));
  }
  // A choice goes to applyBackgroundStyle rather than to the setter, and the button has by then
  // replaced a Liquid Glass choice on a system without it.
  auto button = std::make_shared<BackgroundStylePopUpButton>(Binding<BackgroundStyle>{
      [&s] { return s.backgroundStyle(); }, [&model](const BackgroundStyle& style) { model.applyBackgroundStyle(style); }});
  setAvailable(*button, !launcherStyle);
  auto styleRow = std::make_shared<SettingsRow>(16);
  styleRow->addItem({button, menuWidth, false, false, 22});
  // These are the three styles for which designSection adds rows of their own; they get 10 points
  // below the menu, the others 8. A new style with its own rows belongs in both places.
  const bool tallPadding = shown == BackgroundStyle::realLiquidGlass ||
                           shown == BackgroundStyle::appleLaunchpadBlur || shown == BackgroundStyle::colorfulBlur;
  rows.push_back(identified(inset(styleRow, width, 0, tallPadding ? 10 : 8), QStringLiteral("backgroundStyle")));
}

void liquidGlassRows(OtherTabView& tab, OptionsSectionRows& section, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  const bool compact = s.compactMode();
  // Collected apart from `section`, because the whole list is handed to group() at the end and
  // enters the section as one entry with one identity.
  OptionsSectionRows rows;

  auto folderIcons = checkboxRow(tr("Liquid Glass folder icons",
                                    "Toggle to use Liquid Glass material on full-screen folder tiles"),
                                 bind(s, &SettingsManager::liquidGlassFolderIcons, &SettingsManager::setLiquidGlassFolderIcons),
                                 !compact);
  rows.push_back(inset(folderIcons, width, 0, 5));

  auto labels = std::make_shared<SettingsRow>();
  labels->addLeading(std::make_shared<SettingsText>(tr("Transparency", "Liquid Glass transparency slider label")));
  // The text is worked out from the setting by a function, not fixed at build time, so a value of
  // 40 reads "40%" and can follow the slider.
  labels->addTrailing(std::make_shared<BoundText>([&s] { return QStringLiteral("%1%").arg(s.liquidGlassTransparency()); },
                                                  kit::ControlStyle::font(kit::ControlStyle::systemFontSize, QFont::Medium)));
  rows.push_back(inset(labels, width));
  // The scale has no marked stops and 101 fine positions, one for each whole percent from 0 to 100
  // with both ends counted.
  auto transparency = std::make_shared<TickMarkedSlider>(
      Binding<double>{[&s] { return double(s.liquidGlassTransparency()); },
                      [&model](const double& value) { model.setGlassTransparencyFromSlider(value); }},
      0, 100, 0, 101);
  rows.push_back(inset(transparency, width));

  auto tint = std::make_shared<SettingsRow>(12);
  tint->addLeading(std::make_shared<SettingsText>(tr("Tint color", "Liquid Glass tint color label")));
  auto well = std::make_shared<ColorWell>([&model] { return model.glassTintColor(); },
                                          [&model] { model.pickGlassTintColor(); });
  well->setFixedSize(QSizeF(44, 24));
  tint->addTrailing(well);
  auto reset = std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Reset", "Reset liquid glass tint color"),
                                                [&model] { model.resetGlassTint(); });
  // An empty optional means that no tint is stored, so there is nothing to reset. The state is
  // taken when the row is built.
  reset->setEnabled(s.liquidGlassTintHex().has_value());
  tint->addTrailing(reset);
  rows.push_back(inset(tint, width, 2));

  rows.push_back(inset(hint(tr("Liquid Glass settings preview hint",
                               "Hint that Liquid Glass styles should be previewed from the Service menu")),
                       width, 5));

  // Called inside this function only, so it can capture `rows` by reference. The menu's functions
  // live on with the control, however, and must copy `get` and `set`, which are parameters and end
  // with the call.
  auto material = [&](const QString& label, LiquidGlassMaterial (SettingsManager::*get)() const,
                      void (SettingsManager::*set)(LiquidGlassMaterial), bool available, double top, double bottom) {
    auto block = std::make_shared<SettingsStack>(12);
    block->addArrangedSubview(std::make_shared<SettingsText>(label));
    block->addArrangedSubview(optionMenu<LiquidGlassMaterial>([&s, get] { return (s.*get)(); },
                                                              [&s, set](LiquidGlassMaterial m) { (s.*set)(m); }, available));
    // The menu is made unavailable by optionMenu; fading the whole block dims its label along with
    // it.
    if (!available) block->layer()->setOpacity(0.5);
    rows.push_back(inset(block, width, top, bottom));
  };
  material(tr("Main window background", "Liquid Glass main window material label"),
           &SettingsManager::liquidGlassMainWindowMaterial, &SettingsManager::setLiquidGlassMainWindowMaterial, true, 7, 0);
  material(tr("Folders background", "Liquid Glass folders material label"),
           &SettingsManager::liquidGlassFoldersBackgroundMaterial,
           &SettingsManager::setLiquidGlassFoldersBackgroundMaterial, !compact, 2, 5);
  section.push_back(group(rows, width, 10, 10, QStringLiteral("liquidGlassSettings"), RowTransition::moveFromTop));
}

void wallpaperRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  OtherTabModel& model = tab.model();
  // The two rows of this style enter the section one by one, each with an identity of its own,
  // unlike the Liquid Glass and picture options, which are wrapped in a group.
  auto hintRow = std::make_shared<SettingsStack>();
  hintRow->setInsets({0, 14, 0, 0});
  hintRow->addArrangedSubview(hint(tr("Dynamic wallpaper hint", "Hint shown for Apple Launchpad blur background style")));
  rows.push_back(identified(inset(hintRow, width, 0, 6), QStringLiteral("wallpaperHint"), RowTransition::moveFromTop));
  auto refresh = buttonRow(QStringLiteral("arrow.clockwise"), tr("Refresh", "Refresh button"),
                           [&model] { model.refreshWallpaper(); });
  rows.push_back(identified(inset(refresh, width, 0, 18), QStringLiteral("wallpaperRefresh"), RowTransition::moveFromTop));
}

void pictureRows(OtherTabView& tab, OptionsSectionRows& section, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  // Read once, so that the button title, the Remove button and the caption describe the same
  // state. Without a picture the group has five rows, the buttons and four switches; with one, the
  // caption makes six.
  const bool hasPicture = s.hasCustomBackgroundImage();
  OptionsSectionRows rows;

  auto buttons = std::make_shared<SettingsRow>();
  buttons->addLeading(std::make_shared<SettingsButton>(
      SettingsButton::Kind::push, hasPicture ? tr("Change Image", "Image button") : tr("Select Image", "Image button"),
      [&model] { model.chooseBackgroundPicture(); }, QStringLiteral("photo")));
  if (hasPicture) {
    buttons->addLeading(std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Remove", "Remove button"),
                                                         [&model] { model.removeBackgroundPicture(); },
                                                         QStringLiteral("trash")));
  }
  rows.push_back(inset(buttons, width));
  if (hasPicture) {
    rows.push_back(inset(std::make_shared<SettingsText>(model.currentPictureText(), kit::ControlStyle::caption(),
                                                        SettingsControl::style().secondaryLabel()),
                         width));
  }
  using Effect = bool (SettingsManager::*)() const;
  using SetEffect = void (SettingsManager::*)(bool);
  // One entry per switch, in the order shown. An effect is added by a new entry with its two
  // member pointers; the loop below turns each into a row bound to its setting.
  const struct {
    const char* label;
    const char* comment;
    Effect get;
    SetEffect set;
  } effects[] = {
      {"Image dimming", "Dim background image toggle", &SettingsManager::imageDimmingEnabled,
       &SettingsManager::setImageDimmingEnabled},
      {"Image lightening", "Lighten background image toggle", &SettingsManager::imageLighteningEnabled,
       &SettingsManager::setImageLighteningEnabled},
      {"Apply Blur", "Blur toggle", &SettingsManager::applyBlur, &SettingsManager::setApplyBlur},
      {"Apply Launchpad blur", "Launchpad blur toggle", &SettingsManager::applyLaunchpadBlurToBackgroundImage,
       &SettingsManager::setApplyLaunchpadBlurToBackgroundImage},
  };
  for (const auto& effect : effects) {
    rows.push_back(inset(switchRow(tr(effect.label, effect.comment), bind(s, effect.get, effect.set)), width));
  }
  section.push_back(group(rows, width, 12, 12, QStringLiteral("backgroundPicture"), RowTransition::moveFromTop));
}

// --- Sizes and names -----------------------------------------------------------------------------

struct SizeRow {
  // Describes one size slider for both row builders. The getter and setter deal in whole percent,
  // not in slider positions.
  int (SettingsManager::*get)() const;
  void (SettingsManager::*set)(int);
  // Referred to, not copied. sizeSliderRow keeps a span over the same numbers inside the slider's
  // functions, so the list has to outlive the slider and must not be reallocated meanwhile.
  const QList<int>& stops;
  int minimum, maximum;
  // A part of the distance between two neighbouring stops: 0.1 gives ten fine steps in each gap,
  // 0.05 twenty.
  double fineStep;
  bool icons;
};

int fineTickCount(int stops, double fineStep) {
  // Counts the gaps between stops, divides them into fine steps and adds one for the closing tick:
  // 5 stops at 0.1 give 4 / 0.1 = 40 steps and 41 ticks, at 0.05 they give 80 and 81. Rounding
  // comes before the cast because the quotient may fall just short of a whole number and would
  // lose a tick. `fineStep` must not be zero.
  return static_cast<int>(std::round((stops - 1) / fineStep)) + 1;
}

kit::ViewPtr sizeLabelsRow(SettingsManager& s, const SizeRow& row, double width) {
  const kit::ControlStyle style = SettingsControl::style();
  auto labels = std::make_shared<SettingsRow>(0);
  // The end captions are fixed texts and do not follow `row.minimum` and `row.maximum`; a changed
  // range needs new captions here as well.
  labels->addLeading(std::make_shared<SettingsText>(
      row.icons ? tr("50%", "Icon size minimum") : tr("50%", "Name size minimum"), kit::ControlStyle::caption(),
      style.secondaryLabel()));
  auto value = std::make_shared<BoundText>(
      [&s, get = row.get] { return tr("%1%", "Size slider value").arg((s.*get)()); },
      kit::ControlStyle::font(kit::ControlStyle::systemFontSize, QFont::Medium));
  value->setAlignment(Qt::AlignCenter);
  labels->addStretching(value);
  labels->addTrailing(std::make_shared<SettingsText>(
      row.icons ? tr("200%", "Icon size maximum") : tr("150%", "Name size maximum"), kit::ControlStyle::caption(),
      style.secondaryLabel()));
  return inset(labels, width);
}

kit::ViewPtr sizeSliderRow(SettingsManager& s, const SizeRow& row, double width, bool available) {
  // The slider works in stop numbers, not in percent: with 7 stops it runs from 0 to 6 with 7
  // ticks, and a fine step of 0.1 makes 61 fine ones. An empty table would turn the upper end into
  // -1.
  const int n = static_cast<int>(row.stops.size());
  const std::span<const int> stops(row.stops.constData(), row.stops.size());
  const IntSettingBinding value{[&s, get = row.get] { return (s.*get)(); }, [&s, set = row.set](int v) { (s.*set)(v); }};
  const int minimum = row.minimum;
  const int maximum = row.maximum;
  // The two binding functions translate between the stored percent and the position by way of the
  // stop table. They hold copies, since `row` does not last as long as the slider. The last
  // argument mirrors the slider's editing state into isSliderTracking.
  auto slider = std::make_shared<TickMarkedSlider>(
      Binding<double>{[value, stops] { return stopTableSliderPosition(value, stops); },
                      [value, stops, minimum, maximum](const double& position) {
                        // The Option key is looked up at each commit, not when the row is built,
                        // so its state may change in the middle of a drag.
                        commitStopTableSliderPosition(position, value, stops, minimum, maximum, optionKeyHeld());
                      }},
      0, n - 1, n, fineTickCount(n, row.fineStep), [&s](bool editing) { s.isSliderTracking = editing; });
  setAvailable(*slider, available);
  return inset(slider, width);
}

void iconSizeRows(OtherTabView& tab, OptionsSectionRows& section, double width) {
  SettingsManager& s = tab.model().settings();
  // Compact mode shows the main size rows as unavailable under a note and leaves the folder ones
  // out: four rows, against six in full-screen mode.
  const bool compact = s.compactMode();
  OptionsSectionRows rows;
  rows.push_back(inset(heading(tr("App icons size", "App icons size header")), width, 7));
  if (compact) {
    rows.push_back(inset(secondaryNote(tr("Not available in compact mode. To make app icons bigger or smaller, just "
                                          "change the window size",
                                          "Compact mode message for App icons size section")),
                         width));
  }
  const SizeRow main{&SettingsManager::iconSizePercent, &SettingsManager::setIconSizePercent,
                     SettingsManager::iconSizePercentSteps(), 50, 200, 0.1, true};
  auto labels = sizeLabelsRow(s, main, width);
  // The slider is switched off through setAvailable; the captions above it are dimmed to half here
  // to go with it.
  labels->layer()->setOpacity(compact ? 0.5 : 1);
  rows.push_back(labels);
  rows.push_back(sizeSliderRow(s, main, width, !compact));
  if (!compact) {
    rows.push_back(inset(heading(tr("App icons size in folders", "Folder app icons size slider")), width, 4));
    const SizeRow folder{&SettingsManager::folderIconSizePercent, &SettingsManager::setFolderIconSizePercent,
                         SettingsManager::iconSizePercentSteps(), 50, 200, 0.1, true};
    rows.push_back(sizeLabelsRow(s, folder, width));
    rows.push_back(sizeSliderRow(s, folder, width, true));
  }
  section.push_back(group(rows, width, 12, 1, QStringLiteral("iconSize"), RowTransition::moveFromTop));
}

void appNamesRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  const bool launcherStyle = model.displayedMacOSLauncherStyle();

  rows.push_back(identified(inset(heading(tr("Text Color", "Text color header")), width, 3),
                            QStringLiteral("textColorHeader")));
  rows.push_back(identified(inset(optionMenu<TextColorStyle>([&s] { return s.textColorStyle(); },
                                                             [&s](TextColorStyle c) { s.setTextColorStyle(c); },
                                                             !launcherStyle),
                                  width),
                            QStringLiteral("textColor")));
  // Shadows are offered for white names alone, judged by the displayed colour and not the stored
  // one. The launcher style leaves the row out even when white is displayed.
  if (model.displayedTextColorStyle() == TextColorStyle::white && !launcherStyle) {
    rows.push_back(identified(inset(checkboxRow(tr("Show shadows for app names", "App name shadows toggle"),
                                                bind(s, &SettingsManager::showAppTitleShadows,
                                                     &SettingsManager::setShowAppTitleShadows)),
                                    width, 5),
                              QStringLiteral("showAppTitleShadows"), RowTransition::moveFromTop));
  }
  rows.push_back(identified(inset(heading(tr("App names visibility", "App names visibility header")), width, 13),
                            QStringLiteral("appNamesVisibilityHeader")));
  rows.push_back(identified(inset(optionMenu<AppNamesVisibility>([&s] { return s.appNamesVisibility(); },
                                                                 [&s](AppNamesVisibility v) { s.setAppNamesVisibility(v); }),
                                  width, 0, 8),
                            QStringLiteral("appNamesVisibility")));
  rows.push_back(identified(inset(heading(tr("App names size", "App names size header")), width, 8),
                            QStringLiteral("appNamesSizeHeader")));
  // Half the fine step of the icon sliders: twenty steps between two stops instead of ten, over a
  // range that ends at 150.
  const SizeRow main{&SettingsManager::appNameScalePercent, &SettingsManager::setAppNameScalePercent,
                     SettingsManager::nameScalePercentSteps(), 50, 150, 0.05, false};
  rows.push_back(sizeLabelsRow(s, main, width));
  rows.push_back(sizeSliderRow(s, main, width, true));
  rows.push_back(inset(heading(tr("Apps names size in folders", "Folder app names size slider")), width, 4));
  const SizeRow folder{&SettingsManager::folderAppNameScalePercent, &SettingsManager::setFolderAppNameScalePercent,
                       SettingsManager::nameScalePercentSteps(), 50, 150, 0.05, false};
  rows.push_back(sizeLabelsRow(s, folder, width));
  rows.push_back(sizeSliderRow(s, folder, width, true));
}

}  // namespace

// Builds the section anew from the present values, top to bottom in the order pushed. The controls
// keep references to the tab's model and settings, so both must outlive the rows; a change that
// alters which rows exist needs another call.
OptionsSectionRows designSection(OtherTabView& tab) {
  OtherTabModel& model = tab.model();
  const double width = tab.sectionContentWidth();
  OptionsSectionRows rows;
  windowModeRows(tab, rows, width);
  backgroundStyleRows(tab, rows, width);
  // With the launcher style on, no style group is added, whichever style is stored. Otherwise the
  // group comes between the style menu and the sizes.
  if (!model.displayedMacOSLauncherStyle()) {
    switch (model.displayedBackgroundStyle()) {
      case BackgroundStyle::realLiquidGlass: liquidGlassRows(tab, rows, width); break;
      case BackgroundStyle::appleLaunchpadBlur: wallpaperRows(tab, rows, width); break;
      case BackgroundStyle::colorfulBlur: pictureRows(tab, rows, width); break;
      default: break;
    }
  }
  iconSizeRows(tab, rows, width);
  appNamesRows(tab, rows, width);
  return rows;
}
