#pragma once
// The compact launcher style's search header: a large borderless search field that keeps its
// caret while idle and draws its own, with the clear button while there is text, over the
// launcher's separator line. The App Store glyph, the completion overlay, the drop zone and the
// view menu belong to the launcher-style list view and are not drawn here. Also the inline
// completion of the best match that the header shows after the typed text. Main thread only.

#include "catalogue/app_info.h"
#include "search/auto_focus_search_field.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LaunchpadSearchChromeModel;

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
  };

  static constexpr double kRowHeight = 56;

  void apply(Config config);
  AutoFocusSearchField* searchField() const { return field_.get(); }
  kit::View* clearButton() const { return clear_.get(); }

  void layout() override;
  void draw(QPainter& painter) override;

 private:
  AutoFocusSearchField::Description fieldDescription() const;

  Config config_;
  std::shared_ptr<AutoFocusSearchField> field_;
  kit::ViewPtr clear_;
};
