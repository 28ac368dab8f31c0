// The "Apple Launchpad Import" and "Displays & performance" sections.

#include "backup/launchpad_importer.h"
#include "kit/localized.h"
#include "settings/settings_manager.h"
#include "settings/settings_options.h"
#include "settingsui/launchpad_import_actions.h"
#include "settingsui/option_rows.h"
#include "settingsui/options_sections.h"
#include "settingsui/spinner.h"

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("ImportAndPerformanceSections", english, comment); }

using namespace OptionRows;

// An import button: its symbol and title, or, while its import runs, a small spinner where the
// symbol stands and "Importing...".
class ImportButton : public SettingsButton {
 public:
  // The running state is fixed at construction: title and symbol are chosen once, and the passed
  // ones are ignored while an import runs. To show that an import has started or ended, the button
  // has to be built anew.
  ImportButton(QString title, QString symbol, bool running, std::function<void()> action)
      : SettingsButton(Kind::push, running ? tr("Importing...", "Importing state") : std::move(title), std::move(action),
                       running ? QStringLiteral("progress.indicator") : std::move(symbol)) {
    if (running) {
      // The spinner measures 16 * 0.8 = 12.8 points; layout() computes the same size again, so
      // change both together.
      spinner_ = std::make_shared<Spinner>(16 * 0.8);
      addSubview(spinner_);
    }
  }
  // The spinner exists only for a running import, so its presence doubles as the flag.
  bool showsProgress() const { return spinner_ != nullptr; }
  void layout() override {
    if (!spinner_) return;
    // Where the button draws its symbol: the symbol and the title centred together.
    const double side = 16;
    // The text is measured in the body font to work out where the centred group begins; a
    // different font here would shift the spinner away from the symbol's place.
    const double text = kit::ControlStyle::measure(title(), kit::ControlStyle::body()).width();
    // For a button 120 wide and 24 high with a 60-point title, the group is 16 + 4 + 60 = 80 wide
    // and starts at x = 20. The 12.8-point spinner is then centred in the 16-point symbol square,
    // at x = 21.6 and y = 5.6.
    const double x = std::round((bounds().width() - (side + 4 + text)) / 2);
    const double d = 16 * 0.8;
    spinner_->setFrame(QRectF(x + (side - d) / 2, (bounds().height() - d) / 2, d, d));
  }

 private:
  std::shared_ptr<Spinner> spinner_;
};

// Makes one menu option per enum case, in the order of allCases, with the case's integer as its
// value. Getters must therefore hand the menu an int too, and setters cast it back. Callers name E
// explicitly because it cannot be deduced from a lambda.
template <typename E>
QList<MenuOption> optionsOf(const std::function<QString(E)>& label) {
  QList<MenuOption> options;
  for (E value : allCases<E>()) options.push_back({label(value), QVariant::fromValue(int(value)), {}});
  return options;
}

}  // namespace

OptionsSectionRows launchpadImportSection(OptionsSectionContext& context) {
  const double width = context.contentWidth;
  // Both click handlers share this object and keep it alive after the section has been built.
  auto actions = std::make_shared<LaunchpadImportActions>(
      context.state, LaunchpadImportActions::Importer::launchpadImporter(LaunchpadImportTarget::shared()));
  OptionsSectionRows rows;
  rows.push_back(inset(hint(tr("Import apps arrangement from Apple Launchpad. Your current layout will be reset.",
                               "Apple Launchpad import description")),
                       width));
  auto buttons = std::make_shared<SettingsRow>();
  // Each button looks at its own import flag, so only the one whose import is running shows the
  // spinner.
  auto automatic = std::make_shared<ImportButton>(tr("Automatic", "Automatic import button"),
                                                  QStringLiteral("arrow.down.circle"), context.state->isImporting(),
                                                  [actions] { actions->startLaunchpadImport(); });
  auto chosen = std::make_shared<ImportButton>(tr("Choose folder", "Choose folder button"), QStringLiteral("folder"),
                                               context.state->isManualImporting(),
                                               [actions] { actions->importFromChosenFolder(); });
  for (const auto& button : {automatic, chosen}) {
    // One answer serves both buttons, so they are enabled or disabled together, whichever import
    // is running.
    button->setEnabled(actions->buttonsEnabled());
    buttons->addLeading(button);
  }
  rows.push_back(inset(buttons, width, 0, 5));
  return rows;
}

