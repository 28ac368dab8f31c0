/*
 * Draws the compact launcher window's backdrop as one of two interchangeable forms: a system glass
 * view, or a masked blur with a thin outline over it. The choice is made afresh on every update(),
 * which drops the views of the form not chosen, keeps or creates those of the other and asks for a
 * layout. Layout then gives the glass reporter and the current form the same rectangle, shortened
 * at the bottom by the reveal's padding. A change of the reveal asks only for a layout, so it
 * moves the bottom edge without choosing the form again.
 */
#include "listview/launcher_window_background.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/system_info.h"
#include "kit/transaction.h"
#include "kit/user_defaults.h"
#include "settings/macos_launcher_glass_options.h"
#include "settings/settings_manager.h"
#include "kit/system_view_class.h"
#include "window/favorites_row_reveal.h"
#include "window/real_liquid_glass_effect_view.h"
#include "window/reveal_glass_reporter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

// The cap inset goes past the radius and the side is odd, which leaves exactly one middle row and
// column to stretch. For r = 30, a is ceil(48) = 48 and the side is 97, so index 48 is the middle
// one.
LauncherGlassMask launcherGlassMaskImage(double r) {
  LauncherGlassMask mask;
  const int a = static_cast<int>(std::ceil(1.6 * r));
  const int side = 2 * a + 1;
  mask.capInset = a;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (!painter.isActive()) return mask;  // nothing to draw into: the mask stays empty
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(0, 0, side, side), r, r);
  painter.fillPath(path, Qt::black);
  painter.end();
  mask.image = image;
  return mask;
}

// Cuts the mask into nine pieces. At 800 by 600 with an inset of 48 the corners stay 48 square,
// and the single middle column is drawn 704 wide along the top and bottom. A null mask or an empty
// size gives a null image.
QImage LauncherGlassMask::stretched(QSize size) const {
  if (image.isNull() || size.isEmpty()) return {};
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  const int a = static_cast<int>(capInset);
  const int s = image.width();
  QPainter painter(&out);
  const int w = size.width(), h = size.height();
  // Below twice the inset the corners shrink to half the size so that they cannot overlap: at a
  // width of 60 each takes the outer 30 pixels of its source corner and no middle is left.
  const int cx = std::min(a, w / 2), cy = std::min(a, h / 2);
  // Corners as they are, edges and centre stretched from the one-point middle.
  painter.drawImage(QRect(0, 0, cx, cy), image, QRect(0, 0, cx, cy));
  painter.drawImage(QRect(w - cx, 0, cx, cy), image, QRect(s - cx, 0, cx, cy));
  painter.drawImage(QRect(0, h - cy, cx, cy), image, QRect(0, s - cy, cx, cy));
  painter.drawImage(QRect(w - cx, h - cy, cx, cy), image, QRect(s - cx, s - cy, cx, cy));
  painter.drawImage(QRect(cx, 0, w - 2 * cx, cy), image, QRect(a, 0, 1, cy));
  painter.drawImage(QRect(cx, h - cy, w - 2 * cx, cy), image, QRect(a, s - cy, 1, cy));
  painter.drawImage(QRect(0, cy, cx, h - 2 * cy), image, QRect(0, a, cx, 1));
  painter.drawImage(QRect(w - cx, cy, cx, h - 2 * cy), image, QRect(s - cx, a, cx, 1));
  painter.drawImage(QRect(cx, cy, w - 2 * cx, h - 2 * cy), image, QRect(a, a, 1, 1));
  return out;
}

// --- LauncherBlurEffectView

namespace {
// The backend is tested first, so without one the defaults are not read and tracing counts as off.
bool glassTraceOn() {
  return kit::hasBackend() && kit::standardUserDefaults().boolValue(LauncherGlassDiagnostics::kSwitchKey);
}
}  // namespace

LauncherBlurEffectView::LauncherBlurEffectView() : mask_(launcherGlassMaskImage(30)) {
  setMaterial(kit::VisualEffectMaterial::popover);
  setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
  setState(kit::VisualEffectState::active);
}

std::optional<LauncherGlassTraceable::Blur> LauncherBlurEffectView::blur() const {
  return Blur{static_cast<int>(material()), static_cast<int>(state()), static_cast<int>(blendingMode())};
}

// The mask is rebuilt only when the size, rounded to whole points, differs from the last one used.
// An empty size leaves the previous mask in place.
void LauncherBlurEffectView::layout() {
  const QSize size = bounds().size().toSize();
  if (size != maskSize_ && !size.isEmpty()) {
    maskSize_ = size;
    setMaskImage(mask_.stretched(size));
  }
  kit::VisualEffectView::layout();
}

void LauncherBlurEffectView::viewDidMoveToWindow() {
  kit::VisualEffectView::viewDidMoveToWindow();
  if (!window()) {
    // Out of a window the observation is dropped, so desktop appearance changes are followed only
    // while the view is in one.
    appearanceTrace_.reset();
    return;
  }
  // The observer holds the view weakly, because the view owns the observation and a strong pointer
  // would keep both alive.
  std::weak_ptr<kit::View> weak = weak_from_this();
  appearanceTrace_ = kit::observeDesktopAppearance([weak](bool) {
    if (auto self = std::static_pointer_cast<LauncherBlurEffectView>(weak.lock())) self->effectiveAppearanceDidChange();
  });
  if (!glassTraceOn()) return;
  auto self = shared_from_this();
  LauncherGlassDiagnostics::shared().track(self);
  LauncherGlassDiagnostics::shared().logGlassState(self, QStringLiteral("blur moved to window"), {0.5});
}

