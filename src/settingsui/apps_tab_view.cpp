/*
 * Builds the tab that hides and shows applications, with options and buttons above a lazily built
 * list. Entering a window loads the sorted applications and the set of hidden paths; from these,
 * the filter and the search text, refreshList derives the rows shown, reloads the list and updates
 * the header. The user's changes to the hidden set end in commitHidden, which passes the set to
 * the catalogue and refreshes. Rows keep no hidden state of their own and ask this view through
 * callbacks.
 */
#include "settingsui/apps_tab_view.h"

#include "catalogue/app_manager.h"
#include "kit/alert.h"
#include "kit/localized.h"
#include "kit/menu.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/app_list_filtering.h"
#include "settingsui/app_toggle_row.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_search_box.h"
#include "settingsui/lazy_row_list.h"
#include "settingsui/spinner.h"
#include "settingsui/toggle_controls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 20;
constexpr double kListTop = 0.5;

QString tr(const char* english, const char* comment) { return kit::localized("AppsTab", english, comment); }

}  // namespace

QString label(AppsListFilter filter) {
  switch (filter) {
    case AppsListFilter::all: return tr("All apps", "Apps list filter option");
    case AppsListFilter::hidden: return tr("Hidden apps", "Apps list filter option");
    case AppsListFilter::visible: return tr("Visible apps", "Apps list filter option");
  }
  return {};
}

