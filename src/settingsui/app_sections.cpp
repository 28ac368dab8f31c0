// The "App Management", "Localization" and "Empty Icons" sections: reloading and sorting the
// catalogue, the extra application folders, aliases, translated names, and the empty tiles.

#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"
#include "settingsui/option_rows.h"
#include "settingsui/option_section_shell.h"
#include "settingsui/options_sections.h"
#include "settingsui/stepper_control.h"

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("AppSections", english, comment); }

using namespace OptionRows;

// A negative stored number reads as 0, so the number drawn and the tests for "more than none"
// agree: a stored -1 shows 0 and leaves the removing buttons disabled.
qint64 storedEmptyIconCount(const AppManager& apps) {
  return std::max<qint64>(0, apps.userDefaults().integer(AppManager::emptyIconsCountKey));
}

// The number of empty tiles between the stepper's two buttons. It follows the catalogue by
// itself, with the minus button and "Remove All Empty Icons", so a held stepper keeps its place
// while the tiles it adds or removes come and go.
class EmptyIconCountBox : public SettingsControl {
 public:
  explicit EmptyIconCountBox(qint64 count) : count_(count) {}
  qint64 count() const { return count_; }

  // Re-reads the count whenever the catalogue's tiles or folders change: on the next turn of the
  // main queue, since the catalogue stores the count after it has published the tiles.
  void follow(AppManager& apps, std::weak_ptr<SettingsControl> minus, std::weak_ptr<SettingsControl> removeAll) {
    // The connections below use subscription_ as their context object and end with the box, which
    // is why this lambda may hold the box by a raw pointer. The block it queues can outlive the
    // box and therefore takes a weak pointer. The catalogue is held by reference and must outlive
    // the box.
    const auto refresh = [this, &apps, minus, removeAll] {
      // Several signals before the queued block runs lead to a single read: appsChanged followed
      // by foldersChanged in one turn queues one block, and the second signal returns here.
      if (refreshPending_) return;
      refreshPending_ = true;
      // The box must already be owned by a shared pointer when a signal arrives, otherwise this
      // pointer is empty and the block returns without reading anything.
      std::weak_ptr<View> weak = weak_from_this();
      kit::mainQueue().async([weak, &apps, minus, removeAll] {
        auto self = std::static_pointer_cast<EmptyIconCountBox>(weak.lock());
        if (!self) return;
        // Cleared before the count is read, so a change signalled from here on queues a new read
        // instead of being swallowed.
        self->refreshPending_ = false;
        self->count_ = storedEmptyIconCount(apps);
        // The two buttons are held weakly, so the box does not prolong their life; one that is
        // already gone is skipped. Both follow the same rule as at the build of the section:
        // enabled while at least one tile is left.
        for (const auto& control : {minus.lock(), removeAll.lock()}) {
          if (control) control->setEnabled(self->count_ > 0);
        }
        self->setNeedsDisplay();
      });
    };
    QObject::connect(&apps, &AppManager::appsChanged, &subscription_, refresh);
    QObject::connect(&apps, &AppManager::foldersChanged, &subscription_, refresh);
  }

  // The width does not depend on the number, so the plus button stays under the pointer when the
  // count goes from 9 to 10. The height is that of the stepper buttons, which lets the three cells
  // join.
  QSizeF sizeThatFits(double) const override { return QSizeF(50, EmptyIconStepperControl::side); }
  void draw(QPainter& painter) override {
    const auto look = style();
    painter.fillRect(bounds(), look.listBackground());
    drawStepperCellBorder(painter, bounds(), look.separator(), 0.5);
    painter.setFont(kit::ControlStyle::font(14, QFont::Medium));
    painter.setPen(look.label());
    painter.drawText(bounds(), Qt::AlignCenter, QString::number(count_));
  }

 private:
  qint64 count_;
  bool refreshPending_ = false;
  QObject subscription_;  // ends the subscriptions with the box
};

// A symbol in a colour, at its own size.
class SymbolView : public SettingsControl {
 public:
  SymbolView(QString name, QColor color, double side) : name_(std::move(name)), color_(color), side_(side) {}
  QSizeF sizeThatFits(double) const override { return QSizeF(side_, side_); }
  void draw(QPainter& painter) override { drawSymbol(painter, name_, bounds(), color_); }

 private:
  QString name_;
  QColor color_;
  double side_;
};

}  // namespace

