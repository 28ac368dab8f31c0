/*
 * Shows the automatic backups in a window where they can be imported or deleted, or another file
 * chosen. The view holds the paths read from the manager and keeps one row for each; reloading and
 * starting or ending an import go through update(), which matches rows to paths and asks for
 * layout. An import runs on a background queue and reports on the main queue after a delay. Blocks
 * that may outlast the window hold the view weakly, and the result is told even when the view is
 * gone. The open window does not depend on its controller.
 */
#include "backup/layout_recovery_window.h"

#include "backup/layout_backup_manager.h"
#include "kit/alert.h"
#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/localized.h"
#include "kit/panel.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("RecoveryView", english, comment); }

QString windowTitle() { return tr("Layout recovery", "Recovery window title"); }

// Geometry of the content, in points.
constexpr double kInset = 16;
constexpr double kSpacing = 12;
constexpr double kHeaderTopInset = 8;
constexpr double kMinimumListHeight = 220;
// Fixed, so row positions and the scroll range follow from the number of backups: 12 rows take 528
// points.
constexpr double kRowHeight = 44;
constexpr double kRowPadding = 8;
constexpr double kDeleteTrailingInset = 4;
constexpr double kEmptyStateSpacing = 8;
constexpr double kEmptyHelpTopInset = 4;
constexpr double kEmptyHelpMaxWidth = 360;

// The row's view: a bottom separator under the texts.
class RecoveryRowView : public kit::View {
 public:
  explicit RecoveryRowView(const RecoveryStyle& style) {
    separator_ = kit::Layer::create(QStringLiteral("separator"));
    separator_->setBackgroundColor(style.separator());
    layer()->addSublayer(separator_);
  }
  void setSeparatorHidden(bool hidden) { separator_->setHidden(hidden); }
  void layout() override {
    // Without implicit animation the line moves together with its row instead of trailing behind
    // it on a resize.
    kit::Transaction::withoutActions([this] {
      separator_->setFrame(QRectF(kRowPadding, bounds().height() - 1, std::max(0.0, bounds().width() - 2 * kRowPadding), 1));
    });
  }

 private:
  kit::LayerPtr separator_;
};

// The system's localised medium date with its short time.
QString mediumDateShortTime(const QDateTime& when) {
  const QLocale locale = QLocale::system();
  // QLocale has no medium form, so it is derived from the long one: "dddd, MMMM d, yyyy" becomes
  // "MMM d, yyyy". The removals go from the longest pattern to the shortest, so that the comma and
  // space leave with the weekday.
  QString dateFormat = locale.dateFormat(QLocale::LongFormat);
  // The long form without the weekday and with the month abbreviated is the medium form.
  dateFormat.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd ")).remove(QStringLiteral("dddd"));
  dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  // Trimming covers locales that put the weekday last, where its removal leaves a space at the
  // end.
  return locale.toString(when.date(), dateFormat.trimmed()) + QStringLiteral(", ") +
         locale.toString(when.time(), QLocale::ShortFormat);
}

}  // namespace

// --- RecoveryView ----------------------------------------------------------------------------------

RecoveryView::RecoveryView(LayoutBackupManager& backups, SettingsManager& settings)
    : backupManager_(backups), settings_(settings) {
  // Set before the subviews are made, as they take their colours from the style on creation.
  style_.dark = kit::desktopPrefersDark();

  header_ = std::make_shared<RecoveryLabel>(tr("Automatic backups", "Recovery header"), RecoveryStyle::headline(),
                                            style_.label());
  addSubview(header_);

  list_ = std::make_shared<kit::View>();
  list_->layer()->setBackgroundColor(style_.listBackground());
  list_->layer()->setCornerRadius(6);
  // Clips the rows, which lie partly outside the list once it is scrolled.
  list_->layer()->setMasksToBounds(true);
  list_->layer()->setBorderColor(style_.separator());
  list_->layer()->setBorderWidth(1);
  addSubview(list_);
  // Rows sit in a view of their own inside the list, so a scroll offset can be applied to their
  // common parent.
  rowsHost_ = std::make_shared<kit::View>();
  list_->addSubview(rowsHost_);

  // A sibling of the list with the same frame, not a child, so that the list's background and
  // border stay visible around the text.
  emptyState_ = std::make_shared<kit::View>();
  emptyTitle_ = std::make_shared<RecoveryLabel>(tr("No automatic backups found", "Recovery empty state"),
                                                RecoveryStyle::font(2 * RecoveryStyle::systemFontSize),
                                                style_.secondaryLabel(), true);
  emptyHelp_ = std::make_shared<RecoveryLabel>(
      tr("Automatic backups are created every 5 Tilefold launches, several times per hour. Be sure to enable automatic "
         "layout backups in settings",
         "Recovery empty help text"),
      RecoveryStyle::body(), style_.secondaryLabel(), true);
  emptyState_->addSubview(emptyTitle_);
  emptyState_->addSubview(emptyHelp_);
  addSubview(emptyState_);

  importFromFile_ = std::make_shared<RecoveryButton>(RecoveryButton::Kind::push,
                                                     tr("Import from file…", "Recovery import from file"), style_);
  // A plain `this` is enough, as the button is a member of the view; a shared pointer here would
  // make the view keep itself alive.
  importFromFile_->action = [this] { importFromFile(); };
  addSubview(importFromFile_);

  // Brings the empty state and the rows in line with the still empty list, without animation. The
  // backups themselves are read later, once there is a window.
  kit::Transaction::withoutActions([this] { update(); });
}

