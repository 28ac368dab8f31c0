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
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/spinner.h"
#include "settingsui/toggle_controls.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 20;
constexpr double kSearchBoxHeight = 30;
constexpr double kStride = AppsTabView::rowHeight + AppsTabView::rowSpacing;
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

// One application: its icon, shown name and visibility box; faintly red while hidden. A click
// anywhere on it does what a click on the box does.
class AppsTabView::Row : public kit::View {
 public:
  Row(AppsTabView& tab, AppInfo app) : tab_(tab), app_(std::move(app)) {
    box_ = kit::View::make<CheckBox>(Binding<bool>{[this] { return tab_.isVisible(app_); },
                                                   [this](const bool& on) { tab_.setVisible(app_, on); }});
    addSubview(box_);
    setNeedsDisplay();
  }
  const AppInfo& app() const { return app_; }
  CheckBox& box() const { return *box_; }
  void refresh() {
    box_->update();
    setNeedsDisplay();
  }
  void layout() override {
    const double side = 18;
    box_->setFrame(QRectF(bounds().width() - kMargin - side, (bounds().height() - side) / 2, side, side));
  }
  void draw(QPainter& painter) override {
    const kit::ControlStyle style = kit::ControlStyle::current();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!tab_.isVisible(app_)) {
      QPainterPath clip;
      clip.addRoundedRect(bounds(), 4, 4);
      painter.fillPath(clip, QColor(255, 59, 48, 26));
    }
    const QImage icon = tab_.context_.iconCache.iconForRow(app_.icon);
    const QRectF iconRect(kMargin, (bounds().height() - 20) / 2, 20, 20);
    if (!icon.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(iconRect, icon);
    }
    painter.setFont(kit::ControlStyle::body());
    painter.setPen(style.label());
    const QRectF text(iconRect.right() + 8, 0, std::max(0.0, bounds().width() - iconRect.right() - 8 - kMargin - 26), bounds().height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(kit::ControlStyle::body()).elidedText(app_.displayName(), Qt::ElideRight, text.width()));
  }
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override {
    if (bounds().contains(locationOf(event))) {
      auto keep = shared_from_this();
      tab_.toggleHidden(app_);
    }
    return true;
  }

 private:
  AppsTabView& tab_;
  AppInfo app_;
  std::shared_ptr<CheckBox> box_;
};

// The list's document: as high as all rows; the tab builds the rows in view into it.
class AppsTabView::ListDocument : public kit::View {};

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

  // The search box: a rounded outline holding the magnifier (while empty), the field and the
  // clear button (while not empty).
  searchBox_ = std::make_shared<kit::View>();
  searchBox_->layer()->setCornerRadius(6);
  searchBox_->layer()->setBorderWidth(1);
  searchBox_->layer()->setBorderColor(QColor(128, 128, 128, 128));
  searchField_ = std::make_shared<kit::TextField>();
  searchField_->setPlaceholder(tr("Search...", "Apps search placeholder"));
  searchField_->setBordered(false);
  searchField_->onTextChanged = [this](const QString& text) { setSearchText(text); };
  clearSearch_ = kit::View::make<SettingsButton>(SettingsButton::Kind::symbol, QString(), [this] { setSearchText({}); },
                                                 QStringLiteral("xmark.circle.fill"));
  clearSearch_->setTint(kit::ControlStyle::current().secondaryLabel());
  magnifier_ = kit::View::make<SymbolImageView>(QStringLiteral("magnifyingglass"), 14, kit::ControlStyle::current().secondaryLabel());
  searchBox_->addSubview(magnifier_);
  searchBox_->addSubview(searchField_);
  searchBox_->addSubview(clearSearch_);
  auto searchRow = kit::View::make<SettingsRow>(0);
  searchRow->addStretching(searchBox_);
  searchRow->setMinimumHeight(kSearchBoxHeight);
  auto searchStack = kit::View::make<SettingsStack>();
  searchStack->setInsets({0, kMargin, 0, kMargin});
  searchStack->addArrangedSubview(searchRow);
  top_->addArrangedSubview(searchStack);

  filterButton_ = kit::View::make<SettingsButton>(SettingsButton::Kind::plain, label(listFilter_), nullptr,
                                                  QStringLiteral("chevron.down"));
  filterButton_->menu = kit::Menu::create();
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

  list_ = kit::View::make<SettingsScrollView>();
  document_ = std::make_shared<ListDocument>();
  list_->setDocumentView(document_);
  list_->setFeathersEnabled(true);
  list_->onGeometryChange = [this] { buildVisibleRows(); };
  addSubview(list_);
  updateHeader();
}

AppsTabView::~AppsTabView() = default;

double AppsTabView::listTopFeather() const { return list_->topFeather(); }
double AppsTabView::listBottomFeather() const { return list_->bottomFeather(); }

void AppsTabView::viewDidMoveToWindow() {
  if (window()) loadApps();
}

void AppsTabView::loadApps() {
  isLoading_ = true;
  hiddenApps_ = context_.appManager.loadHiddenApps();
  QList<AppInfo> apps = context_.appManager.allAppsIncludingHidden();
  sortAppsByShownName(apps);
  allApps_ = std::move(apps);
  QList<QImage> icons;
  icons.reserve(allApps_.size());
  for (const AppInfo& app : allApps_) icons << app.icon;
  context_.iconCache.prefetch(icons);
  isLoading_ = false;
  refreshList();
}

void AppsTabView::commitHidden() {
  context_.undoHistory.reset();
  context_.appManager.setHiddenApps(hiddenApps_);
  // The filter may now show other rows; the rows that stay change their look.
  refreshList();
}