// The rows' closures keep the settings and the catalogue by reference, so both must outlive the
// rows. The context itself is not captured: the two functions needed by the folder button are
// copied out of it.
OptionsSectionRows appManagementSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  AppManager& apps = context.appManager;
  const double width = context.contentWidth;
  OptionsSectionRows rows;
  rows.push_back(inset(buttonRow(QStringLiteral("arrow.clockwise"), tr("Refresh App List", "Refresh apps button"),
                                 [&apps] { apps.refreshApps(false, false); }, SettingsButton::Kind::prominent),
                       width));
  rows.push_back(inset(buttonRow(QStringLiteral("textformat.abc"), tr("Sort Alphabetically", "Sort apps button"),
                                 [&apps] { apps.sortAllAppsAlphabetically(); }),
                       width));
  rows.push_back(inset(buttonRow(QStringLiteral("folder.badge.plus"),
                                 tr("Add User Applications Folder", "Edit custom folders button"),
                                 [present = context.presentCustomFoldersSheet, later = context.performOnMainQueue] {
                                   // Without a presenter the click does nothing. With one, the
                                   // sheet is handed to the context's main queue function when
                                   // there is one, and is otherwise presented within the click
                                   // itself.
                                   if (!present) return;
                                   if (later) later(present);
                                   else present();
                                 }),
                       width));

  // Whether the extra folders can be read, asked anew at every rebuild.
  auto access = std::make_shared<SettingsRow>(6);
  if (apps.hasUserFolderAccess()) {
    access->addLeading(std::make_shared<SymbolView>(QStringLiteral("checkmark.circle.fill"), QColor(52, 199, 89), 16));
    access->addLeading(std::make_shared<SettingsText>(tr("Access granted to custom folders", "Access granted status")));
  } else {
    access->addLeading(std::make_shared<SettingsText>(tr("Access apps in custom folders", "Access apps description"),
                                                      kit::ControlStyle::body(),
                                                      SettingsControl::style().secondaryLabel()));
  }
  rows.push_back(inset(access, width));

  // Read once per build, this decides whether the second check box exists. The outer spacing moves
  // with it: alone, the first row takes 5 and 5; with the second row present they take 5 and 0,
  // then 0 and 5, so the pair is spaced like a single row.
  const bool aliases = settings.showAliases();
  rows.push_back(inset(checkboxRow(tr("Show aliases", "Show aliases toggle"),
                                   {[&settings] { return settings.showAliases(); },
                                    [&settings](const bool& on) {
                                      // This setter runs inside an animation, unlike the one for
                                      // the alias icon, because the setting decides whether the
                                      // row below exists.
                                      animateEaseInOut(0.2, [&] { settings.setShowAliases(on); });
                                    }}),
                       width, 5, aliases ? 0 : 5));
  if (aliases) {
    rows.push_back(inset(checkboxRow(tr("Show alias icon", "Show alias icon toggle"),
                                     {[&settings] { return settings.showAliasIcon(); },
                                      [&settings](const bool& on) { settings.setShowAliasIcon(on); }}),
                         width, 0, 5));
  }
  return rows;
}

OptionsSectionRows localizationSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  const double width = context.contentWidth;
  OptionsSectionRows rows;
  rows.push_back(inset(checkboxRow(tr("Translate app names on next launch", "Translate app names toggle"),
                                   {[&settings] { return settings.translateAppNamesOnNextLaunch(); },
                                    [&settings](const bool& on) { settings.setTranslateAppNamesOnNextLaunch(on); }}),
                       width));
  // The shell is captured by reference and must outlive this row.
  rows.push_back(inset(buttonRow(QStringLiteral("arrow.counterclockwise"),
                                 tr("Restore to English and relaunch", "Restore app names to English button"),
                                 [&settings, &shell = context.shell] {
                                   // The names are reset before the relaunch, so the next start
                                   // already finds the reset state; in the other order the process
                                   // could end with the names unchanged.
                                   settings.resetLocalizedAppNames();
                                   shell.relaunch();
                                 }),
                       width, 0, 5));
  return rows;
}

// The stored count is read once here to set up the number and the two removing buttons alike.
// After that the count box keeps all three in step by itself, so adding or removing a tile needs
// no rebuild of the section.
OptionsSectionRows emptyIconsSection(OptionsSectionContext& context) {
  SettingsManager& settings = context.settings;
  AppManager& apps = context.appManager;
  const double width = context.contentWidth;
  const qint64 count = storedEmptyIconCount(apps);
  OptionsSectionRows rows;
  rows.push_back(inset(hint(tr("Add filler items and then move them to create spaces in the grid. You can toggle "
                               "visibility of these empty icons to arrange them easier",
                               "Empty icons description")),
                       width));

  auto visibility = std::make_shared<SettingsRow>(8);
  visibility->addLeading(std::make_shared<SettingsSwitch>(Binding<bool>{
      [&settings] { return settings.showEmptyIcons(); }, [&settings](const bool& on) { settings.setShowEmptyIcons(on); }}));
  const auto look = SettingsControl::style();
  // The text's colour is picked while the section is built, whereas the switch beside it reads the
  // setting through its binding.
  visibility->addLeading(std::make_shared<SettingsText>(tr("Show Empty Icons", "Show empty icons toggle"),
                                                        kit::ControlStyle::headline(),
                                                        settings.showEmptyIcons() ? look.label() : look.secondaryLabel()));
  rows.push_back(inset(visibility, width, 5));

  // One joined stepper: minus, the number, plus.
  auto stepper = std::make_shared<SettingsRow>(0);
  // A spacing of 0 in the row makes the cells touch. Minus starts disabled at a count of 0, where
  // there is nothing to remove.
  auto minus = std::make_shared<EmptyIconStepperControl>(QStringLiteral("minus"), count > 0,
                                                         [&apps] { apps.removeLastEmptyIcon(); });
  auto box = std::make_shared<EmptyIconCountBox>(count);
  stepper->addLeading(minus);
  stepper->addLeading(box);
  // Plus is enabled at every count and is not handed to the count box, since only the removing
  // buttons depend on the number.
  stepper->addLeading(
      std::make_shared<EmptyIconStepperControl>(QStringLiteral("plus"), true, [&apps] { apps.addEmptyIcon(); }));
  rows.push_back(inset(stepper, width, 5.5));

  auto removeAllRow = buttonRow(QStringLiteral("trash"), tr("Remove All Empty Icons", "Remove all empty icons button"),
                                [&apps] { apps.removeAllEmptyIcons(); });
  // The cast is unchecked and relies on buttonRow putting its button first in the row. If that
  // order changes, this line must change with it.
  auto removeAll = std::static_pointer_cast<SettingsControl>(removeAllRow->items().front().view);
  removeAll->setEnabled(count > 0);
  // Called once both buttons exist; the box gets weak pointers to them, while the rows own them.
  box->follow(apps, minus, removeAll);
  rows.push_back(inset(removeAllRow, width, 3, 5));
  return rows;
}
