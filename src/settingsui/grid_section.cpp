// The "Grid settings" section: grid scale, automatic scaling, folder scaling, page indicators,
// folder names, rows and the advanced layout sheet. Compact mode dims the full-screen rows and
// drops their writes, hides the folder rows and shows the page-indicators position instead.

#include "kit/localized.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settingsui/option_rows.h"
#include "settingsui/option_section_actions.h"
#include "settingsui/options_sections.h"
#include "settingsui/tick_marked_slider.h"

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("GridSettingsSection", english, comment); }

using namespace OptionRows;

// Three labels spread over a row: the ends in the caption font and the secondary colour, the
// current value in the middle.
std::shared_ptr<SettingsRow> scaleLabels(const QString& lower, const QString& middle, const QString& upper) {
  const QColor secondary = SettingsControl::style().secondaryLabel();
  auto row = std::make_shared<SettingsRow>(0);
  row->addLeading(std::make_shared<SettingsText>(lower, kit::ControlStyle::caption(), secondary));
  auto centre = std::make_shared<SettingsText>(middle, kit::ControlStyle::font(kit::ControlStyle::systemFontSize,
                                                                                 QFont::Medium));
  centre->setAlignment(Qt::AlignCenter);
  row->addStretching(centre);
  row->addTrailing(std::make_shared<SettingsText>(upper, kit::ControlStyle::caption(), secondary));
  return row;
}

// The format's %1 takes the number and the second percent sign stays as text, so 70 becomes "70%".
QString percentText(int percent) { return QStringLiteral("%1%").arg(percent); }

// A slider with a 20-point spacer on each side.
kit::ViewPtr spacedSlider(std::shared_ptr<TickMarkedSlider> slider) {
  auto stack = std::make_shared<SettingsStack>();
  stack->setInsets({0, 20, 0, 20});
  stack->addArrangedSubview(std::move(slider));
  return stack;
}

// Makes the callback that both sliders use to report the start and end of a drag. It holds the
// settings by reference, so the settings must outlive the slider that keeps it.
std::function<void(bool)> trackingOf(SettingsManager& settings) {
  return [&settings](bool editing) { settings.isSliderTracking = editing; };
}

// In compact mode the given heading is dropped and the notice takes its place. The OptionRows
// qualifier is needed because the parameter named heading hides the function of that name.
std::shared_ptr<SettingsText> compactModeHeading(bool compact, const QString& heading) {
  if (!compact) return OptionRows::heading(heading);
  return std::make_shared<SettingsText>(tr("Not available in compact mode", "Compact mode message"),
                                        kit::ControlStyle::body(), SettingsControl::style().secondaryLabel());
}

}  // namespace