RecoveryView::~RecoveryView() = default;

void RecoveryView::viewDidMoveToWindow() {
  kit::Window* w = window();
  if (!w) return;
  w->setBackgroundColor(style_.windowBackground());
  // The list is read when the view comes on screen.
  if (w != loadedFor_) {
    // Remembering the window keeps a repeated call for the same one from reading the folder again.
    loadedFor_ = w;
    reloadBackups();
  }
}

void RecoveryView::reloadBackups() {
  backups_ = backupManager_.automaticBackups();
  update();
}

void RecoveryView::deleteBackup(const QString& path) {
  // When the file cannot be removed its row stays, matching what is on disk. After a removal the
  // folder is read again instead of dropping one path, which also picks up other changes.
  if (!QFile::remove(path)) return;
  reloadBackups();
}

void RecoveryView::startImport(const QString& path) {
  // Set before update(), which disables the rows' Import buttons from this flag;
  // showImportResult() clears it.
  isImporting_ = true;
  update();
  // Weak, so that the window can close during the import. The manager and the settings travel as
  // plain pointers and must outlive the block. shared_from_this() requires that a shared pointer
  // already owns the view.
  std::weak_ptr<RecoveryView> self = std::static_pointer_cast<RecoveryView>(shared_from_this());
  LayoutBackupManager* backups = &backupManager_;
  SettingsManager* settings = &settings_;
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([self, backups, settings, path] {
    importBackup(self, *backups, *settings, path);
  });
}

void RecoveryView::importBackup(std::weak_ptr<RecoveryView> view, LayoutBackupManager& backups,
                                SettingsManager& settings, const QString& path) {
  // Runs on the background queue; the call waits for the main queue while the catalogue is
  // changed.
  const bool success = backups.importBackup(path);
  SettingsManager* s = &settings;
  // The weak pointer is locked on the main queue, not here: a strong reference held in the
  // background could be the last one and destroy the view on the wrong thread.
  kit::mainQueue().after(importResultDelay, [view, success, s] {
    if (auto v = view.lock()) {
      v->showImportResult(success);
    } else {
      // The user closed the window meanwhile: the outcome is still told.
      presentImportResultAlert(success, s->compactMode());
    }
  });
}

void RecoveryView::importFromFile() {
  auto panel = std::make_shared<kit::OpenPanel>();
  panel->canChooseFiles = true;
  panel->canChooseDirectories = false;
  panel->allowsMultipleSelection = false;
  // "json" is offered beside the program's own extension because a backup file holds plain JSON.
  // The extension proves nothing about the content, which is checked on import.
  panel->allowedFileExtensions = {QStringLiteral("json"), LayoutBackupManager::fileExtension};
  panel->title = tr("Import Layout", "Import layout panel title");
  panel->message = tr("Select a layout backup file to import.", "Import layout panel message");
  panel_ = panel;

  std::weak_ptr<RecoveryView> self = std::static_pointer_cast<RecoveryView>(shared_from_this());
  // In compact mode the windows here are put at the floating level, so the panel gets the same
  // level lest it open behind them.
  if (settings_.compactMode()) {
    panel->level = kit::WindowLevel::floating;
    settings_.applyAppVisibility();
    kit::application().activate(true);
    std::weak_ptr<kit::OpenPanel> weakPanel = panel;
    // Pass i is due i intervals from now, the first without delay. The passes are queued before
    // begin() is called, and both references are weak, so a pass does nothing once the panel or
    // the view is gone.
    for (int i = 0; i < panelFrontingPasses; ++i) {
      kit::mainQueue().after(i * panelFrontingInterval, [self, weakPanel] {
        auto v = self.lock();
        auto p = weakPanel.lock();
        if (v && p) v->bringImportPanelToFront(*p);
      });
    }
  }

  panel->begin([self, panel](kit::ModalResponse response) {
    auto v = self.lock();
    // Cleared just when it is still this panel: a later importFromFile() may have stored another
    // one, which must be kept.
    if (v && v->panel_ == panel) v->panel_.reset();
    if (response != kit::ModalResponse::ok || panel->urls().isEmpty()) return;
    const QUrl url = panel->url();
    // The import needs the view for its progress state, so a choice made after the view has gone
    // is dropped, as is a URL that is not a local file.
    if (v && url.isLocalFile()) v->startImport(url.toLocalFile());
  });
}