// Only writes trace entries, and the switch is read again at each change, so tracing can be turned
// on while the view is already in its window.
void LauncherBlurEffectView::effectiveAppearanceDidChange() {
  if (!window() || !glassTraceOn()) return;
  LauncherGlassDiagnostics::shared().logGlassState(shared_from_this(), QStringLiteral("blur effective appearance changed"),
                                                   {0.3, 1.5});
}

// --- MacOSLauncherWindowBackground

namespace {

// The blur form's outline: the primary colour at 10 %, 0.5 point inside the rounded border.
class LauncherBlurOutline final : public kit::View {
 public:
  bool dark = false;
  kit::View* hitTest(QPointF) override { return nullptr; }
  void draw(QPainter& painter) override {
    QColor line = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    line.setAlphaF(0.1);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(line, MacOSLauncherWindowBackground::kOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half the line width keeps the whole
    // stroke within the bounds: with 0.5 the inset is 0.25 and the radius 29.75, and the stroke's
    // outer edge follows the 30-point corner.
    const double inset = MacOSLauncherWindowBackground::kOutlineWidth / 2;
    const double r = MacOSLauncherWindowBackground::kCornerRadius - inset;
    painter.drawRoundedRect(bounds().adjusted(inset, inset, -inset, -inset), r, r);
  }
};

}  // namespace

MacOSLauncherWindowBackground::MacOSLauncherWindowBackground(FavoritesRowReveal* reveal)
    : reveal_(reveal ? *reveal : FavoritesRowReveal::shared()) {
  // Behind either form, centred: the reporter of the visible glass's height.
  reporter_ = std::make_shared<RevealGlassReporter>(reveal_);
  // The reporter must be added before update() runs, since both forms are inserted at index 1 to
  // lie above it.
  addSubview(reporter_);
  // The callback captures a bare this, so it tests this token, which expires with the view, before
  // touching any member.
  std::weak_ptr<bool> alive = alive_;
  reveal_.observe([this, alive] {
    if (!alive.expired()) setNeedsLayout();
  });
  // The availability hook is still empty here, so the first choice uses the kit's own lookup. A
  // hook set later takes effect at the next update().
  update();
}

double MacOSLauncherWindowBackground::revealBottomPadding() const {
  return reveal_.bottomInset + reveal_.layoutNudge;
}

MacOSLauncherWindowBackground::~MacOSLauncherWindowBackground() = default;

// Real glass needs all three: a compatibility version of 26.0.0 or higher, an available glass
// view, and options that do not ask for the blur. Failing one of them gives the blur form.
bool MacOSLauncherWindowBackground::usesRealGlass() const {
  const bool onMacOS26 = kit::hasBackend() &&
                         kit::backend().systemInfo().compatibilityVersion >= kit::OperatingSystemVersion{26, 0, 0};
  const bool available = isGlassEffectViewAvailable ? isGlassEffectViewAvailable() : kit::glassEffectViewAvailable();
  return onMacOS26 && available && !MacOSLauncherGlassOptions::current().usesBlur;
}

// Only the blur form's outline reads this value. It is stored under glass too, so that an outline
// made later starts with the right colour.
void MacOSLauncherWindowBackground::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  update();
}

void MacOSLauncherWindowBackground::update() {
  if (usesRealGlass()) {
    if (blur_) blur_->removeFromSuperview();
    if (outline_) outline_->removeFromSuperview();
    blur_.reset();
    outline_.reset();
    RealLiquidGlassConfiguration configuration;
    configuration.material = MacOSLauncherGlassOptions::currentMaterial();
    configuration.cornerRadius = kCornerRadius;
    configuration.transparency = 100;
    configuration.isFolderBox = false;
    configuration.launcherGlass = MacOSLauncherGlassOptions::current();
    // An existing glass view is reconfigured in place, so a change of options does not replace it.
    if (auto* glass = dynamic_cast<RealLiquidGlassEffectView*>(glass_.get())) {
      glass->configure(configuration);
    } else {
      glass_ = std::make_shared<RealLiquidGlassEffectView>(configuration);
      insertSubview(glass_, 1);  // above the reporter
    }
  } else {
    if (glass_) glass_->removeFromSuperview();
    glass_.reset();
    // The blur and the outline are made and dropped together, so testing the blur is enough to
    // know that the outline exists below.
    if (!blur_) {
      blur_ = std::make_shared<LauncherBlurEffectView>();
      insertSubview(blur_, 1);  // above the reporter
      outline_ = std::make_shared<LauncherBlurOutline>();
      addSubview(outline_);
    }
    // The cast relies on the outline being created nowhere but in the branch above. The colour is
    // set on every pass, for a kept outline as well as a new one.
    static_cast<LauncherBlurOutline*>(outline_.get())->dark = dark_;
    outline_->setNeedsDisplay();
  }
  // The forms draw themselves; the background has nothing of its own to draw.
  setNeedsLayout();
}

void MacOSLauncherWindowBackground::layout() {
  // With a height of 600 and a padding of 84 the area is 516 high. A padding larger than the view
  // gives a height of 0 instead of a negative one.
  const QRectF area(0, 0, bounds().width(), std::max(0.0, bounds().height() - revealBottomPadding()));
  kit::Transaction::withoutActions([&] {
    reporter_->setFrame(area);
    if (blur_) blur_->setFrame(area);
    if (outline_) outline_->setFrame(area);
    if (glass_) glass_->setFrame(area);
  });
}

