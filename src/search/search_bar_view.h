#pragma once
// The search bar above the grid: the search field between a magnifier and a clear button, on a
// drawn background, in one of two styles: the capsule (default) and the drawn box. The owner
// hands over a new configuration on every update; the bar hands it on to its field. A click
// anywhere in the bar focuses the field. Main thread only.

#include "search/auto_focus_search_field.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <functional>
#include <memory>

class LaunchpadSearchChromeModel;

class SearchBarView : public kit::View {
 public:
  struct Config {
    bool boxStyle = false;        // the drawn box instead of the capsule
    bool lightChrome = false;     // box style over a light background: dark ink
    bool whiteTextInEffect = true;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<void(bool)> setEditing;
    std::function<void()> submit;
    std::function<void()> clear;
    std::shared_ptr<LaunchpadSearchChromeModel> chrome;
  };

  SearchBarView();
  ~SearchBarView() override;
  void apply(Config config);

  // The bar's own size in its style.
  static QSizeF barSize(bool boxStyle);
  QColor textColor() const;
  QColor placeholderColor() const;

  AutoFocusSearchField* searchField() const { return field_.get(); }
  kit::View* clearButton() const { return clear_.get(); }

  void layout() override;
  void draw(QPainter& painter) override;

 private:
  AutoFocusSearchField::Description fieldDescription() const;
  void updateClearButton();

  Config config_;
  std::shared_ptr<AutoFocusSearchField> field_;
  kit::ViewPtr clear_;
  int chromeObserver_ = 0;
};
