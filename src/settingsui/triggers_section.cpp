// The Triggers & shortcuts section: whether a background click hides the launcher, where the
// program shows itself (with the "How to use" alert for Hidden), the companion Dock tile, hot
// corners and quitting after close, and the open shortcut with its recorder.

#include "dock/dock_tile_drag_image_view.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/alert.h"
#include "kit/localized.h"
#include "settings/settings_manager.h"
#include "settingsui/dock_tile_hint.h"
#include "settingsui/option_rows.h"
#include "settingsui/option_section_shell.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/toggle_controls.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"
#include "triggers/shortcut_recorder_view.h"

#include <QUrl>

namespace {

// Fixes the table name for this section; `comment` describes the text for translators and is not
// shown.
QString tr(const char* english, const char* comment) { return kit::localized("TriggersSection", english, comment); }

using namespace OptionRows;

// Builds a menu row from every case of an enum. Options and selection travel as the enum's integer
// value, so `selected` and the option list must use the same numbers. Callers name E themselves,
// as in optionMenu<OpenShortcutType>, because it cannot be deduced from a lambda.
template <typename E>
std::shared_ptr<SettingsStack> optionMenu(const QString& label, std::function<E()> selected,
                                          std::function<void(E)> choose, const QString& hintText = {}) {
  QList<MenuOption> options;
  for (E option : allCases<E>()) {
    // The magnifying glass belongs to the f4 case alone. The type test comes first because another
    // enum may have a case with the same number; the cast of f4 to E is there so that the
    // expression compiles for those enums too.
    options.append({displayName(option), static_cast<int>(option),
                    std::is_same_v<E, OpenShortcutType> && option == static_cast<E>(OpenShortcutType::f4)
                        ? QStringLiteral("magnifyingglass")
                        : QString()});
  }
  // Both functions are captured by value, since the menu calls them long after this function has
  // returned.
  return menuRow(label, options, [selected] { return QVariant(static_cast<int>(selected())); },
                 [choose](const QVariant& value) { choose(static_cast<E>(value.toInt())); }, true, hintText);
}

// The section's hint: body font, secondary colour, wrapped, indented 14.
kit::ViewPtr sectionHint(const QString& text, double width, double bottom) {
  // The indent needs a stack of its own, because inset() is given just the row's width and
  // vertical space.
  auto indented = std::make_shared<SettingsStack>();
  indented->setInsets({0, 14, 0, 0});
  indented->addArrangedSubview(hint(text));
  return inset(indented, width, 0, bottom);
}

// The companion tile's picture: the chosen icon, dragging the companion out of the window.
kit::ViewPtr dockTilePreview(DockTileShortcutController& tile, OptionSectionShell& shell) {
  auto preview = std::make_shared<DockTileDragImageView>();
  preview->setToolTip(DockTileShortcutController::dragHintText());
  const QString helper = tile.helperAppPath();
  // Without a helper path the preview gets no URL at all, rather than a URL made from an empty
  // path.
  preview->setUrl(helper.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(helper)));
  preview->setImage(shell.currentAppIcon());
  // The same 48 is passed as the item's width in dockTileRows(); change them together.
  preview->setFrame(QRectF(0, 0, 48, 48));
  return preview;
}

void dockTileRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  DockTileShortcutController* tile = tab.objects().dockTile;
  // Without a controller the whole block, heading included, is left out.
  if (!tile) return;
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  rows.push_back(inset(heading(tr("Launchpad style icon in Dock", "Dock tile shortcut header")), width));
  // The three button states are worked out once, from the tile as it is now. The buttons do not
  // follow the tile afterwards; the rows have to be built again for that.
  const DockTileRowState state = dockTileRowState(tile->helperAvailable(), tile->isSettling(), tile->isInDock());
  auto controls = std::make_shared<SettingsRow>(12);
  controls->setWrapsLeading(true);
  controls->addLeading(dockTilePreview(*tile, model.shell()), 48);
  // Adding goes through the model, while removing and revealing call the controller directly. The
  // handlers hold a reference to the model and a bare pointer to the controller, so both must
  // outlive the buttons.
  auto add = std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Add", "Add Dock tile button"),
                                              [&model, tile] { model.addDockTileAction(*tile); });
  add->setEnabled(state.addEnabled);
  controls->addLeading(add);
  auto remove = std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Remove", "Remove Dock tile button"),
                                                 [tile] { tile->removeFromDock(); });
  remove->setEnabled(state.removeEnabled);
  controls->addLeading(remove);
  auto reveal = std::make_shared<SettingsButton>(SettingsButton::Kind::push,
                                                 tr("Reveal in Finder", "Reveal Dock tile helper in Finder"),
                                                 [tile] { tile->revealHelperInFinder(); });
  reveal->setEnabled(state.revealEnabled);
  controls->addLeading(reveal);
  rows.push_back(inset(controls, width));
  // The wording depends on whether the helper is available and whether the program shows a Dock
  // icon, both read at this moment.
  auto text = std::make_shared<DockTileHintText>(dockTileHintText(tile->helperAvailable(), s.showsDockIcon()));
  auto indented = std::make_shared<SettingsStack>();
  indented->setInsets({0, 14, 0, 0});
  indented->addArrangedSubview(text);
  rows.push_back(inset(indented, width, 0, 10));
}

