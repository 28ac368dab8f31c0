/*
 * Runs the sheet that creates a folder or edits one: a name field, a searchable list of
 * applications with check boxes, and two buttons. The constructors build the views, and the
 * candidates load once the sheet first enters a window. From then on typing, checking and
 * searching change folderName_, selectedApps_ or searchText_ and call refresh(), which derives the
 * shown rows, the count and the confirm button's state from them. Selection is kept as a set of
 * application paths, independent of the rows on screen. Confirming writes to the catalogue and
 * then closes; cancelling only closes.
 */
#include "settingsui/folder_sheets.h"

#include "catalogue/app_manager.h"
#include "kit/key_codes.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/backend.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settingsui/app_list_filtering.h"
#include "settingsui/app_toggle_row.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/lazy_row_list.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_search_box.h"

namespace {

constexpr double kPadding = 24;

QString tr(const char* english, const char* comment = nullptr) { return kit::localized("FolderSheet", english, comment); }

// A labelled column: the views one under another with 8 points between them.
std::shared_ptr<SettingsStack> section(std::initializer_list<kit::ViewPtr> views) {
  auto stack = kit::View::make<SettingsStack>(8);
  for (const kit::ViewPtr& v : views) stack->addArrangedSubview(v);
  return stack;
}

}  // namespace

FolderSheetView::FolderSheetView(SettingsTabContext context, std::optional<AppInfo> preSelectedApp, std::function<void()> dismiss)
    : context_(std::move(context)),
      mode_(Mode::create),
      preSelectedApp_(std::move(preSelectedApp)),
      dismiss_(std::move(dismiss)),
      folderName_(tr("New folder", "Default folder name")) {
  build();
}

// folderName_ stays empty until loadCandidates() copies the folder's name, so the sheet cannot be
// confirmed before it has loaded.
FolderSheetView::FolderSheetView(SettingsTabContext context, Folder folder, std::function<void()> dismiss)
    : context_(std::move(context)), mode_(Mode::edit), folder_(std::move(folder)), dismiss_(std::move(dismiss)) {
  build();
}

// Needs mode_ and folderName_ to be set already, since the confirm title and the name field's
// first text come from them.
void FolderSheetView::build() {
  stack_ = kit::View::make<SettingsStack>(16);
  stack_->setInsets({5, kPadding, 20, kPadding});
  addSubview(stack_);

  nameField_ = std::make_shared<kit::TextField>();
  nameField_->setPlaceholder(tr("Type here...", "Folder name placeholder"));
  // Set before onTextChanged is attached: that callback leads to refresh(), which uses the count
  // text, button and list created further down.
  nameField_->setText(folderName_);
  nameField_->onTextChanged = [this](const QString& text) { setFolderName(text); };
  nameField_->onCancel = [this] {
    cancel();
    return true;
  };
  nameField_->setFrame(QRectF(0, 0, 100, 28));
  stack_->addArrangedSubview(section({kit::View::make<SettingsText>(tr("Folder Name", "Folder name header"), kit::ControlStyle::headline()), nameField_}));

  countText_ = kit::View::make<SettingsText>(QString(), kit::ControlStyle::caption(), kit::ControlStyle::current().secondaryLabel());
  auto header = kit::View::make<SettingsRow>(8);
  header->addLeading(kit::View::make<SettingsText>(tr("Select Apps", "Select apps header"), kit::ControlStyle::headline()));
  header->addTrailing(countText_);
  auto description = kit::View::make<SettingsText>(tr("Click on apps names or checkboxes to include or exclude apps",
                                                       "Select apps description"),
                                                    kit::ControlStyle::caption(), kit::ControlStyle::current().secondaryLabel(), true);
  auto search = kit::View::make<SettingsSearchBox>(tr("Search...", "Apps search placeholder"));
  search->onTextChanged = [this](const QString& text) { setSearchText(text); };
  // An aliasing pointer: it points at the field inside the search box but shares ownership of the
  // whole box, so the field cannot outlive its owner.
  searchField_ = std::shared_ptr<kit::TextField>(search, &search->field());
  searchField_->onCancel = [this] {
    cancel();
    return true;
  };
  stack_->addArrangedSubview(section({header, description, search}));

  list_ = kit::View::make<LazyRowList>(rowHeight, rowSpacing, 0, 0);
  list_->layer()->setCornerRadius(6);
  list_->layer()->setMasksToBounds(true);
  list_->layer()->setBorderWidth(1);
  list_->layer()->setBorderColor(QColor(128, 128, 128, 128));
  LazyRowList::Source source;
  source.count = [this] { return static_cast<int>(shown_.size()); };
  // Rows are identified by path, not index, because searching changes the index of an application;
  // scheduleScroll() relies on the same identity.
  source.identity = [this](int i) { return shown_[i].path; };
  // Each candidate with its check box; faintly accent-coloured while checked.
  source.makeRow = [this](int i) -> kit::ViewPtr {
    // The closures below capture app by value, so they hold their own copy and stay valid when
    // refresh() replaces shown_.
    const AppInfo& app = shown_[i];
    AppToggleRow::Behaviour behaviour{
        Binding<bool>{[this, app] { return isSelected(app); }, [this, app](const bool& on) { setSelected(app, on); }},
        [this, app] { toggleSelected(app); },
        [this, app] {
          if (!isSelected(app)) return std::optional<QColor>();
          QColor fill = kit::ControlStyle::accent();
          fill.setAlphaF(0.1);
          return std::optional<QColor>(fill);
        }};
    return std::make_shared<AppToggleRow>(app, context_.iconCache, 4, std::move(behaviour));
  };
  // The downcast holds because makeRow creates nothing but AppToggleRow.
  source.refreshRow = [](kit::View& row, int) { static_cast<AppToggleRow&>(row).refresh(); };
  list_->setSource(std::move(source));
  addSubview(list_);

  cancel_ = kit::View::make<SettingsButton>(SettingsButton::Kind::push, tr("Cancel", "Cancel button"), [this] { cancel(); });
  confirm_ = kit::View::make<SettingsButton>(SettingsButton::Kind::prominent,
                                             mode_ == Mode::create ? tr("Add folder") : tr("Update folder", "Update folder button"),
                                             [this] { confirm(); });
  addSubview(cancel_);
  addSubview(confirm_);
  refresh();
}

