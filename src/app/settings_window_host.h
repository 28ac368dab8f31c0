#pragma once
// The settings window as the shell hosts it: who opens it, how it is built, sized (400 points
// wide, 300 to 747 high, the height remembered), levelled in compact mode and closed (Escape
// closes it unless a folder sheet is attached). Two owners build one: the application delegate
// (the Settings… command, "OpenAppSettings") and the launcher's scene, which also serves the
// requests to edit or create a folder. Each opening builds a fresh window and tears down the
// owner's previous one. The settings content is built by `Content::makeRootView`; until the
// settings tabs exist it is an empty view. Main thread only.

#include "catalogue/app_info.h"

#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class View;
class Window;
using ViewPtr = std::shared_ptr<View>;
}  // namespace kit
class SettingsManager;

// What the settings window shows; the settings tabs fill these in.
struct SettingsWindowContent {
  // The root of the window: the tabs, opening on `initialTab` (0 Apps, 1 Folders, 2 Options), with
  // the folder to edit or the app to put into a new folder when a request brought them.
  std::function<kit::ViewPtr(int initialTab, const std::optional<Folder>& folderToEdit,
                             const std::optional<AppInfo>& appForNewFolder)>
      makeRootView;
  // The sheets' contents; `dismiss` ends the sheet.
  std::function<kit::ViewPtr(const Folder& folder, std::function<void()> dismiss)> makeEditFolderView;
  std::function<kit::ViewPtr(const AppInfo& app, std::function<void()> dismiss)> makeCreateFolderView;
};


class SettingsWindowHost {
 public:
  enum class Owner { delegate, scene };

  static constexpr double width = 400;
  static constexpr double minimumHeight = 300;
  static constexpr double maximumHeight = 747;
  static constexpr int delegateCompactLevel = 4;  // one above the floating compact launcher
  static QString title();                         // "Tilefold Settings"

  // The window's views come from `content` (none, or an empty member: an empty view), which the
  // root fills.
  SettingsWindowHost(Owner owner, SettingsManager& settings, std::function<void(const QString&)> log,
                     std::shared_ptr<const SettingsWindowContent> content);
  ~SettingsWindowHost();
  SettingsWindowHost(const SettingsWindowHost&) = delete;
  SettingsWindowHost& operator=(const SettingsWindowHost&) = delete;

  // The delegate's host, while one exists.
  static SettingsWindowHost* forDelegate();
  // The scene's host, while one exists.
  static SettingsWindowHost* forScene();

  Owner owner() const { return owner_; }
  kit::Window* settingsWindow() const { return window_.get(); }

  // Delegate owner: builds the window on the next turn of the main queue.
  void openSettingsWindow();
  void createSettingsWindow();
  // The visible settings window of the delegate, else the first visible window titled as one.
  kit::Window* visibleSettingsWindow() const;
  void closeSettingsWindowIfClosable();

  // --- The scene's state and requests ---------------------------------------------------------
  bool showSettings() const { return showSettings_; }
  // The scene's `showSettings` change: true builds the window.
  void setShowSettings(bool show);
  void logSettingsWindowState() const;
  void handleOpenAppSettings();
  void handleFolderEditRequest(const Folder& folder);
  void handleNewFolderRequest(const AppInfo& app);
  const std::optional<Folder>& folderToEdit() const { return folderToEdit_; }
  const std::optional<AppInfo>& appForNewFolder() const { return appForNewFolder_; }
  // Observes "OpenAppSettings", "openSettingsWithFolderEdit" and "openSettingsWithNewFolder".
  void observeSceneRequests();

  // Whether a window becoming key closes the scene's settings window.
  static bool isOrdinaryKeyWindow(const kit::Window& window);
  static bool isAboutWindow(const kit::Window& window);
  // How many key-window observers this host holds (they are registered once).
  int keyWindowObserverCount() const { return static_cast<int>(keyObservers_.size()); }

 private:
  struct Build;
  void tearDownPrevious();
  void configureSettingsWindowSize(kit::Window& window) const;
  void observeSettingsWindowResize(const std::shared_ptr<kit::Window>& window);
  void installSettingsClosingPressMonitor();
  void installSettingsLevelObserver();
  void installSceneKeyWindowHandlers();
  void updateSettingsWindowLevel(kit::Window* key);
  void handleSceneKeyWindow(kit::Window* key);
  void settingsWindowWillClose(kit::Window& window);
  void sceneWindowWillClose(kit::Window& window);
  void removeEscapeMonitor();
  void saveHeight(const kit::Window& window) const;
  void log(const QString& line) const;

  Owner owner_;
  SettingsManager& settings_;
  std::function<void(const QString&)> log_;
  std::shared_ptr<const SettingsWindowContent> content_;
  std::shared_ptr<kit::Window> window_;
  std::unique_ptr<class SettingsWindowDelegate> windowDelegate_;
  std::optional<quint64> escapeMonitor_;
  std::vector<quint64> windowObservers_;  // this window's resize and close observers
  std::optional<quint64> settingsClosingPressMonitor_;
  std::optional<quint64> settingsLevelObserver_;
  std::vector<quint64> keyObservers_;
  std::vector<std::weak_ptr<kit::Window>> aboutWindowsToClose_;
  bool showSettings_ = false;
  std::optional<Folder> folderToEdit_;
  std::optional<AppInfo> appForNewFolder_;
  std::vector<quint64> requestObservers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Folder sheets on the settings window: requests may come while the window is still being built,
// so each is tagged with a generation, shown 0.05 s later and retried every 0.1 s (six tries in
// all) until the settings window can be found; a newer request of either kind replaces it.
class FolderSheets {
 public:
  using Builder = std::function<kit::ViewPtr(std::function<void()> dismiss)>;
  using Finder = std::function<kit::Window*()>;
  static constexpr double firstDelay = 0.05;
  static constexpr double retryDelay = 0.1;
  static constexpr int lastAttempt = 5;
  static constexpr double sheetWidth = 420;
  static constexpr double topPadding = 23;

  // The sheet goes on the window `find` gives (by default the settings window, below), asked
  // again a few times while there is none yet.
  static void presentEditFolderSheet(int attempt, Builder builder, Finder find = &defaultFindSettingsWindow);
  static void presentCreateFolderSheet(int attempt, Builder builder, Finder find = &defaultFindSettingsWindow);
  static qint64 sheetRequestGeneration();
  // The settings window: the key window when it is one, else the delegate's visible one, else
  // the first visible window titled as one; none without one.
  static kit::Window* defaultFindSettingsWindow();

 private:
  static void presentFolderSheet(int attempt, Builder builder, Finder find);
  static void presentFolderSheetNow(qint64 generation, int attempt, Builder builder, Finder find);
};
