#include "settingsui/folders_tab_view.h"

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/ai_sorting_panel.h"
#include "settingsui/folder_row_view.h"
#include "settingsui/folder_sheets.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"

#include <QLineF>

FoldersTabView::FoldersTabView(SettingsTabContext context) : context_(std::move(context)) {
  aiPanelSlot_ = std::make_shared<kit::View>();
  addSubview(aiPanelSlot_);
  installAISortingPanel();
  buildList();
}

FoldersTabView::~FoldersTabView() = default;

double FoldersTabView::aiPanelHeight() const {
  return context_.settings.aiSortingCollapsedInSettings() ? aiPanelCollapsedHeight : aiPanelExpandedHeight;
}

void FoldersTabView::installAISortingPanel() {
  auto panel = std::make_shared<AISortingPanel>(AISortingPanel::sharedDependencies(context_.settings, context_.appManager));
  panel->onHeightChange = [this] { setNeedsLayout(); };
  aiPanelSlot_->addSubview(panel);
}

void FoldersTabView::layout() {
  const double h = std::min(aiPanelHeight(), bounds().height());
  aiPanelSlot_->setFrame(QRectF(0, bounds().height() - h, bounds().width(), h));
  for (const auto& child : aiPanelSlot_->subviews()) child->setFrame(aiPanelSlot_->bounds());
  // The list ends 9 points below the panel's top edge, under the panel.
  list_->setFrame(QRectF(0, 0, bounds().width(), std::max(0.0, bounds().height() - h + 9)));
  placeRows();
  list_->layoutSubtreeIfNeeded();
}

// --- The folder list ------------------------------------------------------------------------------

namespace {

constexpr double kMargin = 20;
constexpr double kRowSpacing = 8;
constexpr double kIndicator = 6;  // a 2-point bar with 2 points above and below
constexpr double kHeaderTop = 20;

QString tr(const char* english, const char* comment) { return kit::localized("FoldersTab", english, comment); }

}  // namespace

// Presses on a row that move start its drag: the row follows as a preview, the drop indicator
// follows the pointer, the release drops.
class FoldersTabView::DragHandle : public kit::View {
 public:
  DragHandle(FoldersTabView& tab, Folder folder, int index) : tab_(tab), folder_(std::move(folder)), index_(index) {}
  bool mouseDown(const kit::Event& event) override {
    start_ = locationOf(event);
    dragging_ = false;
    return true;
  }
  bool mouseDragged(const kit::Event& event) override {
    const QPointF p = locationOf(event);
    if (!dragging_ && QLineF(p, start_).length() < 3) return true;
    if (!dragging_) {
      dragging_ = true;
      tab_.beginFolderDrag(folder_, index_);
    }
    const QPointF inDocument = tab_.document_->convertPointFrom(event.locationInWindow, nullptr);
    tab_.dropEntered(tab_.targetIndexAt(inDocument.y()));
    if (tab_.dragPreview_) {
      const QRectF f = tab_.dragPreview_->frame();
      tab_.dragPreview_->setFrame(QRectF(0, inDocument.y() - f.height() / 2, f.width(), f.height()));
    }
    return true;
  }
  bool mouseUp(const kit::Event& event) override {
    if (!dragging_) return true;
    dragging_ = false;
    auto keep = shared_from_this();
    const QPointF inDocument = tab_.document_->convertPointFrom(event.locationInWindow, nullptr);
    tab_.performDrop(tab_.targetIndexAt(inDocument.y()));
    tab_.endFolderDrag();
    return true;
  }

 private:
  FoldersTabView& tab_;
  Folder folder_;
  int index_;
  QPointF start_;
  bool dragging_ = false;
};