void FolderSheetView::viewDidMoveToWindow() {
  // Also reached when the sheet leaves its window, hence the null test. loaded_ keeps a second
  // entry from reloading the candidates and discarding the user's checks.
  if (window() && !loaded_) loadCandidates();
}

void FolderSheetView::loadCandidates() {
  loaded_ = true;
  AppManager& catalogue = context_.appManager;
  if (mode_ == Mode::create) {
    allApps_ = catalogue.appsNotInFolders();
  } else {
    // Candidates for an edit are the available applications that no other folder holds. This
    // folder's own members are not put in the set, so they stay on offer and can be unchecked.
    QSet<QString> elsewhere;
    for (const Folder& other : catalogue.folders()) {
      if (other.id == folder_.id) continue;
      for (const AppInfo& member : other.apps) elsewhere.insert(member.path);
    }
    allApps_.clear();
    for (const AppInfo& app : catalogue.allAvailableApps()) {
      if (!elsewhere.contains(app.path)) allApps_.append(app);
    }
  }
  QList<QImage> icons;
  for (const AppInfo& app : allApps_) icons << app.icon;
  // Hands over the icons of all candidates before the refresh below, so rows can draw on the
  // shared cache.
  context_.iconCache.prefetch(icons);

  if (mode_ == Mode::create && preSelectedApp_) {
    selectedApps_ = {preSelectedApp_->path};
    // Takes the pending list and leaves it empty, even when it turns out not to belong to this
    // sheet, so it cannot be applied a second time.
    const QList<AppInfo> pending = std::exchange(catalogue.pendingNewFolderApps, {});
    const bool opensForPending = std::any_of(pending.begin(), pending.end(), [&](const AppInfo& a) { return a.path == preSelectedApp_->path; });
    // The pending applications are adopted only if the preselected one is among them. With A
    // preselected, pending {A, B, C} checks all three, while pending {B, C} leaves only A checked.
    if (opensForPending) {
      for (const AppInfo& a : pending) selectedApps_.insert(a.path);
    }
    scrollToAppPath_ = preSelectedApp_->path;
    scheduleScroll();
  } else if (mode_ == Mode::edit) {
    folderName_ = originalFolderName_ = folder_.name;
    nameField_->setText(folderName_);
    selectedApps_.clear();
    for (const AppInfo& member : folder_.apps) selectedApps_.insert(member.path);
    // The baseline for hasChanges(); taken after the members are inserted, so an untouched sheet
    // counts as unchanged.
    originalSelectedApps_ = selectedApps_;
  }
  refresh();
}