AppsTabView::AppsTabView(SettingsTabContext context) : context_(std::move(context)) {
  SettingsManager& settings = context_.settings;
  top_ = kit::View::make<SettingsStack>(16);
  top_->setInsets({20, 0, 0, 0});
  addSubview(top_);

  searchOption_ = kit::View::make<SettingsLeadingCheckboxRow>(
      tr("Show hidden apps in search results", "Apps tab option: include hidden apps in Tilefold search"),
      Binding<bool>{[&settings] { return settings.showHiddenAppsInSearch(); },
                    [&settings](const bool& on) { settings.setShowHiddenAppsInSearch(on); }},
      false);
  auto optionRow = kit::View::make<SettingsStack>();
  optionRow->setInsets({0, kMargin, 0, kMargin});
  optionRow->addArrangedSubview(searchOption_);
  top_->addArrangedSubview(optionRow);

  auto header = kit::View::make<SettingsText>(tr("App visibility", "Apps tab header"), kit::ControlStyle::headline());
  auto headerRow = kit::View::make<SettingsStack>();
  headerRow->setInsets({0, kMargin, 0, kMargin});
  headerRow->addArrangedSubview(header);
  top_->addArrangedSubview(headerRow);

  hideAll_ = kit::View::make<SettingsButton>(SettingsButton::Kind::push, tr("Hide all", "Hide all apps button"),
                                             [this] { requestHideAll(); });
  showAll_ = kit::View::make<SettingsButton>(SettingsButton::Kind::push, tr("Show all", "Show all apps button"),
                                             [this] { showAllApps(); });
  auto buttons = kit::View::make<SettingsRow>(8);
  buttons->addLeading(hideAll_);
  buttons->addLeading(showAll_);
  auto buttonsRow = kit::View::make<SettingsStack>();
  buttonsRow->setInsets({0, kMargin, 0, kMargin});
  buttonsRow->addArrangedSubview(buttons);
  top_->addArrangedSubview(buttonsRow);

  searchBox_ = kit::View::make<SettingsSearchBox>(tr("Search...", "Apps search placeholder"));
  searchBox_->onTextChanged = [this](const QString& text) { setSearchText(text); };
  auto searchStack = kit::View::make<SettingsStack>();
  searchStack->setInsets({0, kMargin, 0, kMargin});
  searchStack->addArrangedSubview(searchBox_);
  top_->addArrangedSubview(searchStack);

  // The button has no action of its own, only the menu attached below.
  filterButton_ = kit::View::make<SettingsButton>(SettingsButton::Kind::plain, label(listFilter_), nullptr,
                                                  QStringLiteral("chevron.down"));
  filterButton_->setSymbolTrailing(true);
  filterButton_->menu = kit::Menu::create();
  // The order of the items must match the numeric values of the filters, because updateHeader sets
  // the check mark by comparing an item's index with the filter's value.
  for (AppsListFilter filter : {AppsListFilter::all, AppsListFilter::hidden, AppsListFilter::visible}) {
    filterButton_->menu->addItem(label(filter), [this, filter](kit::MenuItem&) { setListFilter(filter); });
  }
  hiddenCount_ = kit::View::make<SettingsText>(QString(), kit::ControlStyle::caption(), kit::ControlStyle::current().secondaryLabel());
  auto filterRow = kit::View::make<SettingsRow>(8);
  filterRow->addLeading(filterButton_);
  filterRow->addTrailing(hiddenCount_);
  auto filterStack = kit::View::make<SettingsStack>();
  filterStack->setInsets({0, kMargin, 0, kMargin});
  filterStack->addArrangedSubview(filterRow);
  top_->addArrangedSubview(filterStack);

  loadingRow_ = kit::View::make<SettingsRow>(6);
  loadingRow_->addLeading(kit::View::make<Spinner>(13));
  loadingRow_->addLeading(kit::View::make<SettingsText>(tr("Loading apps...", "Loading state"), kit::ControlStyle::caption(),
                                                        kit::ControlStyle::current().secondaryLabel()));
  addSubview(loadingRow_);

  list_ = kit::View::make<LazyRowList>(rowHeight, rowSpacing, kListTop, listEndSpacer);
  list_->setFeathersEnabled(true);
  LazyRowList::Source source;
  // The source reads shown_ by index, so whoever replaces shown_ must reload the list straight
  // after, as refreshList does.
  source.count = [this] { return static_cast<int>(shown_.size()); };
  // The path identifies a row, just as it identifies an application in the hidden set.
  source.identity = [this](int i) { return shown_[i].path; };
  // Each application with its visibility box; faintly red while hidden.
  source.makeRow = [this](int i) -> kit::ViewPtr {
    const AppInfo& app = shown_[i];
    // The callbacks copy the application, not the reference into shown_, so they stay valid when
    // shown_ is replaced. They look up the hidden set when called, which is why a kept row only
    // needs a refresh to show a new state. The tint's alpha of 26 out of 255 is about a tenth.
    AppToggleRow::Behaviour behaviour{
        Binding<bool>{[this, app] { return isVisible(app); }, [this, app](const bool& on) { setVisible(app, on); }},
        [this, app] { toggleHidden(app); },
        [this, app] { return isVisible(app) ? std::nullopt : std::optional<QColor>(QColor(255, 59, 48, 26)); }};
    return std::make_shared<AppToggleRow>(app, context_.iconCache, kMargin, std::move(behaviour));
  };
  // The index is not needed, since a row carries its own application. The cast holds as long as
  // makeRow creates nothing but AppToggleRow.
  source.refreshRow = [](kit::View& row, int) { static_cast<AppToggleRow&>(row).refresh(); };
  list_->setSource(std::move(source));
  addSubview(list_);
  // Comes last because it uses the buttons, the menu, the loading row and the list created above.
  updateHeader();
}

AppsTabView::~AppsTabView() = default;

double AppsTabView::listTopFeather() const { return list_->topFeather(); }
double AppsTabView::listBottomFeather() const { return list_->bottomFeather(); }

void AppsTabView::viewDidMoveToWindow() {
  // A move out of a window leaves no window here and loads nothing. Each entry loads anew, so
  // changes made elsewhere in the meantime are picked up.
  if (window()) loadApps();
}