kit::ViewPtr cornerButton(HotCornersManager& corners, HotCorner corner) {
  // Indexed by the corner's integer value, so the order must match that of HotCorner. A further
  // corner needs a further entry, or the lookup would read past the end.
  static const char* symbols[] = {"arrow.up.left", "arrow.up.right", "arrow.down.left", "arrow.down.right"};
  auto button = std::make_shared<SettingsButton>(SettingsButton::Kind::push, QString(),
                                                 [&corners, corner] { corners.toggleCorner(corner); },
                                                 QString::fromLatin1(symbols[static_cast<int>(corner)]));
  // Read once while building: the tint shows the selection of that moment, and a toggled corner
  // changes its look when the rows are built again.
  const bool selected = corners.enabledCorners().contains(corner);
  if (selected) {
    QColor accent = kit::ControlStyle::accent();
    // A 15% tint of the accent colour marks a selected corner and leaves the arrow readable; an
    // unselected one keeps the layer's own background.
    accent.setAlphaF(0.15);
    button->layer()->setBackgroundColor(accent);
  }
  button->layer()->setCornerRadius(6);
  // The buttons have no title, so the corner's raw value as the layer name tells them apart.
  button->layer()->setName(rawValue(corner));
  return button;
}

void hotCornerRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  HotCornersManager& corners = model.hotCorners();
  // The binding reads and writes the manager itself, so the check box holds no state of its own.
  // The `corners` reference must stay valid for as long as the row exists.
  rows.push_back(identified(
      inset(checkboxRow(tr("Hot corners", "Enable hot corners"),
                        Binding<bool>{[&corners] { return corners.isEnabled(); },
                                      [&corners](const bool& on) { corners.setEnabled(on); }}),
            width),
      QStringLiteral("hotCorners")));
  // The options exist as a row just while hot corners are on; switched off, the row is absent
  // rather than disabled.
  if (corners.isEnabled()) {
    auto options = std::make_shared<SettingsStack>(12);
    options->setInsets({0, 0, 12, 0});
    options->addArrangedSubview(heading(tr("Active corners", "Active corners header")));
    auto grid = std::make_shared<SettingsStack>(8);
    grid->setInsets({0, 22, 0, 0});
    // Two lines of two buttons, top pair first, so the grid mirrors the corners of the screen.
    for (const auto& pair : {std::pair{HotCorner::topLeft, HotCorner::topRight},
                             std::pair{HotCorner::bottomLeft, HotCorner::bottomRight}}) {
      auto line = std::make_shared<SettingsRow>(12);
      line->addLeading(cornerButton(corners, pair.first));
      line->addLeading(cornerButton(corners, pair.second));
      grid->addArrangedSubview(line);
    }
    options->addArrangedSubview(grid);
    options->addArrangedSubview(std::make_shared<SettingsText>(tr("Activation modifier", "Modifier header")));
    QList<MenuOption> modifiers;
    // Listed by hand, unlike the menus made by optionMenu(), so a new modifier has to be added
    // here to be offered.
    for (ActivationModifier m : {ActivationModifier::none, ActivationModifier::command, ActivationModifier::option,
                                 ActivationModifier::control, ActivationModifier::shift}) {
      modifiers.append({displayName(m), static_cast<int>(m), {}});
    }
    // The label is empty because the text added just above already names the menu.
    options->addArrangedSubview(menuRow({}, modifiers,
                                        [&corners] { return QVariant(static_cast<int>(corners.activationModifier())); },
                                        [&corners](const QVariant& v) {
                                          corners.setActivationModifier(static_cast<ActivationModifier>(v.toInt()));
                                        }));
    rows.push_back(identified(inset(options, width), QStringLiteral("hotCornerOptions"), RowTransition::moveFromTop));
  }
  auto quit = std::make_shared<SettingsStack>();
  // With hot corners on, the options block above brings its own inset of 12, so no extra space is
  // added; with them off, 5 points stand in for it.
  quit->setInsets({corners.isEnabled() ? 0.0 : 5.0, 0, 0, 0});
  quit->addArrangedSubview(checkboxRow(tr("Quit Tilefold when window was closed", "Quit after close option"),
                                       Binding<bool>{[&s] { return s.quitOnWindowClose(); },
                                                     [&s](const bool& on) { s.setQuitOnWindowClose(on); }}));
  // The closing gap of 16 goes to whichever row ends the block: this one when the option is off,
  // or the hint below, whose bottom space is 4 + 16 = 20, when it is on.
  rows.push_back(identified(inset(quit, width, 0, s.quitOnWindowClose() ? 0 : 16), QStringLiteral("quitOnWindowClose")));
  if (s.quitOnWindowClose()) {
    rows.push_back(identified(sectionHint(tr("Only affects opening apps and clicking background (if enabled). Not "
                                             "applying to hot corners or keyboard shortcuts",
                                             "Quit after close hint"),
                                          width, 4 + 16),
                              QStringLiteral("quitOnWindowCloseHint")));
  }
}