void FoldersTabView::buildList() {
  list_ = kit::View::make<SettingsScrollView>();
  document_ = std::make_shared<kit::View>();
  list_->setDocumentView(document_);
  addSubview(list_);

  countText_ = kit::View::make<SettingsText>(QString(), kit::ControlStyle::body(), kit::ControlStyle::current().secondaryLabel());
  sortButton_ = kit::View::make<SettingsButton>(SettingsButton::Kind::plain, QString(), nullptr, QStringLiteral("chevron.down"));
  sortButton_->setSymbolTrailing(true);
  sortButton_->menu = kit::Menu::create();
  for (FoldersListSortOption option : allCases<FoldersListSortOption>()) {
    sortButton_->menu->addItem(displayName(option), [this, option](kit::MenuItem&) { selectFoldersSortOption(option); });
  }
  newFolder_ = kit::View::make<SettingsButton>(SettingsButton::Kind::prominent, tr("New folder", "New folder button"),
                                               [this] { presentNewFolderSheet(); }, QStringLiteral("folder.badge.plus"));
  document_->addSubview(countText_);
  document_->addSubview(sortButton_);
  document_->addSubview(newFolder_);

  auto empty = std::make_shared<kit::View>();
  auto symbol = kit::View::make<SymbolImageView>(QStringLiteral("folder"), 40, kit::ControlStyle::current().secondaryLabel());
  auto message = kit::View::make<SettingsText>(tr("No folders created yet", "No folders message"), kit::ControlStyle::body(),
                                               kit::ControlStyle::current().secondaryLabel());
  message->setAlignment(Qt::AlignCenter);
  auto plus = kit::View::make<SettingsButton>(SettingsButton::Kind::prominent, QString(), [this] { presentNewFolderSheet(); },
                                              QStringLiteral("plus"));
  plus->setFixedSize(QSizeF(32, 32));
  empty->addSubview(symbol);
  empty->addSubview(message);
  empty->addSubview(plus);
  emptyState_ = empty;
  document_->addSubview(emptyState_);

  foldersConnection_ = QObject::connect(&context_.appManager, &AppManager::foldersChanged, [this] { reloadRows(); });
  sortConnection_ = context_.settings.observe({SettingName::foldersListSortOption}, &context_.appManager, [this] {
    context_.appManager.sortFolders(true);
  });
  reloadRows();
}

void FoldersTabView::viewDidMoveToWindow() {
  if (!window()) {
    QObject::disconnect(foldersConnection_);
    QObject::disconnect(sortConnection_);
  }
}

QString FoldersTabView::folderCountText() const {
  const int n = static_cast<int>(context_.appManager.folders().size());
  if (n == 1) return tr("%1 folder", "Folder count").arg(n);
  return tr("%1 folders", "Folder count").arg(n);
}

bool FoldersTabView::showsEmptyState() const { return context_.appManager.folders().isEmpty(); }

void FoldersTabView::reloadRows() {
  for (const auto& row : rows_) row->removeFromSuperview();
  for (const auto& indicator : indicators_) indicator->removeFromSuperview();
  rows_.clear();
  indicators_.clear();
  const QList<Folder>& folders = context_.appManager.folders();
  for (int i = 0; i <= folders.size(); ++i) {
    auto indicator = std::make_shared<kit::View>();
    document_->addSubview(indicator);
    indicators_.push_back(indicator);
    if (i == folders.size()) break;
    const Folder folder = folders[i];
    auto row = std::make_shared<FolderRowView>(folder, [this, folder] { editFolder(folder); }, [this, folder] { deleteFolder(folder); });
    row->setBeingDeleted(folderIdBeingDeleted_ == folder.id);
    row->setDragging(draggedFolderId_ == folder.id);
    auto handle = std::make_shared<DragHandle>(*this, folder, i);
    row->insertSubview(handle, 0);
    document_->addSubview(row);
    rows_.push_back(row);
  }
  const bool empty = folders.isEmpty();
  countText_->setHidden(empty);
  sortButton_->setHidden(empty);
  newFolder_->setHidden(empty);
  emptyState_->setHidden(!empty);
  countText_->setText(folderCountText());
  sortButton_->setTitle(displayName(context_.settings.foldersListSortOption()));
  placeRows();
  updateDropIndicators();
}