void AppsTabView::loadApps() {
  isLoading_ = true;
  // The catalogue's hidden set replaces the local one, so both start from the same state before
  // the user changes anything.
  hiddenApps_ = context_.appManager.loadHiddenApps();
  QList<AppInfo> apps = context_.appManager.allAppsIncludingHidden();
  sortAppsByShownName(apps);
  allApps_ = std::move(apps);
  QList<QImage> icons;
  icons.reserve(allApps_.size());
  // The icons of all applications are prefetched, not just those that pass the filter: the cache
  // drops thumbnails missing from the latest list, and a later change of filter or search does not
  // prefetch again.
  for (const AppInfo& app : allApps_) icons << app.icon;
  context_.iconCache.prefetch(icons);
  isLoading_ = false;
  refreshList();
}

// Callers change hiddenApps_ first and then call this. The undo history is reset before the
// catalogue gets the new set, so no step recorded under the old visibility remains.
void AppsTabView::commitHidden() {
  context_.undoHistory.reset();
  context_.appManager.setHiddenApps(hiddenApps_);
  // The filter may now show other rows; the rows that stay change their look.
  refreshList();
}

void AppsTabView::hideAllApps() {
  // Emptying the set first also drops paths that are no longer in the list, so afterwards it holds
  // exactly the listed applications.
  hiddenApps_.clear();
  for (const AppInfo& app : allApps_) hiddenApps_.insert(app.path);
  commitHidden();
}

void AppsTabView::showAllApps() {
  hiddenApps_.clear();
  commitHidden();
}

void AppsTabView::toggleHidden(const AppInfo& app) {
  // The removal reports whether the path was in the set, so one call both tests and unhides; only
  // a path that was absent is inserted.
  if (!hiddenApps_.remove(app.path)) hiddenApps_.insert(app.path);
  commitHidden();
}

bool AppsTabView::isVisible(const AppInfo& app) const { return !hiddenApps_.contains(app.path); }

// Unlike toggleHidden this sets a given state, so repeating it leaves the set as it is. It still
// commits each time, and thereby resets the undo history.
void AppsTabView::setVisible(const AppInfo& app, bool visible) {
  if (visible) hiddenApps_.remove(app.path);
  else hiddenApps_.insert(app.path);
  commitHidden();
}

void AppsTabView::setSearchText(const QString& text) {
  // For a text set by code, the box reports it back in a nested call that stores it and refreshes;
  // the outer call then stops at the next line. For typed text the box already holds it, so this
  // line does nothing and the work is done below.
  if (searchBox_->text() != text) searchBox_->setText(text);  // reported back here
  if (text == searchText_) return;
  searchText_ = text;
  refreshList();
}

void AppsTabView::setListFilter(AppsListFilter filter) {
  listFilter_ = filter;
  refreshList();
}

void AppsTabView::requestHideAll() {
  showHideAllConfirmation_ = true;
  auto alert = std::make_shared<kit::Alert>();
  alert->messageText = tr("Please note", "Hide all confirmation title");
  alert->informativeText = tr("This will reset your current layout.", "Hide all confirmation message");
  alert->addButton(tr("Continue", "Hide all confirmation continue"));  // the first button answers Return
  alert->addButton(tr("Cancel", "Cancel button"));
  std::weak_ptr<kit::View> weak = weak_from_this();
  // The handler uses the view only after checking that it still exists, so an answer given after
  // the tab is gone changes nothing. Its copy of the alert pointer keeps the alert alive as long
  // as the handler itself.
  auto done = [this, weak, alert](int response) {
    if (weak.expired()) return;
    showHideAllConfirmation_ = false;
    // Only the first button, Continue, hides the applications; every other response just clears
    // the flag.
    if (response == kit::Alert::firstButtonReturn) hideAllApps();
  };
  // With a window the answer reaches the handler through the sheet; without one, the result of the
  // modal run is passed to the same handler directly.
  if (kit::Window* w = window()) alert->beginSheetModal(*w, done);
  else done(alert->runModal());
}