void openShortcutRows(OtherTabView& tab, OptionsSectionRows& rows, double width) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  auto block = std::make_shared<SettingsStack>(8);
  auto title = heading(tr("Shortcut to open Tilefold", "Open shortcut header"));
  auto titled = std::make_shared<SettingsStack>();
  titled->setInsets({0, 0, 5, 0});
  titled->addArrangedSubview(title);
  block->addArrangedSubview(titled);
  // Choosing writes the setting directly. The recorder row below depends on the same setting but
  // is decided while the rows are built, so the choice of custom shows it at the next build.
  block->addArrangedSubview(optionMenu<OpenShortcutType>({}, [&s] { return s.openShortcut(); },
                                                         [&s](OpenShortcutType t) { s.setOpenShortcut(t); }));
  rows.push_back(inset(block, width, 0, 10));
  // The block ends here for every other shortcut type, so the recorder is not even created for
  // them.
  if (s.openShortcut() != OpenShortcutType::custom) return;
  // The recorder: recording silences the open shortcut, and 0.6 s after it ends.
  auto recorder = makeShortcutRecorderField(model.events(), [&model] { return model.customOpenShortcutText(); },
                                            [&model](const QString& spec) { model.setCustomOpenShortcut(spec); });
  // The field gets its size here: 36 high and 40 narrower than the content, so a content width of
  // 500 gives 460.
  recorder->setFrame(QRectF(0, 0, width - 40, 36));
  rows.push_back(identified(inset(recorder, width, 0, 10), QStringLiteral("openShortcutCustom"), RowTransition::moveFromTop));
}

}  // namespace

// Builds the section's rows from top to bottom, in the order they are pushed. Which rows exist
// depends on the settings at the time of the call, so a changed setting needs a new call to add or
// remove its rows. The handlers keep references to the model and its settings, which must outlive
// the returned rows.
OptionsSectionRows triggersSection(OtherTabView& tab) {
  OtherTabModel& model = tab.model();
  SettingsManager& s = model.settings();
  const double width = tab.sectionContentWidth();
  OptionsSectionRows rows;

  // Pushed ahead of its header, which the insert below places before it: the list holds [menu],
  // end() - 1 points at that menu, and the result is [header, menu]. Another row pushed between
  // the two statements would end up under the header instead.
  rows.push_back(inset(optionMenu<BackgroundTapBehavior>(
                           {}, [&s] { return s.backgroundTapBehavior(); },
                           [&s](BackgroundTapBehavior b) { s.setBackgroundTapBehavior(b); }),
                       width, 0, 10));
  // The header of the first block stands above its menu.
  rows.insert(rows.end() - 1, inset(heading(tr("Click background to hide Tilefold", "Background tap behavior header")), width));

  rows.push_back(inset(heading(tr("Tilefold visibility", "Visibility setting label")), width));
  // The choice is written through the model, not straight to the settings as with the background
  // click above; the current value is still read from the settings.
  rows.push_back(inset(optionMenu<TilefoldVisibility>({}, [&s] { return s.tilefoldVisibility(); },
                                                      [&model](TilefoldVisibility v) { model.setTilefoldVisibility(v); }),
                       width, 0, 10));
  // The hint stands directly under the visibility menu and is present for the hidden choice alone.
  if (s.tilefoldVisibility() == TilefoldVisibility::hidden) {
    rows.push_back(identified(sectionHint(tr("Hidden visibility hint", "Instruction when Tilefold is hidden"), width, 12),
                              QStringLiteral("hiddenVisibilityHint")));
  }
  // These helpers append to the same list, so the order of the calls is the order on screen. The
  // first may add nothing, when there is no Dock tile controller.
  dockTileRows(tab, rows, width);
  hotCornerRows(tab, rows, width);
  openShortcutRows(tab, rows, width);
  return rows;
}
