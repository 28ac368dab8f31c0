#pragma once
// The program's glass background, as the main window (style "RealLiquidGlass"), the folder box and
// the launcher-style window place it. It shows the desktop's own glass view when the desktop has
// that class (looked up by name; its undocumented setters are called only where it answers to
// them), else a visual-effect view in the material's fallback material. Over it lie a density
// sheet that makes the glass less transparent and the user's tint. The glass is applied again on
// every change of key, activity or occlusion state and, while the window is on screen, on a 0.08 s
// timer, so it keeps its look when the window loses the focus; values that did not change are not
// set again, so a tick that changes nothing asks for no redraw. A folder box's glass writes its
// size and surroundings to the folder-zoom trace when that trace is on. Main thread only.

#include "diagnostics/launcher_glass_diagnostics.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/view.h"
#include "settings/macos_launcher_glass_options.h"
#include "settings/settings_options.h"

#include <QColor>
#include <QSizeF>
#include <QStringList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class VisualEffectView;
enum class VisualEffectMaterial : int;
}  // namespace kit

// What a glass view shows, in the order its owner gives it.
struct RealLiquidGlassConfiguration {
  LiquidGlassMaterial material = LiquidGlassMaterial::hud;
  double cornerRadius = 0;
  int transparency = 100;  // 0...100; 100 draws no density sheet
  std::optional<QString> tintHex;
  bool isFolderBox = false;
  std::optional<MacOSLauncherGlassOptions> launcherGlass;

  friend bool operator==(const RealLiquidGlassConfiguration&, const RealLiquidGlassConfiguration&) = default;
};

// The identity of a glass view: its material and radius ("Frosted-34.0"); an owner whose
// identity changes replaces the view instead of configuring it again.
QString liquidGlassIdentity(LiquidGlassMaterial material, double cornerRadius);

// The tint overlay's colour: the tint's own colour at an alpha of at least 0.28, and 0.45 for an
// opaque tint.
QColor liquidGlassTintColor(const QColor& color);

// The desktop glass view's variant for a material, and the visual-effect material standing in for it.
qint64 liquidGlassVariant(LiquidGlassMaterial material);
kit::VisualEffectMaterial liquidGlassFallbackMaterial(LiquidGlassMaterial material);

class RealLiquidGlassEffectView : public kit::View, public LauncherGlassTraceable {
 public:
  explicit RealLiquidGlassEffectView(RealLiquidGlassConfiguration configuration = {});
  ~RealLiquidGlassEffectView() override;

  const RealLiquidGlassConfiguration& configuration() const { return configuration_; }
  // Keeps the values (the transparency within 0...100), rebuilds the glass for another material,
  // and applies it.
  void configure(RealLiquidGlassConfiguration configuration);
  QString identity() const { return liquidGlassIdentity(configuration_.material, configuration_.cornerRadius); }

  // The host's appearance as the glass reads it (tests set it; in a window it follows the desktop).
  void setDarkAppearance(bool dark);
  bool isDarkAppearance() const { return dark_; }

  // The glass: the desktop's glass view, or the visual-effect fallback.
  kit::View* glassView() const override { return glass_.get(); }
  bool usesSystemGlass() const { return systemGlass_; }
  // The parts, bottom to top; a hidden part draws nothing.
  const kit::LayerPtr& paneLayer() const;
  const kit::LayerPtr& densityLayer() const { return density_->layer(); }
  const kit::LayerPtr& tintLayer() const { return tint_->layer(); }
  // The variant last given to the glass for launcher glass.
  std::optional<qint64> appliedLauncherVariant() const { return appliedLauncherVariant_; }
  bool isAppearanceLockRunning() const { return lockTimer_ != 0; }

  // Applies variant, radius, material, subdued state, frames, tint and density; `windowInactive`
  // skips what stays as it was while the window is inactive.
  void applyGlass(bool windowInactive);
  // Starts the re-apply timer while the host is in a window on screen, and stops it otherwise.
  void updateActiveAppearanceLock();

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  void rebuildGlassView();
  void applyTintAndDensity();
  void installObservers();
  void removeObservers();
  bool computedWindowInactive() const;
  bool windowOnScreen() const;
  // The window came on screen or went off it.
  void logWindowShown();
  // The folder-zoom trace's entry of a folder box's glass: its layers, its frame in the window and
  // the window's other glass views.
  void logFolderGlassLayout();
  void collectGlassViews(const kit::View& view, QStringList& lines) const;
  void perform(const QString& selector, const QVariant& value);
  bool traceOn() const;

  RealLiquidGlassConfiguration configuration_;
  bool dark_ = false;
  kit::ViewPtr glass_;
  bool systemGlass_ = false;
  kit::ViewPtr density_;
  kit::ViewPtr tint_;
  std::optional<qint64> appliedLauncherVariant_;
  std::optional<bool> appliedLauncherIsDark_;
  // Media time of the last "window shown" trace; none yet (the media clock may start near 0).
  std::optional<double> lastLauncherShownDump_;
  QSizeF loggedGlassSize_;
  kit::TimerId lockTimer_ = 0;
  std::vector<kit::ObserverToken> observers_;
  std::shared_ptr<void> appearanceObservation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