void FolderSheetView::scheduleScroll() {
  // The delayed block holds a raw this, and the sheet may be closed within the 0.1 s. The weak
  // pointer detects that without keeping the sheet alive.
  std::weak_ptr<kit::View> weak = weak_from_this();
  kit::mainQueue().after(0.1, [this, weak] {
    if (weak.expired() || !scrollToAppPath_) return;
    // Brings frames up to date first, so the scroll to the centred row is worked out from the
    // current list size.
    layoutSubtreeIfNeeded();
    list_->scrollToIdentity(*scrollToAppPath_, SettingsScrollView::Anchor::center, true);
  });
}

void FolderSheetView::setFolderName(const QString& name) {
  // Serves both typing and calls from code. When the field itself reports the text it already
  // matches, so it is not written back while the user types.
  if (nameField_->text() != name) nameField_->setText(name);
  folderName_ = name;
  refresh();
}

void FolderSheetView::setSelected(const AppInfo& app, bool selected) {
  if (selected) selectedApps_.insert(app.path);
  else selectedApps_.remove(app.path);
  refresh();
}

void FolderSheetView::toggleSelected(const AppInfo& app) { setSelected(app, !selectedApps_.contains(app.path)); }

void FolderSheetView::setSearchText(const QString& text) {
  searchText_ = text;
  refresh();
}

// Drops empty placeholders and folder tiles, sorts, then applies the search. Only the rows are
// filtered: an application checked earlier stays in selectedApps_ while the search hides it, and
// is still included on confirming.
QList<AppInfo> FolderSheetView::visibleCandidates() const {
  QList<AppInfo> candidates;
  for (const AppInfo& app : allApps_) {
    if (!app.isEmptyIcon && !app.isFolderTile()) candidates.append(app);
  }
  sortAppsByShownName(candidates);
  const QString query = searchQuery(searchText_);
  if (query.isEmpty()) return candidates;
  QList<AppInfo> found;
  for (const AppInfo& app : candidates) {
    if (shownNameMatches(app, query)) found.append(app);
  }
  return found;
}

QString FolderSheetView::selectedCountText() const {
  if (selectedApps_.size() == 1) return tr("%1 app selected", "App selected count").arg(1);
  return tr("%1 apps selected", "Apps selected count").arg(selectedApps_.size());
}

// Compares with the loaded state instead of recording edits, so checking an application and
// unchecking it again counts as no change.
bool FolderSheetView::hasChanges() const { return folderName_ != originalFolderName_ || selectedApps_ != originalSelectedApps_; }

bool FolderSheetView::canConfirm() const {
  if (folderName_.isEmpty()) return false;
  // An edit needs at least one chosen application and a real difference in name or selection.
  if (mode_ == Mode::edit) return !selectedApps_.isEmpty() && hasChanges();
  // A check only counts when it names a candidate: a preselected application that a folder
  // already holds would otherwise make an empty folder.
  return std::any_of(allApps_.begin(), allApps_.end(), [this](const AppInfo& a) { return selectedApps_.contains(a.path); });
}

void FolderSheetView::refresh() {
  // Must come before reload(), because the list's source reads its count and rows from shown_.
  shown_ = visibleCandidates();
  countText_->setText(selectedCountText());
  confirm_->setEnabled(canConfirm());
  list_->reload();
  setNeedsLayout();
}

void FolderSheetView::close() {
  animateEaseInOut(0.2, [this] {
    // dismiss_ may release the last outside reference to the sheet; this one keeps it alive until
    // the callback has returned.
    auto keep = shared_from_this();
    if (dismiss_) dismiss_();
  });
}

void FolderSheetView::cancel() { close(); }

void FolderSheetView::confirm() {
  // Checked here as well as through the button's enabled state, so no caller can write an unnamed
  // folder or an unchanged edit.
  if (!canConfirm()) return;
  auto keep = shared_from_this();
  if (mode_ == Mode::create) createFolder();
  else updateFolder();
  close();
}