OptionsSectionRows performanceSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  const double width = context.contentWidth;
  OptionsSectionRows rows;

  // Where the launcher opens, with the symbol of the choice above the label.
  auto screen = std::make_shared<SettingsStack>(8);
  auto title = std::make_shared<SettingsStack>(7);
  // A symbol button with an empty action serves as a plain picture here. The main-screen choice
  // gets its own symbol and any other choice shares the second one; the choice is read once, while
  // the section is built.
  auto symbol = std::make_shared<SettingsButton>(
      SettingsButton::Kind::symbol, QString(), std::function<void()>{},
      settings.tilefoldOpeningScreenPreference() == TilefoldOpeningScreenPreference::mainScreen
          ? QStringLiteral("dot.scope.display")
          : QStringLiteral("display.2"));
  symbol->setTint(SettingsControl::style().label());
  symbol->setFixedSize(QSizeF(24, 24));
  title->addArrangedSubview(symbol);
  title->addArrangedSubview(heading(tr("Opening Tilefold on:", "Opening screen preference label")));
  screen->addArrangedSubview(title);
  screen->addArrangedSubview(menuRow(
      QString(), optionsOf<TilefoldOpeningScreenPreference>([](auto v) { return displayName(v); }),
      [&settings] { return QVariant::fromValue(int(settings.tilefoldOpeningScreenPreference())); },
      [&settings](const QVariant& v) {
        // The cast does no range check; it relies on the menu returning one of the integers that
        // optionsOf put in.
        settings.setTilefoldOpeningScreenPreference(static_cast<TilefoldOpeningScreenPreference>(v.toInt()));
      }));
  screen->addArrangedSubview(
      hint(tr("Opening Tilefold on hint", "Hint under Open Tilefold on picker (external displays)")));
  rows.push_back(inset(screen, width, 3));

  auto paging = std::make_shared<SettingsStack>(8);
  paging->addArrangedSubview(heading(tr("Page switching", "Page switching style label")));
  // Uses the same integer round trip as the screen menu. The style chosen here also decides
  // whether the checkbox below can be used.
  paging->addArrangedSubview(menuRow(
      QString(), optionsOf<PageSwitchingStyle>([](auto v) { return pageSwitchingStyleChoiceLabel(v); }),
      [&settings] { return QVariant::fromValue(int(settings.pageSwitchingStyle())); },
      [&settings](const QVariant& v) { settings.setPageSwitchingStyle(static_cast<PageSwitchingStyle>(v.toInt())); }));
  rows.push_back(inset(paging, width, 4));

  // The simplification applies only to the standard style outside compact mode. In other cases the
  // checkbox is still shown, but disabled, and the stored value is left as it is.
  const bool simplifiable = !settings.compactMode() && settings.pageSwitchingStyle() == PageSwitchingStyle::standard;
  rows.push_back(inset(checkboxRow(tr("Simplify the animation in case of 2 pages",
                                      "Settings checkbox: simplify Standard animation when only 2 pages"),
                                   {[&settings] { return settings.simplifyAnimationForTwoPages(); },
                                    [&settings](const bool& on) { settings.setSimplifyAnimationForTwoPages(on); }},
                                   simplifiable),
                       width, 8));
  // This switch depends on neither compact mode nor the page style, so it is built without an
  // availability condition.
  rows.push_back(inset(checkboxRow(tr("Open an app again if it was closed in less than 1.5 seconds",
                                      "Quick relaunch toggle label"),
                                   {[&settings] { return settings.retryQuickQuitLaunches(); },
                                    [&settings](const bool& on) { settings.setRetryQuickQuitLaunches(on); }}),
                       width, 10));
  rows.push_back(inset(hint(tr("Enable this option only if some of your apps quit on launch when opened from Tilefold",
                               "Quick relaunch toggle explanation")),
                       width, 0, 5));
  return rows;
}