void FoldersTabView::placeRows() {
  if (!document_) return;
  const double w = bounds().width();
  double y = kHeaderTop;
  const QSizeF count = countText_->sizeThatFits(w);
  countText_->setFrame(QRectF(kMargin, y, count.width(), count.height()));
  const QSizeF sort = sortButton_->sizeThatFits(w);
  sortButton_->setFrame(QRectF(kMargin, y + count.height() + 4, sort.width(), sort.height()));
  const QSizeF add = newFolder_->sizeThatFits(w);
  newFolder_->setFrame(QRectF(w - kMargin - add.width(), y, add.width(), add.height()));
  y += rows_.empty() ? 0 : count.height() + 4 + sort.height();
  if (rows_.empty()) {
    // The symbol, the message and, 20 points lower, the plus button, centred.
    const auto& parts = emptyState_->subviews();
    const double messageHeight = fittingSize(*parts[1], w).height();
    const double height = 40 + 10 + messageHeight + 10 + 20 + 32;
    emptyState_->setFrame(QRectF(0, y + 16, w, height));
    parts[0]->setFrame(QRectF((w - 40) / 2, 0, 40, 40));
    parts[1]->setFrame(QRectF(0, 50, w, messageHeight));
    parts[2]->setFrame(QRectF((w - 32) / 2, 50 + messageHeight + 30, 32, 32));
    y += 16 + height + 40;
  } else {
    y += 10 - 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
      indicators_[i]->setFrame(QRectF(kMargin, y + 2, w - 2 * kMargin, 2));
      y += kIndicator;
      rows_[i]->setFrame(QRectF(0, y, w, FolderRowView::height));
      rows_[i]->subviews().front()->setFrame(rows_[i]->bounds());
      rows_[i]->layoutSubtreeIfNeeded();
      y += FolderRowView::height + kRowSpacing;
    }
    indicators_.back()->setFrame(QRectF(kMargin, y + 2, w - 2 * kMargin, 2));
    y += kIndicator + 10;
  }
  const bool expanded = !context_.settings.aiSortingCollapsedInSettings();
  list_->setDocumentHeight(y + 9 + 8 + (expanded ? 24 : 0));
}

int FoldersTabView::targetIndexAt(double documentY) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (documentY < rows_[i]->frame().bottom() + kRowSpacing / 2) return static_cast<int>(i);
  }
  return static_cast<int>(rows_.size());
}

std::optional<int> FoldersTabView::shownDropIndicator() const {
  for (size_t i = 0; i < indicators_.size(); ++i) {
    if (indicators_[i]->layer()->opacity() > 0.5) return static_cast<int>(i);
  }
  return std::nullopt;
}

void FoldersTabView::updateDropIndicators() {
  for (size_t i = 0; i < indicators_.size(); ++i) {
    indicators_[i]->layer()->setBackgroundColor(kit::ControlStyle::accent());
    indicators_[i]->layer()->setCornerRadius(1);
    indicators_[i]->layer()->setOpacity(dropTargetIndex_ == static_cast<int>(i) ? 1 : 0);
  }
  for (const auto& row : rows_) row->setDragging(draggedFolderId_ == row->folder().id);
}

FolderRowView* FoldersTabView::rowFor(const QUuid& folderId) const {
  for (const auto& row : rows_) {
    if (row->folder().id == folderId) return row.get();
  }
  return nullptr;
}

void FoldersTabView::selectFoldersSortOption(FoldersListSortOption option) {
  context_.undoHistory.reset();
  // Assigning runs the setting's observer (it saves); a changed value sorts through the watch.
  context_.settings.setFoldersListSortOption(option);
  sortButton_->setTitle(displayName(option));
}