void FolderSheetView::createFolder() {
  AppManager& catalogue = context_.appManager;
  QList<AppInfo> apps;
  // Walking allApps_ gives the folder the candidates' order, not the order of checking, and skips
  // chosen paths that are not candidates.
  for (const AppInfo& app : allApps_) {
    if (selectedApps_.contains(app.path)) apps.append(app);
  }
  // The new tile goes where the preselected application stands in the grid: if that is index 7,
  // position is 7. It is looked up before the folder is created, and stays empty when nothing was
  // preselected or no tile matches.
  std::optional<int> position;
  if (preSelectedApp_) {
    const QList<AppInfo>& tiles = catalogue.apps();
    for (int i = 0; i < tiles.size(); ++i) {
      if (tiles[i].path == preSelectedApp_->path) {
        position = i;
        break;
      }
    }
  }
  // Opens the undo step before the catalogue is first changed, so the state to return to is the
  // one without the folder.
  context_.undoHistory.beginChange();
  const Folder folder = catalogue.createFolder(folderName_, apps, true);
  catalogue.addFolderTile(folder, position);
  catalogue.refreshFolderTiles();
  catalogue.updateFolderTilesInGrid();
}

void FolderSheetView::updateFolder() {
  AppManager& catalogue = context_.appManager;
  // Starting from a copy carries over every field that the sheet does not edit.
  Folder updated = folder_;
  updated.name = folderName_;
  // A plain rename skips this block and so keeps the members' order and the icon. A changed
  // selection rebuilds the members in candidate order and, if a provider is set, fetches a new
  // icon background.
  if (selectedApps_ != originalSelectedApps_) {
    updated.apps.clear();
    for (const AppInfo& app : allApps_) {
      if (selectedApps_.contains(app.path)) updated.apps.append(app);
    }
    if (context_.folderIconBackground) updated.icon = context_.folderIconBackground();
  }
  context_.undoHistory.reset();
  // A folder deleted while the sheet was open is unknown to the catalogue, which then changes nothing.
  catalogue.updateFolder(updated, true);
  catalogue.refreshApps(false, false);
  catalogue.refreshFolderTiles();
  catalogue.updateFolderTilesInGrid();
}

void FolderSheetView::layout() {
  const double w = bounds().width();
  const double stackHeight = stack_->sizeThatFits(w).height() - 20;  // the bottom inset belongs to the buttons
  stack_->setFrame(QRectF(0, 0, w, stackHeight));
  const double buttonsTop = bounds().height() - 20 - 22;
  const double listTop = stackHeight + 8;
  // The list takes what remains between header and buttons, with 8 points above and 16 below. In a
  // 500-point sheet with stackHeight 180, buttonsTop is 458 and listTop 188, which leaves 254; a
  // sheet too small for that gives 0, not a negative size.
  list_->setFrame(QRectF(kPadding, listTop, std::max(0.0, w - 2 * kPadding), std::max(0.0, buttonsTop - 16 - listTop)));
  const QSizeF cancelSize = cancel_->sizeThatFits(w);
  const QSizeF confirmSize = confirm_->sizeThatFits(w);
  cancel_->setFrame(QRectF(kPadding, buttonsTop, cancelSize.width(), cancelSize.height()));
  confirm_->setFrame(QRectF(w - kPadding - confirmSize.width(), buttonsTop, confirmSize.width(), confirmSize.height()));
}

bool FolderSheetView::performKeyEquivalent(const kit::Event& event) {
  // Only an Escape press is consumed; returning false leaves other events unhandled here. The two
  // text fields route their own onCancel to the same cancel().
  if (event.type != kit::EventType::keyDown || event.keyCode != kit::KeyCode::escape) return false;
  cancel();
  return true;
}

bool FolderSheetView::mouseDown(const kit::Event&) {
  // A click on the sheet's empty area ends the search field's editing.
  if (kit::Window* w = window(); w && searchField_->isFirstResponder()) w->makeFirstResponder(nullptr);
  return true;
}

kit::ViewPtr makeCreateFolderSheet(const SettingsTabContext& context, const std::optional<AppInfo>& preSelectedApp,
                                   std::function<void()> dismiss) {
  // The sheet must be owned by a shared_ptr, since closing, confirming and the delayed scroll use
  // shared_from_this() or weak_from_this().
  return std::make_shared<FolderSheetView>(context, preSelectedApp, std::move(dismiss));
}

kit::ViewPtr makeEditFolderSheet(const SettingsTabContext& context, const Folder& folder, std::function<void()> dismiss) {
  // Passing a Folder instead of an optional AppInfo selects the constructor that sets edit mode.
  return std::make_shared<FolderSheetView>(context, folder, std::move(dismiss));
}