void RecoveryView::bringImportPanelToFront(kit::OpenPanel& panel) {
  // Tested again on each pass, since the user may have left compact mode after the passes were
  // queued.
  if (!settings_.compactMode()) return;
  // The desktop's file dialog stays on top at any level above normal; activating the program
  // gives it the keyboard focus again.
  panel.level = kit::WindowLevel::floating;
  kit::application().activate(true);
}

void RecoveryView::showImportResult(bool success) {
  // Closing the windows releases this view while the alert runs.
  auto keep = shared_from_this();
  // Cleared before the alert, because runModal() does not return until the user answers and the
  // buttons behind it should already be enabled.
  isImporting_ = false;
  update();
  presentImportResultAlert(success, settings_.compactMode());
}

// Static, so that the outcome can be shown without a view, when the window was closed during the
// import.
void RecoveryView::presentImportResultAlert(bool success, bool compactMode) {
  kit::Alert alert;
  if (success) {
    // After a success the window has served its purpose and closes before the alert opens; after a
    // failure it stays, so another backup can be tried.
    closeRecoveryWindows();
    alert.style = kit::Alert::Style::informational;
    alert.messageText = tr("Layout Import Successful", "Layout import success title");
    alert.informativeText = tr("Your app layout has been imported.", "Layout import success message");
    alert.addButton(tr("Great!", "Layout import success button"));
  } else {
    alert.style = kit::Alert::Style::warning;
    alert.messageText = tr("Layout Import Failed", "Layout import error title");
    alert.informativeText = tr("Could not import the layout backup.", "Layout import error message");
    alert.addButton(tr("Understood", "Generic acknowledge button"));
  }
  if (compactMode) alert.level = kit::WindowLevel::floating;
  alert.runModal();
}

// Finds the windows by title, as no view or controller need exist at this point. The title comes
// from the same function that show() uses, so the two match in a translated program too.
void RecoveryView::closeRecoveryWindows() {
  const QString title = windowTitle();
  for (kit::Window* w : kit::application().windows()) {
    if (w->title() == title && w->isVisible()) w->close();
  }
}

std::optional<QString> RecoveryView::formattedModificationDate(const QString& path) {
  const QDateTime modified = QFileInfo(path).lastModified();
  // A file that has vanished has no valid date; the row is then built without a date label.
  if (!modified.isValid()) return std::nullopt;
  return mediumDateShortTime(modified);
}

std::vector<RecoveryView::Row> RecoveryView::rows() const {
  std::vector<Row> out;
  // Goes through the list and not the map, so the rows come out newest first. The pointers stay
  // owned by `rowViews_` and hold until update() drops the row; `date` is null for a row without
  // one.
  for (const QString& path : backups_) {
    const auto it = rowViews_.find(path);
    if (it == rowViews_.end()) continue;
    const RowViews& r = it->second;
    out.push_back({path, r.name.get(), r.date.get(), r.deleteButton.get(), r.importButton.get()});
  }
  return out;
}

bool RecoveryView::isShowingEmptyState() const { return !emptyState_->isHidden(); }