void FoldersTabView::presentNewFolderSheet() {
  if (!context_.sheets.presentCreateFolderSheet) return;
  const SettingsTabContext context = context_;
  context_.sheets.presentCreateFolderSheet(
      [context](std::function<void()> dismiss) { return makeCreateFolderSheet(context, std::nullopt, std::move(dismiss)); });
}

void FoldersTabView::editFolder(const Folder& folder) {
  if (!context_.sheets.presentEditFolderSheet) return;
  const SettingsTabContext context = context_;
  context_.sheets.presentEditFolderSheet(
      [context, folder](std::function<void()> dismiss) { return makeEditFolderSheet(context, folder, std::move(dismiss)); });
}

void FoldersTabView::deleteFolder(const Folder& folder) {
  if (folderIdBeingDeleted_ && *folderIdBeingDeleted_ != folder.id) {
    if (FolderRowView* previous = rowFor(*folderIdBeingDeleted_)) previous->setBeingDeleted(false);
  }
  folderIdBeingDeleted_ = folder.id;
  if (FolderRowView* row = rowFor(folder.id)) row->setBeingDeleted(true);
  std::weak_ptr<kit::View> weak = weak_from_this();
  const QUuid id = folder.id;
  kit::mainQueue().after(deletionDelay, [this, weak, id] {
    if (!weak.expired()) finishFolderDeletion(id);
  });
}

void FoldersTabView::finishFolderDeletion(const QUuid& folderId) {
  if (folderIdBeingDeleted_ != folderId) return;
  context_.undoHistory.reset();
  for (const Folder& folder : context_.appManager.folders()) {
    if (folder.id != folderId) continue;
    const Folder doomed = folder;
    animateEaseInOut(0.16, [&] { context_.appManager.deleteFolder(doomed); });
    break;
  }
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
  context_.appManager.refreshApps(true, false);
  folderIdBeingDeleted_.reset();
  reloadRows();
}

void FoldersTabView::beginFolderDrag(const Folder& folder, int index) {
  draggedFolderId_ = folder.id;
  dropTargetIndex_ = index;
  dragPreview_ = kit::View::make<FolderRowDragPreview>(folder);
  dragPreview_->setFrame(QRectF(0, 0, bounds().width(), FolderRowView::height));
  document_->addSubview(dragPreview_);
  updateDropIndicators();
}

void FoldersTabView::dropEntered(int targetIndex) {
  if (!draggedFolderId_) return;
  dropTargetIndex_ = targetIndex;
  updateDropIndicators();
}

void FoldersTabView::dropExited(int targetIndex) {
  if (dropTargetIndex_ == targetIndex) dropTargetIndex_.reset();
  updateDropIndicators();
}

bool FoldersTabView::performDrop(int targetIndex) {
  auto refuse = [this] {
    dropTargetIndex_.reset();
    updateDropIndicators();
    return false;
  };
  if (!draggedFolderId_) return refuse();
  QList<Folder> folders = context_.appManager.folders();
  int from = -1;
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].id == *draggedFolderId_) from = i;
  }
  if (from < 0) return refuse();
  int destination = targetIndex - (from < targetIndex ? 1 : 0);
  destination = std::max(0, std::min(destination, static_cast<int>(folders.size()) - 1));
  if (destination == from) return refuse();
  folders.move(from, destination);
  draggedFolderId_.reset();
  context_.appManager.setFolders(folders);
  context_.settings.setFoldersListSortOption(FoldersListSortOption::custom);
  context_.undoHistory.reset();
  context_.appManager.saveFolders();
  kit::notificationCenter().post(GridNotification::folderOrderChanged);
  dropTargetIndex_.reset();
  reloadRows();
  return true;
}

void FoldersTabView::endFolderDrag() {
  draggedFolderId_.reset();
  dropTargetIndex_.reset();
  if (dragPreview_) dragPreview_->removeFromSuperview();
  dragPreview_.reset();
  updateDropIndicators();
}