void AppsTabView::hideAllApps() {
  hiddenApps_.clear();
  for (const AppInfo& app : allApps_) hiddenApps_.insert(app.path);
  commitHidden();
}

void AppsTabView::showAllApps() {
  hiddenApps_.clear();
  commitHidden();
}

void AppsTabView::toggleHidden(const AppInfo& app) {
  if (!hiddenApps_.remove(app.path)) hiddenApps_.insert(app.path);
  commitHidden();
}

bool AppsTabView::isVisible(const AppInfo& app) const { return !hiddenApps_.contains(app.path); }

void AppsTabView::setVisible(const AppInfo& app, bool visible) {
  if (visible) hiddenApps_.remove(app.path);
  else hiddenApps_.insert(app.path);
  commitHidden();
}

void AppsTabView::setSearchText(const QString& text) {
  if (searchField_->text() != text) searchField_->setText(text);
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
  auto done = [this, weak, alert](int response) {
    if (weak.expired()) return;
    showHideAllConfirmation_ = false;
    if (response == kit::Alert::firstButtonReturn) hideAllApps();
  };
  if (kit::Window* w = window()) alert->beginSheetModal(*w, done);
  else done(alert->runModal());
}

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
  if (hiddenApps_.size() == 1) return tr("1 of %1 apps is hidden", "Apps hidden count").arg(allApps_.size());
  return tr("%1 of %2 apps are hidden", "Apps hidden count").arg(hiddenApps_.size()).arg(allApps_.size());
}

bool AppsTabView::isHideAllEnabled() const { return allApps_.isEmpty() || hiddenApps_.size() != allApps_.size(); }

void AppsTabView::updateHeader() {
  hideAll_->setEnabled(isHideAllEnabled());
  hiddenCount_->setText(hiddenCountText());
  filterButton_->setTitle(label(listFilter_));
  for (int i = 0; i < filterButton_->menu->numberOfItems(); ++i)
    filterButton_->menu->itemAt(i)->setState(i == static_cast<int>(listFilter_) ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  clearSearch_->setHidden(searchText_.isEmpty());
  magnifier_->setHidden(!searchText_.isEmpty());
  searchBox_->setNeedsDisplay();
  searchOption_->update();
  loadingRow_->setHidden(!(isLoading_ && allApps_.isEmpty()));
  list_->setHidden(!loadingRow_->isHidden());
  top_->setNeedsLayout();
  setNeedsLayout();
}

void AppsTabView::refreshList() {
  shown_ = filteredApps();
  // Rows whose application left the list go; the rest are redrawn in their new places.
  QSet<QString> shownPaths;
  for (const AppInfo& app : shown_) shownPaths.insert(app.path);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!shownPaths.contains(it->first)) {
      it->second->removeFromSuperview();
      it = rows_.erase(it);
    } else {
      static_cast<Row&>(*it->second).refresh();
      ++it;
    }
  }
  const double height = shown_.isEmpty() ? kListTop : kListTop + shown_.size() * kStride - rowSpacing;
  list_->setBottomPadding(listEndSpacer);
  list_->setDocumentHeight(height);
  updateHeader();
  buildVisibleRows();
}

void AppsTabView::buildVisibleRows() {
  if (!document_) return;
  const QRectF visible = list_->scrollView().documentVisibleRect();
  const double width = document_->bounds().width() > 0 ? document_->bounds().width() : bounds().width();
  if (visible.height() <= 0 || shown_.isEmpty()) return;
  const int first = std::max(0, static_cast<int>(std::floor((visible.top() - kListTop) / kStride)));
  const int last = std::min<int>(static_cast<int>(shown_.size()) - 1, static_cast<int>(std::ceil((visible.bottom() - kListTop) / kStride)));
  QSet<QString> keep;
  for (int i = first; i <= last; ++i) {
    const AppInfo& app = shown_[i];
    keep.insert(app.path);
    auto it = rows_.find(app.path);
    if (it == rows_.end()) {
      auto row = std::make_shared<Row>(*this, app);
      document_->addSubview(row);
      it = rows_.emplace(app.path, row).first;
    }
    it->second->setFrame(QRectF(0, kListTop + i * kStride, width, rowHeight));
    it->second->layoutSubtreeIfNeeded();
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!keep.contains(it->first)) {
      it->second->removeFromSuperview();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::pair<QString, kit::View*>> AppsTabView::builtRows() const {
  std::vector<std::pair<QString, kit::View*>> out;
  for (const auto& [path, row] : rows_) out.emplace_back(path, row.get());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second->frame().top() < b.second->frame().top(); });
  return out;
}

void AppsTabView::layout() {
  const double w = bounds().width();
  const double topHeight = top_->sizeThatFits(w).height();
  top_->setFrame(QRectF(0, 0, w, topHeight));
  const double listTop = topHeight + 16;
  const QRectF area(0, listTop, w, std::max(0.0, bounds().height() - listTop));
  loadingRow_->setFrame(QRectF(kMargin, listTop + 20, w - 2 * kMargin, 16));
  list_->setFrame(area);
  const QSizeF box = searchBox_->bounds().size();
  searchField_->setFrame(QRectF(28, (box.height() - 22) / 2, std::max(0.0, box.width() - 28 - 28), 22));
  clearSearch_->setFrame(QRectF(box.width() - 6 - 20, (box.height() - 20) / 2, 20, 20));
  magnifier_->setFrame(QRectF(6, (box.height() - 16) / 2, 16, 16));
  list_->layoutSubtreeIfNeeded();
  buildVisibleRows();
}

bool AppsTabView::mouseDown(const kit::Event&) {
  // A click that no control takes ends the search field's editing.
  if (kit::Window* w = window(); w && searchField_->isFirstResponder()) w->makeFirstResponder(nullptr);
  return true;
}