// Which rows exist, and which are dimmed, is decided from the settings as they stand during this
// call. A later change of the compact mode, the scale or the folder-name switch alters the set of
// rows only when the section is built again.
OptionsSectionRows gridSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  const double width = context.contentWidth;
  const bool compact = settings.compactMode();
  // The row callbacks below copy this pointer, so the actions object lives on after the function
  // returns, for as long as a control still holds one of them.
  auto actions = std::make_shared<OptionSectionActions>(settings);
  OptionsSectionRows rows;

  // Grid scale: heading, labels and the slider over the nine stops.
  rows.push_back(inset(compactModeHeading(compact, tr("Grid Scale", "Grid scale header")), width));
  auto scale = std::make_shared<SettingsStack>(16);
  auto labels = scaleLabels(tr("50%", "Grid scale minimum"), percentText(actions->displayedGridScalePercent()),
                            tr("150%", "Grid scale maximum"));
  // This only fades the labels; the slider is switched off separately by setAvailable below, so
  // both need the same compact test.
  labels->layer()->setOpacity(compact ? 0.5 : 1);
  scale->addArrangedSubview(labels);
  // The slider works in positions in the stop table, not in percent: nine stops give the range 0
  // to 8. The actions object translates between a position and the scale, and taking the count
  // from the table keeps the range right if stops are added.
  const int stops = int(gridScaleSteps.size());
  auto gridSlider = std::make_shared<TickMarkedSlider>(
      Binding<double>{[actions] { return actions->gridScalePosition(); },
                      [actions](const double& position) {
                        // The Option key is read when a position is committed, not when the row is
                        // built, so pressing or releasing it between two changes takes effect.
                        actions->commitGridScalePosition(position, optionKeyHeld());
                      }},
      0, stops - 1, stops, stopTableFineTickCount(stops), trackingOf(settings));
  setAvailable(*gridSlider, !compact);
  scale->addArrangedSubview(spacedSlider(gridSlider));
  rows.push_back(inset(scale, width, 0, 8));

  // At exactly 100 percent there is no scaling for folders to take over, so the row is left out.
  // The test uses the stored percentage, whereas the label above shows the displayed one from the
  // actions object.
  if (!compact && settings.gridScalePercent() != 100) {
    rows.push_back(inset(checkboxRow(tr("Apply scaling to folders", "Apply scaling to folders toggle"),
                                     {[&settings] { return settings.applyScalingToFolders(); },
                                      [&settings](const bool& on) { settings.setApplyScalingToFolders(on); }}),
                         width, 8, 8));
  }
  // Unlike the switches next to it, this one writes through the actions object instead of straight
  // into the settings; keep that path when changing the row.
  rows.push_back(inset(checkboxRow(tr("Set scaling automatically", "Set scaling automatically toggle"),
                                   {[&settings] { return settings.autoDetectGridScale(); },
                                    [actions](const bool& on) { actions->setAutoDetectGridScale(on); }},
                                   !compact),
                       width));
  // This row does not depend on compact mode, and its value decides below whether the position row
  // can be used.
  rows.push_back(inset(checkboxRow(tr("Show page indicators", "Show page indicators toggle"),
                                   {[&settings] { return settings.showPageIndicators(); },
                                    [&settings](const bool& on) { settings.setShowPageIndicators(on); }}),
                       width, 8));

  if (compact) {
    // The row comes from a callback that the context may leave empty; then compact mode simply
    // shows no position row. With the indicators switched off the row stays visible but
    // unavailable.
    if (context.pageIndicatorsPositionRow) {
      auto position = std::make_shared<SettingsStack>(12);
      for (auto& view : context.pageIndicatorsPositionRow()) position->addArrangedSubview(view);
      setAvailable(*position, settings.showPageIndicators());
      rows.push_back(inset(position, width, 13));
    }
  } else {
    auto folderNames = std::make_shared<SettingsStack>(6);
    folderNames->addArrangedSubview(
        checkboxRow(tr("Show folders names", "Toggle to show folder names in normal mode"),
                    {[&settings] { return settings.showFolderNamesInNormalMode(); },
                     [&settings](const bool& on) {
                       // The inner lambda borrows the parameter by reference, so it is valid only
                       // while this setter is running and must not be kept for later.
                       animateEaseInOut(0.18, [&] { settings.setShowFolderNamesInNormalMode(on); });
                     }}));
    // The position slider belongs to the same stack as its checkbox and is built only while folder
    // names are shown.
    if (settings.showFolderNamesInNormalMode()) {
      auto position = std::make_shared<SettingsStack>(12);
      position->setInsets({13, 0, 0, 0});
      position->addArrangedSubview(std::make_shared<SettingsText>(
          tr("Folder name position", "Folder name vertical position slider"), kit::ControlStyle::headline()));
      position->addArrangedSubview(scaleLabels(tr("Lower", "Folder name lower position label"),
                                               percentText(settings.folderNamePositionPercent()),
                                               tr("Higher", "Folder name higher position label")));
      // Both ends of the range are stops, hence the added 1: a span of 30 with a step of 10 would
      // give 30 / 10 + 1 = 4 stops, at slider positions 0 to 3.
      const int positions = (OptionSectionActions::folderNameUpper - OptionSectionActions::folderNameLower) /
                                OptionSectionActions::folderNameStep +
                            1;
      auto nameSlider = std::make_shared<TickMarkedSlider>(
          Binding<double>{[actions] { return actions->folderNamePosition(); },
                          [actions](const double& position) {
                            actions->commitFolderNamePosition(position, optionKeyHeld());
                          }},
          0, positions - 1, positions, 61, trackingOf(settings));
      position->addArrangedSubview(spacedSlider(nameSlider));
      folderNames->addArrangedSubview(position);
    }
    rows.push_back(inset(folderNames, width, 8));
  }

  // Rows of the full-screen pages.
  auto rowsBlock = std::make_shared<SettingsStack>(12);
  auto rowsHeading = compactModeHeading(compact, tr("Choose the number of app rows", "Rows count description"));
  rowsHeading->layer()->setOpacity(compact ? 0.5 : 1);
  rowsBlock->addArrangedSubview(rowsHeading);
  // The row counts travel as integers inside QVariant, and toInt turns the chosen one back, so
  // picking "6" passes 6 to the actions object. Inside the setter the parameter rows hides the
  // section's list of the same name.
  auto rowsMenu = menuRow(QString(),
                          {{QStringLiteral("4"), 4, {}},
                           {tr("5 (default)", "Default rows option"), 5, {}},
                           {QStringLiteral("6"), 6, {}},
                           {QStringLiteral("7"), 7, {}}},
                          [&settings] { return QVariant(settings.normalModeRows()); },
                          [actions](const QVariant& rows) { actions->setNormalModeRows(rows.toInt()); }, !compact);
  rowsBlock->addArrangedSubview(rowsMenu);
  rows.push_back(inset(rowsBlock, width, 15));

  // The two callbacks are copied out of the context, since a click can come long after this call
  // and the context is only borrowed for building.
  auto advanced = buttonRow(QStringLiteral("slider.horizontal.3"),
                            tr("Advanced layout settings", "Advanced layout settings button title"),
                            [present = context.presentAdvancedLayoutSheet, later = context.performOnMainQueue] {
                              // Without a presenter a click does nothing. With one, it goes
                              // through the main-queue function if the context supplies it;
                              // otherwise the sheet is presented directly from within the click.
                              if (!present) return;
                              if (later) later(present);
                              else present();
                            });
  // Only the button, the row's first item, is made unavailable, so the row must keep at least one
  // item and the button must stay in front.
  setAvailable(*advanced->items().front().view, !compact);
  rows.push_back(inset(advanced, width, 21, 10));
  return rows;
}