RecoveryView::RowViews RecoveryView::makeRow(const QString& path) {
  RowViews row;
  row.container = std::make_shared<RecoveryRowView>(style_);
  row.deleteButton = std::make_shared<RecoveryButton>(RecoveryButton::Kind::deleteSymbol, QString(), style_);
  row.deleteButton->setToolTip(tr("Delete", "Delete tooltip"));
  // The path is captured by value, so the button keeps naming the same file when other rows come
  // and go.
  row.deleteButton->action = [this, path] { deleteBackup(path); };
  row.name = std::make_shared<RecoveryLabel>(QFileInfo(path).fileName(), RecoveryStyle::body(), style_.label());
  if (const auto date = formattedModificationDate(path)) {
    row.date = std::make_shared<RecoveryLabel>(*date, RecoveryStyle::caption(), style_.secondaryLabel());
  }
  row.importButton = std::make_shared<RecoveryButton>(RecoveryButton::Kind::push, tr("Import", "Recovery import button"), style_);
  row.importButton->action = [this, path] { startImport(path); };
  row.container->addSubview(row.deleteButton);
  row.container->addSubview(row.name);
  if (row.date) row.container->addSubview(row.date);
  row.container->addSubview(row.importButton);
  return row;
}

void RecoveryView::update() {
  // Rows keyed by the backup's path: a new path gets a new row, a gone one loses its row.
  for (auto it = rowViews_.begin(); it != rowViews_.end();) {
    if (!backups_.contains(it->first)) {
      // Taken out of the parent first, since the parent holds the row as well and erasing the map
      // entry alone would leave it on screen.
      it->second.container->removeFromSuperview();
      it = rowViews_.erase(it);
    } else {
      ++it;
    }
  }
  for (const QString& path : backups_) {
    // Rows that remain are reused: going from a, b to b, c removes a, keeps b and builds c.
    if (rowViews_.find(path) != rowViews_.end()) continue;
    RowViews row = makeRow(path);
    rowsHost_->addSubview(row.container);
    rowViews_.emplace(path, std::move(row));
  }
  // Comes after the insertion, so a row added during an import starts out disabled as well.
  for (auto& [path, row] : rowViews_) row.importButton->setEnabled(!isImporting_);
  emptyState_->setHidden(!backups_.isEmpty());
  // New rows have no frame yet; layoutRows() places them by their index in `backups_`, so the
  // order of the map does not matter.
  setNeedsLayout();
}

QRectF RecoveryView::listFrame() const { return list_->frame(); }

void RecoveryView::layout() {
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    // The content's fixed frame, centred, inset on all sides.
    const QRectF content(QPointF((b.width() - contentSize.width()) / 2, (b.height() - contentSize.height()) / 2),
                         contentSize);
    // The right and bottom edges move inwards by negative amounts, leaving 16 points on all four
    // sides.
    const QRectF inner = content.adjusted(kInset, kInset, -kInset, -kInset);

    const QSizeF headerSize = header_->sizeThatFits(inner.width());
    header_->setFrame(QRectF(inner.left(), inner.top() + kHeaderTopInset, inner.width(), headerSize.height()));

    const QSizeF buttonSize = importFromFile_->intrinsicSize();
    // The button is placed from the bottom and the header from the top, so the list can take the
    // height left between them.
    const double barTop = inner.bottom() - buttonSize.height();
    importFromFile_->setFrame(QRectF(QPointF(inner.right() - buttonSize.width(), barTop), buttonSize));

    const double listTop = header_->frame().bottom() + kSpacing;
    // A gap of 12 separates list and button: with the list's top at 60 and the button's at 400,
    // the height is 328. When less than 220 remains the minimum wins, and the list reaches further
    // down.
    const double listHeight = std::max(kMinimumListHeight, barTop - kSpacing - listTop);
    const QRectF listRect(inner.left(), listTop, inner.width(), listHeight);
    list_->setFrame(listRect);
    emptyState_->setFrame(listRect);

    // The empty state: the title over the help text, centred in the list's area.
    const QSizeF titleSize = emptyTitle_->sizeThatFits(listRect.width());
    const double helpWidth = std::min(kEmptyHelpMaxWidth, listRect.width());
    const QSizeF helpSize = emptyHelp_->sizeThatFits(helpWidth);
    // Title, both gaps and help text are centred as one block: heights of 30 and 48 make 30 + 8 +
    // 4 + 48 = 90, which in a list 300 high starts at 105.
    const double stackHeight = titleSize.height() + kEmptyStateSpacing + kEmptyHelpTopInset + helpSize.height();
    const double top = std::round((listRect.height() - stackHeight) / 2);
    emptyTitle_->setFrame(QRectF((listRect.width() - titleSize.width()) / 2, top, titleSize.width(), titleSize.height()));
    // The label gets the full width it was measured with, so its lines break as they did in the
    // measurement and the height fits.
    emptyHelp_->setFrame(QRectF((listRect.width() - helpWidth) / 2,
                                top + titleSize.height() + kEmptyStateSpacing + kEmptyHelpTopInset, helpWidth,
                                helpSize.height()));
    layoutRows();
  });
}

