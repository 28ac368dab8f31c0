#pragma once
// The compact launcher style's search header: the App Store glyph, a large borderless search
// field that keeps its caret while idle and draws its own, the clear button while there is text
// and the view menu's ellipsis (or "Done" in drag-and-drop mode), over the launcher's separator
// line; behind the row the area that moves the window, over it the drop zone for the list's own
// drags (made by the list's side and handed in), and after the typed text the inline completion
// of the best match. Main thread only.

#include "catalogue/app_info.h"
#include "search/auto_focus_search_field.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LaunchpadSearchChromeModel;
class LauncherSearchCompletionModel;
class LauncherSearchCompletionOverlay;
class SettingsManager;

// The rest of the completed name after the typed text, and the hint after it.
struct LauncherSearchCompletion {
  QString suffix;
  QString hint;
  bool operator==(const LauncherSearchCompletion&) const = default;
};

// The completion of `liveText` over the search's `results`: the keyboard's selected result when
// the live text is the search text and the selection indexes the results, else the first.
LauncherSearchCompletion launcherSearchCompletion(const QString& liveText, const QString& searchText,
                                                  const QList<AppInfo>& results, std::optional<int> selectedIndex,
                                                  bool selectionBelongsToSearch);

class LauncherSearchHeaderView : public kit::View {
 public:
  struct Config {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<void(bool)> setEditing;
    std::function<void()> submit;
    std::function<void()> clear;
    std::function<void(const QString&)> onLiveTextChange;
    std::shared_ptr<LaunchpadSearchChromeModel> chrome;
    bool stopsCursorBlinking = false;
    bool dark = true;
    // The completion of the text as typed (none: nothing is drawn after it).
    std::function<std::optional<LauncherSearchCompletion>(const QString&)> completion;
    // The settings the view menu reads and writes (none: no App Store glyph and no view menu).
    SettingsManager* settings = nullptr;
    // The App Store glyph's click (the App Store itself) and the view menu's Settings item.
    std::function<void()> openAppStore;
    std::function<void()> openSettings;
    // Drag-and-drop mode with an empty field: "Done" stands in place of the view menu and its
    // click runs `done`, which ends the mode.
    bool showsDone = false;
    std::function<void()> done;
    // Makes the drop zone over the row that takes the list's own drags (none: the header has no
    // drop zone). Asked once, when the header first has it.
    std::function<kit::ViewPtr()> makeDropZone;
  };

  static constexpr double kRowHeight = 56;
  static constexpr double kSeparatorHeight = 1;

  void apply(Config config);
  AutoFocusSearchField* searchField() const { return field_.get(); }
  kit::View* clearButton() const { return clear_.get(); }
  kit::View* appStoreButton() const { return appStore_.get(); }
  kit::View* viewMenuButton() const { return viewMenu_.get(); }
  kit::View* doneButton() const { return done_.get(); }
  kit::View* dragArea() const { return dragArea_.get(); }
  kit::View* dropZone() const { return dropZone_.get(); }
  LauncherSearchCompletionModel* completionModel() const { return completionModel_.get(); }
  LauncherSearchCompletionOverlay* completionOverlay() const { return overlay_.get(); }

  void layout() override;

 private:
  AutoFocusSearchField::Description fieldDescription() const;

  void makeAccessories();
  void makeDropZone();
  // Adds `view` under the drop zone, which stays on top.
  void insertUnderDropZone(const kit::ViewPtr& view);
  void applyDoneButton();

  Config config_;
  std::shared_ptr<AutoFocusSearchField> field_;
  kit::ViewPtr clear_;
  kit::ViewPtr appStore_;
  kit::ViewPtr viewMenu_;
  kit::ViewPtr done_;
  kit::ViewPtr dragArea_;
  kit::ViewPtr separator_;
  kit::ViewPtr dropZone_;
  std::shared_ptr<LauncherSearchCompletionModel> completionModel_;
  std::shared_ptr<LauncherSearchCompletionOverlay> overlay_;
};
