#pragma once
// The row of page dots under a paged surface, in its two presentations: plain dots that animate
// their own highlight (PageIndicatorDots), and layer-drawn dots whose highlight the layer pager
// animates in step with its slides (LaunchpadDotsView). LaunchpadPageIndicatorDots picks one;
// PageDotsFadeView lets a row be hidden or faded in as one layer.

#include "kit/view.h"

#include <QColor>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LaunchpadPager;
class SettingsManager;

// The (inactive, current) dot colours.
struct PageDotFills {
  QColor inactive;
  QColor current;
  bool operator==(const PageDotFills&) const = default;
};

struct PageDotColorInputs {
  bool compactMode = false;
  bool macOSLauncherStyle = false;
  bool isSystemAppearanceDark = false;
  bool darkerPageIndicatorDots = false;
  QColor launcherChrome;  // the launcher-style list view's "MacOSLauncherChrome" colour
};
PageDotFills pageDotFills(const PageDotColorInputs& inputs);
// `launcherChrome` invalid: a neutral dark grey stands in until the list view provides its colour.
PageDotFills pageDotFills(const SettingsManager& settings, const QColor& launcherChrome = {});

// Layer-drawn dots, 8 x 8 pt at a pitch of 20 pt. Transparent to the mouse.
class LaunchpadDotsView : public kit::View {
 public:
  static constexpr const char* kHighlightKey = "launchpadDotHighlight";
  struct Dot {
    kit::LayerPtr base;
    kit::LayerPtr highlight;
  };

  LaunchpadDotsView();
  kit::View* hitTest(QPointF) override { return nullptr; }
  void layout() override { layoutDots(); }

  void configure(int count, const QColor& inactive, const QColor& current);
  void layoutDots();
  // Snaps the highlight to `index`, stopping running highlight animations.
  void setCurrentIndex(int index);
  // Moves the highlight to `index` over 0.5 s on the page slide curve, from `beginTime` (media
  // time, showing the start value until then) or at once when `immediately`.
  void animateHighlight(int index, double beginTime, bool immediately);

  const std::vector<Dot>& dots() const { return dots_; }
  int currentIndex() const { return currentIndex_; }
  std::optional<int> lastGivenIndex() const { return lastGivenIndex_; }
  void setLastGivenIndex(int index) { lastGivenIndex_ = index; }

 private:
  std::vector<Dot> dots_;
  std::optional<QColor> inactiveColor_;
  std::optional<QColor> currentColor_;
  int currentIndex_ = 0;
  std::optional<int> lastGivenIndex_;
};

// Binds a LaunchpadDotsView to a pager, a count, an index and colours (the declarative side's
// values); `update` is run on creation and on every re-render.
struct LaunchpadDotsLayer {
  LaunchpadPager* pager = nullptr;
  int count = 0;
  int index = 0;
  QColor inactive;
  QColor current;

  std::shared_ptr<LaunchpadDotsView> makeView() const;
  void update(const std::shared_ptr<LaunchpadDotsView>& view) const;
};

// Plain dots, spacing 12, each animating its own highlight; a tap on dot i reports i.
class PageIndicatorDots : public kit::View {
 public:
  PageIndicatorDots();
  void setCount(int count);
  void setCurrentIndex(int index);
  void setFills(const PageDotFills& fills);
  std::function<void(int)> onSelect;

  int count() const { return count_; }
  void update() override;
  void layout() override;
  // The width the row needs: 8 per dot and 12 between dots.
  static double rowWidth(int count);
  const std::vector<kit::ViewPtr>& dotViews() const { return dotViews_; }

 private:
  int count_ = 0;
  int currentIndex_ = 0;
  std::optional<int> shownIndex_;
  PageDotFills fills_;
  std::vector<kit::ViewPtr> dotViews_;
};

// The dots wrapper of a paged surface: layer dots that follow the pager when the surface pages
// with it (with transparent 8 x 8 pt tap areas over them), plain dots otherwise.
class LaunchpadPageIndicatorDots : public kit::View {
 public:
  explicit LaunchpadPageIndicatorDots(LaunchpadPager& pager);
  ~LaunchpadPageIndicatorDots() override;

  void setEnabled(bool enabled);
  void setCount(int count);
  void setCurrentIndex(int index);
  void setFills(const PageDotFills& fills);
  std::function<void(int)> onSelect;

  void update() override;
  void layout() override;
  // The index shown: the pager's published slide target, else the current index.
  int shownIndex() const;
  QRectF stackFrame() const;

  const std::shared_ptr<LaunchpadDotsView>& layerDots() const { return layerDots_; }
  const std::shared_ptr<PageIndicatorDots>& plainDots() const { return plainDots_; }
  const std::vector<kit::ViewPtr>& tapAreas() const { return tapAreas_; }

 private:
  LaunchpadPager& pager_;
  int observer_ = 0;
  bool enabled_ = true;
  int count_ = 0;
  int currentIndex_ = 0;
  PageDotFills fills_;
  std::shared_ptr<LaunchpadDotsView> layerDots_;
  std::shared_ptr<PageIndicatorDots> plainDots_;
  std::vector<kit::ViewPtr> tapAreas_;
};

// Hosts a dots row in one layer that can be hidden at once or faded in.
class PageDotsFadeView : public kit::View {
 public:
  static constexpr const char* kFadeKey = "pageDotsFade";
  explicit PageDotsFadeView(kit::ViewPtr content);
  void setHidden(bool hidden);
  void fadeIn();
  void layout() override;
  const kit::ViewPtr& content() const { return content_; }

 private:
  kit::ViewPtr content_;
};