// Apart from layout() so that scrolling can move the rows without measuring the rest of the
// window.
void RecoveryView::layoutRows() {
  const QRectF list = list_->bounds();
  const double contentHeight = kRowHeight * backups_.size();
  // Clamped on each pass because the list may have shrunk: 12 rows in a list 300 high allow an
  // offset up to 228, but after deletions down to 6 rows, 264 points, it returns to 0.
  scrollOffset_ = std::clamp(scrollOffset_, 0.0, std::max(0.0, contentHeight - list.height()));
  // A larger offset moves the host up. It is at least as high as the list, also with few rows.
  rowsHost_->setFrame(QRectF(0, -scrollOffset_, list.width(), std::max(contentHeight, list.height())));
  for (qsizetype i = 0; i < backups_.size(); ++i) {
    const auto it = rowViews_.find(backups_[i]);
    if (it == rowViews_.end()) continue;
    RowViews& row = it->second;
    const double width = list.width();
    row.container->setFrame(QRectF(0, i * kRowHeight, width, kRowHeight));
    // The last row has nothing below to be separated from. The cast holds because makeRow() builds
    // the container as a RecoveryRowView.
    static_cast<RecoveryRowView&>(*row.container).setSeparatorHidden(i + 1 == backups_.size());

    const QSizeF del = row.deleteButton->intrinsicSize();
    row.deleteButton->setFrame(QRectF(QPointF(kRowPadding, (kRowHeight - del.height()) / 2), del));
    const QSizeF import = row.importButton->intrinsicSize();
    const double importX = width - kRowPadding - import.width();
    row.importButton->setFrame(QRectF(QPointF(importX, (kRowHeight - import.height()) / 2), import));

    const double textX = kRowPadding + del.width() + kDeleteTrailingInset;
    // The texts take what lies between the two buttons, and no negative width when the list is too
    // narrow for them.
    const double textWidth = std::max(0.0, importX - kRowPadding - textX);
    const double nameHeight = row.name->sizeThatFits(textWidth).height();
    const double dateHeight = row.date ? row.date->sizeThatFits(textWidth).height() : 0;
    // Without a date its height is 0, and the name alone is centred in the row.
    const double textTop = std::round((kRowHeight - nameHeight - dateHeight) / 2);
    row.name->setFrame(QRectF(textX, textTop, textWidth, nameHeight));
    if (row.date) row.date->setFrame(QRectF(textX, textTop + nameHeight, textWidth, dateHeight));
  }
}

bool RecoveryView::scrollWheel(const kit::Event& event) {
  // Events outside the list are reported as not handled, leaving them to others.
  if (!listFrame().contains(locationOf(event))) return false;
  // A positive delta lowers the offset, so content moves down: 100 with a delta of 30 becomes 70.
  // The range is enforced by layoutRows().
  scrollOffset_ -= event.scrollingDeltaY;
  kit::Transaction::withoutActions([this] { layoutRows(); });
  return true;
}

// --- RecoveryWindowController ------------------------------------------------------------------------

RecoveryWindowController::RecoveryWindowController()
    : RecoveryWindowController(LayoutBackupManager::shared(), SettingsManager::shared()) {}

RecoveryWindowController::RecoveryWindowController(LayoutBackupManager& backups, SettingsManager& settings)
    : backups_(backups), settings_(settings) {}

void RecoveryWindowController::show() {
  // Closes the window this controller opened before, if it is still there, so that the new view
  // starts with a fresh list.
  if (auto previous = window_.lock()) previous->close();
  auto window = kit::Window::create(QRectF(QPointF(), windowSize), kit::WindowStyle::titled | kit::WindowStyle::closable);
  window->center();
  window->setTitle(windowTitle());
  window->setContentView(std::make_shared<RecoveryView>(backups_, settings_));
  // Closed windows are let go: the window is kept only while it is open, by the application.
  window->setReleasedWhenClosed(true);
  if (settings_.compactMode()) window->setLevel(kit::WindowLevel::floating);
  // Weak, so that the controller does not keep a closed window and its view alive.
  window_ = window;
  window->makeKeyAndOrderFront();
  kit::application().activate(true);
}

// The controller may end with this function: the application keeps the open window, and the view
// refers to the shared manager and settings, not to the controller.
void showLayoutRecoveryWindow() {
  RecoveryWindowController controller;
  controller.show();
}
