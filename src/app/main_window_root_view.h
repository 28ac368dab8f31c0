#pragma once
// The root of every main window: the window's configuration for its presentation, the
// background of the chosen style (and in full screen the style layer above it), and the place of
// the main grid view, kept invisible until the window may appear and then faded in. The compact
// launcher-style window brings its own background; until it does, a plain translucent fill that
// suits the titles stands in its place. Main thread only.

#include "kit/notification_center.h"
#include "kit/view.h"
#include "window/main_window_configuration.h"

#include <QMetaObject>
#include <memory>

class LaunchPresentationGate;
class MainWindowBackgroundView;
class AppManager;
class FullScreenPresentationController;
class SettingsManager;
class ShellMenusAndWindows;
class ShellServices;
class StyleBackgroundLayer;
class WindowControl;
class WindowFadeState;

class MainWindowRootView : public kit::View {
 public:
  // `services` fades the window in, `menus` closes a settings window when the main window becomes
  // key; `catalogue` (may be null) is the program's catalogue, read for the compact window's frame;
  // `presentation` (may be null) the controller that hides the menu bar over the full-screen window.
  MainWindowRootView(bool isCompact, SettingsManager& settings, WindowFadeState& fade, LaunchPresentationGate& gate,
                     WindowControl& control, ShellServices& services, ShellMenusAndWindows& menus,
                     const AppManager* catalogue = nullptr,
                     const FullScreenPresentationController* presentation = nullptr);
  ~MainWindowRootView() override;

  bool isCompact() const { return isCompact_; }
  // Whether the content has been revealed.
  bool isRevealed() const { return isVisible_; }
  // The content's opacity now: 0 while fading out or before the reveal, else 1.
  double contentOpacity() const;
  // Where the main grid view goes; its frame follows the window with the grid's minimum size.
  kit::View* gridHost() const { return gridHost_.get(); }
  // Puts the main grid view in place of the empty host.
  void setGridView(kit::ViewPtr grid);
  // The launcher-style stand-in fill (hidden in every other presentation).
  const kit::LayerPtr& backgroundLayer() const { return background_; }
  // The background of the chosen style, beneath everything.
  MainWindowBackgroundView* styleBackground() const { return styleBackground_.get(); }
  // The style layer above it, in full screen only (null in the compact window).
  StyleBackgroundLayer* styleLayer() const { return styleLayer_.get(); }
  // The compact launcher style's own background (glass or blur), the first of the root's rows;
  // null outside that style.
  kit::View* launcherBackground() const;
  // The 1 × 1 point marker placed immediately before the grid.
  kit::View* gridStartMarker() const { return gridStartMarker_.get(); }

  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;

 private:
  void reveal();
  void windowShown();
  void setVisibleState(bool visible);
  double revealDuration() const;

  bool isCompact_;
  bool isVisible_ = false;
  SettingsManager& settings_;
  WindowFadeState& fade_;
  LaunchPresentationGate& gate_;
  ShellServices& services_;
  MainWindowDelegate windowDelegate_;
  kit::LayerPtr background_;
  std::shared_ptr<MainWindowBackgroundView> styleBackground_;
  std::shared_ptr<StyleBackgroundLayer> styleLayer_;
  std::shared_ptr<class MacOSLauncherWindowBackground> launcherBackground_;
  kit::ViewPtr gridStartMarker_;
  kit::ViewPtr gridHost_;
  kit::ObserverToken shownObserver_ = 0;
  QMetaObject::Connection fadeConnection_;
  QMetaObject::Connection insetConnection_;
  QMetaObject::Connection textColorConnection_;
  kit::Window* configuredWindow_ = nullptr;
};
