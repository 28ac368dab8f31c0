/*
 * Checks how the Apps tab sorts, filters and hides apps. Sorting and filtering are tested as plain
 * functions on hand-made lists, without a window. The tab itself runs in a window over a loaded
 * catalogue of three apps, where clicks on rows and buttons must end up in the catalogue's hidden
 * set. The hidden set goes by path while lists and searches go by shown name, so a custom name
 * changes what is found but not what is hidden.
 */
#include "kit/alert.h"
#include "settingsui/app_list_filtering.h"
#include "settingsui/apps_tab_view.h"
#include "settingsui/lazy_row_list.h"
#include "settingsui/settings_buttons.h"
#include "settings_tab_fixture.h"

namespace {

// The path is built from the real name even when a custom one is given, which gives differently
// named apps different entries in the hidden set.
AppInfo named(const QString& name, std::optional<QString> custom = std::nullopt) {
  AppInfo a;
  a.name = name;
  a.customName = custom;
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  return a;
}

QStringList shown(const QList<AppInfo>& apps) {
  QStringList out;
  for (const AppInfo& a : apps) out << a.displayName();
  return out;
}

// Lower-cased shown names, stable for equal keys; an empty custom name sorts by the name.
TEST(SortAppsByShownName, IsStableAndUsesTheShownName) {
  // The sort keys are "beta", "alpha", "beta" and "mid". Zed moves to the front under its custom
  // name, and the two equal keys keep their input order, "beta" before "Beta".
  QList<AppInfo> apps = {named("beta"), named("Zed", QStringLiteral("alpha")), named("Beta"), named("Mid", QString())};
  sortAppsByShownName(apps);
  EXPECT_EQ(shown(apps), (QStringList{"alpha", "beta", "Beta", "Mid"}));
}

// Filter × query: the shown name is searched (not the name behind a custom one), blanks around
// the query are dropped.
TEST(AppsTabFilter, FilterAndQuery) {
  const QList<AppInfo> apps = {named("Mail"), named("Notes", QStringLiteral("Jotter")), named("Maps"), named("Music", QString())};
  // Maps and Music are hidden, which leaves Mail and Notes, shown as "Jotter", for the visible
  // filter.
  const QSet<QString> hidden = {apps[2].path, apps[3].path};
  struct Case {
    AppsListFilter filter;
    QString query;
    QStringList rows;
  };
  // " ma " becomes "ma" and matches Mail and Maps whatever the case. "m" also occurs in Maps and
  // Music, but with the visible filter just Mail is left.
  const Case cases[] = {
      {AppsListFilter::all, "", {"Mail", "Jotter", "Maps", "Music"}},
      {AppsListFilter::all, "   ", {"Mail", "Jotter", "Maps", "Music"}},
      {AppsListFilter::all, " ma ", {"Mail", "Maps"}},
      {AppsListFilter::all, "notes", {}},
      {AppsListFilter::all, "JOT", {"Jotter"}},
      {AppsListFilter::hidden, "", {"Maps", "Music"}},
      {AppsListFilter::hidden, "mu", {"Music"}},
      {AppsListFilter::visible, "m", {"Mail"}},
      {AppsListFilter::visible, "", {"Mail", "Jotter"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(AppsTabView::filterApps(apps, hidden, c.filter, c.query)), c.rows)
        << static_cast<int>(c.filter) << " '" << c.query.toStdString() << "'";
  }
}

class AppsTabTest : public SettingsTabFixture {
 protected:
  void SetUp() override { loadCatalogue({"Alpha", "Beta", "Gamma"}); }
  std::shared_ptr<AppsTabView> tab() { return place(std::make_shared<AppsTabView>(context()), QRectF(0, 0, 400, 480)); }
};

// The count, "Hide all" and a row click: every change of the hidden set reaches the catalogue and
// empties the undo history.
TEST_F(AppsTabTest, HidingAndShowing) {
  catalogue->setHiddenApps({});
  auto view = tab();
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->hiddenCountText(), QStringLiteral("0 of 3 apps are hidden"));
  ASSERT_EQ(view->builtRows().size(), 3u);
  // Rows follow the shown names, Alpha, Beta, Gamma, so index 1 is Beta; the second half of the
  // pair is the row's view.
  kit::View* beta = view->builtRows()[1].second;
  click(*beta, {100, 10});
  EXPECT_EQ(catalogue->loadHiddenApps(), QSet<QString>{app("Beta").path});
  EXPECT_EQ(view->hiddenCountText(), QStringLiteral("1 of 3 apps is hidden"));
  view->setListFilter(AppsListFilter::hidden);
  EXPECT_EQ(shown(view->filteredApps()), QStringList{"Beta"});

  // The button first asks, and the hidden set must stay at one app until the sheet is answered
  // with Continue.
  view->hideAllButton().performClick();
  EXPECT_TRUE(view->showHideAllConfirmation());
  EXPECT_TRUE(server().answerAlertSheet(*window, kit::Alert::secondButtonReturn));  // Cancel
  EXPECT_EQ(catalogue->loadHiddenApps().size(), 1);
  view->hideAllButton().performClick();
  EXPECT_TRUE(server().answerAlertSheet(*window, kit::Alert::firstButtonReturn));  // Continue
  EXPECT_FALSE(view->showHideAllConfirmation());
  // The list is still filtered to Beta, yet all three apps end up hidden: "Hide all" works on the
  // whole catalogue and not on the rows in view.
  EXPECT_EQ(catalogue->loadHiddenApps().size(), 3);
  EXPECT_FALSE(view->isHideAllEnabled());
  EXPECT_FALSE(view->hideAllButton().isEnabled());
  // Showing everything takes effect at once, with no sheet in between.
  view->showAllButton().performClick();
  EXPECT_TRUE(catalogue->loadHiddenApps().isEmpty());
  EXPECT_TRUE(undo->undoStack().isEmpty());
}

}  // namespace
