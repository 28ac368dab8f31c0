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
class LaunchpadSearchOverlayView;

class SearchBarView : public kit::View {
 public:
  struct Config {
    bool boxStyle = false;        // the drawn box instead of the capsule
    bool lightChrome = false;     // box style over a light background: dark ink
    bool whiteTextInEffect = true;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    std::function<void(bool)> setEditing;
    // The editing state the field writes: with text, it moves the drawn glyph to the leading edge.
    std::function<bool()> isEditing;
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
  // The clear button while it is meant to show (a capsule's button that fades out is gone here
  // already, though it stays on screen until its fade ends).
  kit::View* clearButton() const { return clear_.get(); }
  // The drawn box's gliding glyph and word (none in the capsule style).
  LaunchpadSearchOverlayView* overlay() const { return overlay_.get(); }

  // How long the capsule's clear button takes to grow in or shrink away.
  static constexpr double kCapsuleClearDuration = 0.2;

  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  AutoFocusSearchField::Description fieldDescription();
  void updateClearButton();
  void updateOverlay();
  bool hasText() const;
  double displayScale() const;

  Config config_;
  std::shared_ptr<AutoFocusSearchField> field_;
  kit::ViewPtr clear_;
  std::shared_ptr<LaunchpadSearchOverlayView> overlay_;
  int chromeObserver_ = 0;
};
