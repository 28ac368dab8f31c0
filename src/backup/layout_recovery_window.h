#pragma once
// The layout recovery window: the automatic layout backups, newest first, each with a delete and
// an "Import" button, and "Import from file…" for any backup file. An import runs on a
// background queue through the layout backup manager, and its outcome is told in an alert half a
// second later; a successful one closes the recovery windows first. The File menu's "Import
// Layout…" command makes a new controller each time and calls show(). Main thread only, except
// where a function says otherwise.

#include "backup/recovery_controls.h"
#include "kit/view.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

class LayoutBackupManager;
class SettingsManager;

namespace kit {
class OpenPanel;
class Window;
}  // namespace kit

class RecoveryView : public kit::View {
 public:
  static constexpr double importResultDelay = 0.5;
  static constexpr int panelFrontingPasses = 10;
  static constexpr double panelFrontingInterval = 0.05;
  static constexpr QSizeF contentSize{520, 360};

  RecoveryView(LayoutBackupManager& backups, SettingsManager& settings);
  ~RecoveryView() override;

  const QStringList& backups() const { return backups_; }
  bool isImporting() const { return isImporting_; }

  void reloadBackups();
  // Deletes the file without asking; the list is read again when it went.
  void deleteBackup(const QString& path);
  void startImport(const QString& path);
  // The background part of an import: imports, then shows the result on the main queue after
  // the delay (on `view` when it still exists). Runs on a background queue.
  static void importBackup(std::weak_ptr<RecoveryView> view, LayoutBackupManager& backups, SettingsManager& settings,
                           const QString& path);
  void importFromFile();
  void bringImportPanelToFront(kit::OpenPanel& panel);
  void showImportResult(bool success);
  // Closes every window titled "Layout recovery".
  static void closeRecoveryWindows();
  // The alert that tells an import's outcome.
  static void presentImportResultAlert(bool success, bool compactMode);

  // --- What the window shows ---------------------------------------------------------------
  struct Row {
    QString path;
    RecoveryLabel* name = nullptr;
    RecoveryLabel* date = nullptr;  // null when the date could not be read
    RecoveryButton* deleteButton = nullptr;
    RecoveryButton* importButton = nullptr;
  };
  // In list order.
  std::vector<Row> rows() const;
  bool isShowingEmptyState() const;
  RecoveryLabel& emptyTitle() const { return *emptyTitle_; }
  RecoveryLabel& emptyHelp() const { return *emptyHelp_; }
  RecoveryLabel& header() const { return *header_; }
  RecoveryButton& importFromFileButton() const { return *importFromFile_; }
  // The open panel shown last, while it is open.
  kit::OpenPanel* openPanel() const { return panel_.get(); }
  // The file's modification date as the row shows it; none when it cannot be read.
  static std::optional<QString> formattedModificationDate(const QString& path);

  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  bool scrollWheel(const kit::Event& event) override;

 private:
  struct RowViews {
    kit::ViewPtr container;
    std::shared_ptr<RecoveryLabel> name;
    std::shared_ptr<RecoveryLabel> date;
    std::shared_ptr<RecoveryButton> deleteButton;
    std::shared_ptr<RecoveryButton> importButton;
  };
  RowViews makeRow(const QString& path);
  void layoutRows();
  QRectF listFrame() const;

  LayoutBackupManager& backupManager_;
  SettingsManager& settings_;
  RecoveryStyle style_;
  QStringList backups_;
  bool isImporting_ = false;
  kit::Window* loadedFor_ = nullptr;

  std::shared_ptr<RecoveryLabel> header_;
  kit::ViewPtr list_;        // the list's background, clipping its rows
  kit::ViewPtr rowsHost_;    // moves with the scroll offset
  std::map<QString, RowViews> rowViews_;
  kit::ViewPtr emptyState_;
  std::shared_ptr<RecoveryLabel> emptyTitle_;
  std::shared_ptr<RecoveryLabel> emptyHelp_;
  std::shared_ptr<RecoveryButton> importFromFile_;
  double scrollOffset_ = 0;
  std::shared_ptr<kit::OpenPanel> panel_;
};

class RecoveryWindowController {
 public:
  static constexpr QSizeF windowSize{540, 380};

  RecoveryWindowController();
  RecoveryWindowController(LayoutBackupManager& backups, SettingsManager& settings);

  // Closes the window this controller showed before, then shows a new one in front.
  void show();
  // The window shown last, while it exists.
  kit::Window* window() const { return window_.lock().get(); }

 private:
  LayoutBackupManager& backups_;
  SettingsManager& settings_;
  std::weak_ptr<kit::Window> window_;
};

// What the File menu's "Import Layout…" command does: a new controller, shown, then let go.
void showLayoutRecoveryWindow();