// Works on its arguments alone and keeps their order, so the result stays sorted as loadApps left
// it. An application must pass both the filter and the search: of A, B and C with B hidden, the
// visible filter and a blank search give A and C.
QList<AppInfo> AppsTabView::filterApps(const QList<AppInfo>& apps, const QSet<QString>& hidden, AppsListFilter filter,
                                       const QString& searchText) {
  const QString query = searchQuery(searchText);
  QList<AppInfo> out;
  for (const AppInfo& app : apps) {
    const bool isHidden = hidden.contains(app.path);
    if (filter == AppsListFilter::hidden && !isHidden) continue;
    if (filter == AppsListFilter::visible && isHidden) continue;
    if (shownNameMatches(app, query)) out.append(app);
  }
  return out;
}

QList<AppInfo> AppsTabView::filteredApps() const { return filterApps(allApps_, hiddenApps_, listFilter_, searchText_); }

QString AppsTabView::hiddenCountText() const {
  // The singular is used for exactly one hidden application; none gives "0 of 12 apps are hidden".
  // In this text %1 is the total, while in the plural one %1 is the hidden count and %2 the total.
  if (hiddenApps_.size() == 1) return tr("1 of %1 apps is hidden", "Apps hidden count").arg(allApps_.size());
  return tr("%1 of %2 apps are hidden", "Apps hidden count").arg(hiddenApps_.size()).arg(allApps_.size());
}

// Compares sizes, not paths: with 12 applications the button is disabled once 12 are hidden. The
// test for an empty list keeps it enabled there, where 0 hidden of 0 would otherwise disable it.
bool AppsTabView::isHideAllEnabled() const { return allApps_.isEmpty() || hiddenApps_.size() != allApps_.size(); }

void AppsTabView::updateHeader() {
  hideAll_->setEnabled(isHideAllEnabled());
  hiddenCount_->setText(hiddenCountText());
  filterButton_->setTitle(label(listFilter_));
  for (int i = 0; i < filterButton_->menu->numberOfItems(); ++i)
    filterButton_->menu->itemAt(i)->setState(i == static_cast<int>(listFilter_) ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  searchOption_->update();
  // The loading row appears only while there is nothing to list yet; a reload over existing
  // applications keeps the list in view. Exactly one of the two is visible at a time.
  loadingRow_->setHidden(!(isLoading_ && allApps_.isEmpty()));
  list_->setHidden(!loadingRow_->isHidden());
  // The new texts can change the size of the top part, and its height decides where the list
  // begins, so both levels are laid out again.
  top_->setNeedsLayout();
  setNeedsLayout();
}

void AppsTabView::refreshList() {
  // Must precede the reload, which reads the count and the rows from shown_ through the source.
  shown_ = filteredApps();
  list_->reload();
  updateHeader();
}

std::vector<std::pair<QString, kit::View*>> AppsTabView::builtRows() const { return list_->builtRows(); }

void AppsTabView::layout() {
  const double w = bounds().width();
  const double topHeight = top_->sizeThatFits(w).height();
  top_->setFrame(QRectF(0, 0, w, topHeight));
  // With a top part 180 high the list starts at 196 and the loading row at 216. In a window too
  // low for both, the list's height stops at 0 instead of turning negative.
  const double listTop = topHeight + 16;
  const QRectF area(0, listTop, w, std::max(0.0, bounds().height() - listTop));
  loadingRow_->setFrame(QRectF(kMargin, listTop + 20, w - 2 * kMargin, 16));
  list_->setFrame(area);
  // Laid out at once, so that the rows fit the new frame when this method returns.
  list_->layoutSubtreeIfNeeded();
}

// The click is taken in either case, even when the search field was not being edited.
bool AppsTabView::mouseDown(const kit::Event&) {
  // A click that no control takes ends the search field's editing.
  if (kit::Window* w = window(); w && searchBox_->field().isFirstResponder()) w->makeFirstResponder(nullptr);
  return true;
}
