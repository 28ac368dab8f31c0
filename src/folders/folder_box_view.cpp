#include "folders/folder_box_view.h"

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_drag_overlay_icon.h"
#include "folders/folder_geometry.h"
#include "folders/folder_page_layers.h"
#include "folders/folder_title.h"
#include "folders/folder_zoom_geometry.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/launchpad_pager.h"
#include "grid/page_dots.h"
#include "kit/animation.h"
#include "kit/gesture.h"
#include "kit/press_hand_over.h"
#include "kit/transaction.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "window/real_liquid_glass_effect_view.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Before the area has this size nothing is built.
constexpr double kSmallestArea = 10;
// The space the dots row keeps under the dots.
constexpr double kDotsBottomPadding = 20;
constexpr double kDotsHeight = 8;
// A change of the space above the box (a drag growing the box) moves the box this long.
constexpr double kTopInsetDuration = 0.26;
// The "Smooth" style fades the strip this long.
constexpr double kSmoothFadeDuration = 0.18;
// A press on the strip moved less than this is a tap.
constexpr double kTapSlop = 3;
// A page change within this long after a key navigation keeps the keyboard selection.
constexpr double kKeyboardSelectionHold = 1;
// The title row stands this far above the box's top edge besides its own offset.
constexpr double kTitleLift = 18;

bool isLauncherSize(const SettingsManager& settings) {
  return launchpadStyleFolderSizeActive(FolderGeometrySettings::from(settings));
}

std::optional<double> boxMaxWidth(const SettingsManager& settings) {
  if (settings.compactMode()) return std::nullopt;
  return folderBoxMaxWidth(FolderGeometrySettings::from(settings));
}

// A rectangle of `width` at most, centred in `bounds`, full height.
QRectF centredWidth(const QRectF& bounds, std::optional<double> width) {
  if (!width || *width >= bounds.width()) return bounds;
  return QRectF(bounds.center().x() - *width / 2, bounds.top(), *width, bounds.height());
}

// A clear view that takes no clicks.
class ClearView final : public kit::View {
 public:
  kit::View* hitTest(QPointF) override { return nullptr; }
};

// A container that takes no clicks itself: what it holds does, and empty space reaches what lies
// behind it.
class PassThroughView final : public kit::View {
 public:
  kit::View* hitTest(QPointF point) override {
    kit::View* hit = kit::View::hitTest(point);
    return hit == this ? nullptr : hit;
  }
};

// The layer behind the box that closes the folder on a click outside it.
class OutsideLayer final : public kit::View {
 public:
  explicit OutsideLayer(FolderDetailView& owner) : owner_(owner) {
    auto tap = std::make_shared<kit::TapGesture>(1);
    tap->onEnded = [this](QPointF) { owner_.handleOutsideTap(); };
    addGestureRecognizer(tap);
  }
  // While the open waits for the mouse-up, clicks reach what lies below.
  kit::View* hitTest(QPointF point) override { return owner_.waitsForTap ? nullptr : kit::View::hitTest(point); }

 private:
  FolderDetailView& owner_;
};

}  // namespace

double folderBoxCornerRadius(bool compactMode) { return compactMode ? 20 : 34; }

FolderBoxAnimations folderBoxAnimations(bool skipInitialOpenAnimation, bool hasZoomSource, bool appleSilicon) {
  FolderBoxAnimations a;
  if (!skipInitialOpenAnimation) {
    a.appearance = hasZoomSource ? FolderBoxAnimation::easeOut(0.21) : FolderBoxAnimation::easeInOut(0.25);
    a.openOpacity = hasZoomSource ? FolderBoxAnimation::easeOut(0.1) : FolderBoxAnimation::easeInOut(0.25);
  }
  a.closing = FolderBoxAnimation::easeInOut(hasZoomSource ? 0.18 : 0.15);
  if (!hasZoomSource) {
    a.closeOpacity = FolderBoxAnimation::easeInOut(0.15);
  } else if (appleSilicon) {
    a.closeOpacity = FolderBoxAnimation::easeIn(0.12, 0.04);
  } else {
    a.closeOpacity = FolderBoxAnimation::easeIn(0.144);
  }
  return a;
}

FolderBoxZoomModifier folderBoxZoomModifier(const FolderDetailView& owner) {
  const std::optional<QRectF> source = owner.validZoomSource();
  const FolderBoxAnimations animations =
      folderBoxAnimations(owner.skipInitialOpenAnimation, source.has_value(), isAppleSiliconMac());
  FolderBoxZoomModifier m;
  const bool layered = owner.usesLayerZoom;
  const bool presented = owner.isPresented();
  m.isEnabled = !layered;
  m.effect.progress = layered || presented ? 1 : 0;
  m.effect.restingTile = layered ? std::nullopt : source;
  m.effect.boxFrame = layered ? QRectF() : owner.folderBoxFrame;
  m.effect.gridZoomAnchor = layered ? std::nullopt : owner.gridZoomAnchor;
  m.effect.gridZoomAmount = layered ? 0 : owner.gridZoomAmount;
  m.isVisible = layered || owner.isVisible;
  m.isClosing = !layered && owner.isClosing;
  m.showsFullSize = layered || presented;
  m.appearanceAnimation = animations.appearance;
  m.closingAnimation = animations.closing;
  m.openOpacityAnimation = animations.openOpacity;
  m.closeOpacityAnimation = animations.closeOpacity;
  m.allowsHitTesting = !owner.waitsForTap;
  return m;
}

int folderStripReach(const FolderDetailView& owner) {
  if (!owner.allowAdjacentPagesDuringPaging) return 0;
  if (owner.isClosing && !owner.usesLayerZoom) return 0;
  return owner.settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad ? owner.launchpadPreloadReach : 1;
}

bool folderStripBuildsPage(const FolderDetailView& owner, int page, int reach, std::optional<int> dragSourcePage) {
  const int distance = std::abs(page - owner.currentPage);
  const int within = owner.folderDragManager.isDragging() ? std::max(reach, 1) : std::max(reach, 0);
  if (distance <= within) return true;
  if (dragSourcePage && *dragSourcePage == page) return true;
  const bool closing = owner.isClosing && !owner.usesLayerZoom;
  return owner.prebuiltFolderPages.contains(page) && !closing;
}

// --- FolderDetailView ----------------------------------------------------------------------------

kit::ViewPtr FolderDetailView::makeBoxPresentation() { return std::make_shared<FolderBoxPresentation>(*this); }

void FolderDetailView::handleOutsideTap() {
  if (appManager().renamingAppId) {
    appManager().endRenaming();
    return;
  }
  closeFolder();
}

void FolderDetailView::recordOverlayBounds(const QRectF& frame) {
  overlayBounds = frame;
  if (pageServices_.setWindowBoundsGlobal) pageServices_.setWindowBoundsGlobal(frame);
}

void FolderDetailView::clearSelectionOnPageChange() {
  const FolderPageServices& services = pageServices_;
  if (services.clearSelection) services.clearSelection();
  if (!selectedAppIndex) return;
  const double last = services.lastKeyboardNavigationUptime && services.lastKeyboardNavigationUptime()
                          ? *services.lastKeyboardNavigationUptime()
                          : -std::numeric_limits<double>::infinity();
  if (clock().mediaTime() - last < kKeyboardSelectionHold) return;
  selectedAppIndex.reset();
  isKeyboardNavigationActive = false;
}

void FolderDetailView::handlePageSwitchingStyleChange() {
  folderContentOpacity = 1;
  folderPager().resetMotion(true);
}

QSizeF FolderDetailView::recordViewport(const QSizeF& size, const FolderLayoutInfo& layout) {
  folderViewportSize = size;
  latestFolderLayout = layout;
  folderPager().setPageWidth(size.width());
  return size;
}

void FolderDetailView::selectPageFromDot(int index) {
  if (appManager().renamingAppId) appManager().endRenaming();
  if (index >= 0 && index < cachedPages.size()) goToPage(index, true);
}

void FolderDetailView::recordBoxFrame(const QRectF& frame) {
  lastFolderBoxLayoutFrame = frame;
  folderBoxFrame = frame.translated(0, settings().normalModeFolderBoxOffset());
}

int FolderDetailView::boxPageCount() const {
  if (pageServices_.dragPreviewPageCount) {
    if (const auto count = pageServices_.dragPreviewPageCount()) return *count;
  }
  return static_cast<int>(cachedPages.size());
}

// --- FolderPageArea ------------------------------------------------------------------------------

FolderPageArea::FolderPageArea(FolderDetailView& owner)
    : owner_(owner),
      background_(std::make_shared<FolderStripBackground>(owner)),
      paneClip_(std::make_shared<PassThroughView>()),
      strip_(std::make_shared<PassThroughView>()) {
  addSubview(background_);
  addSubview(paneClip_);
  paneClip_->addSubview(strip_);
  layer()->setMasksToBounds(true);
  // The pane clips the strip; a narrowed box rounds the clip to its own corners (see layoutPages).
  paneClip_->layer()->setMasksToBounds(true);
  // Presses anywhere on the strip: a short one ends a running rename of an application's name.
  auto tap = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
  tap->setPriority(kit::GesturePriority::simultaneous);
  tap->onEnded = [this](const kit::DragValue& value) { tapEnded(value); };
  addGestureRecognizer(tap);
}

FolderPageArea::~FolderPageArea() { dismantleLayerRow(); }

void FolderPageArea::viewDidMoveToWindow() {
  if (!window()) setStripShown(false);
}

void FolderPageArea::setStripShown(bool shown) {
  shown = shown && window();
  if (shown == stripShown_) return;
  stripShown_ = shown;
  if (shown) {
    owner_.installInputMonitors();
  } else {
    owner_.removeInputMonitors();
  }
}

void FolderPageArea::dismantleLayerRow() {
  if (!layerRow_) return;
  LaunchpadLayerPagingRow::dismantleView(layerRow_, layerRowCoordinator_);
  layerRow_->removeFromSuperview();
  layerRow_.reset();
}

void FolderPageArea::tapEnded(const kit::DragValue& value) {
  if (kit::isEndingHandedOverPress()) return;
  const QPointF t = value.translation;
  if (std::hypot(t.x(), t.y()) < kTapSlop && owner_.appManager().renamingAppId) owner_.appManager().endRenaming();
}

void FolderPageArea::update() {
  const SettingsManager& settings = owner_.settings();
  const PageSwitchingStyle style = settings.pageSwitchingStyle();
  // A change of the style or of drag-and-drop mode puts the strip back at rest.
  if ((lastStyle_ && *lastStyle_ != style) || (lastDragDropMode_ && *lastDragDropMode_ != owner_.isDragDropModeActive)) {
    owner_.handlePageSwitchingStyleChange();
  }
  lastStyle_ = style;
  lastDragDropMode_ = owner_.isDragDropModeActive;
  rebuild();
}

void FolderPageArea::layout() {
  kit::Transaction::withoutActions([this] { background_->setFrame(bounds()); });
  rebuild();
}

void FolderPageArea::rebuild() {
  const QSizeF size = bounds().size();
  if (size.width() < kSmallestArea || size.height() < kSmallestArea) {
    for (const auto& page : std::as_const(pages_)) page->removeFromSuperview();
    pages_.clear();
    strip_->setHidden(true);
    setStripShown(false);
    return;
  }
  const FolderGeometrySettings geometry = FolderGeometrySettings::from(owner_.settings());
  const FolderLayoutInfo layout = folderPageLayout(size.width(), geometry);
  if (size != measured_ || owner_.latestFolderLayout != layout) {
    measured_ = size;
    owner_.recordViewport(size, layout);
  }
  strip_->setHidden(false);
  setStripShown(true);

  const int count = owner_.boxPageCount();
  const int reach = folderStripReach(owner_);
  const std::optional<int> dragSource =
      owner_.folderDragManager.isDragging() ? owner_.folderDragManager.dragSourcePageIndex : std::nullopt;
  const bool launcherSize = launchpadStyleFolderSizeActive(geometry);
  const int rows = owner_.pageRowCount(true);
  const double gridHeight = folderGridHeight(rows, layout);
  const double side = launcherSize ? 25 : 45;
  const double top = std::max(0.0, (size.height() - gridHeight) * 0.5 - (launcherSize ? 5.0 : 0.0));
  const bool pagerStyle = owner_.settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad;

  kit::Transaction::Scope scope;
  // During the first appearance nothing of the strip animates.
  if (owner_.suppressInitialGridAnimations) kit::Transaction::setDisableActions(true);
  QHash<int, std::shared_ptr<FolderPageView>> kept;
  for (int i = 0; i < count; ++i) {
    const bool built = owner_.renderFolderGridContent && folderStripBuildsPage(owner_, i, reach, dragSource);
    std::shared_ptr<FolderPageView> page = pages_.take(i);
    if (!built) {
      if (page) page->removeFromSuperview();
      continue;
    }
    const auto place = [&] {
      page->setFrame(QRectF(i * size.width() + side, top, std::max(0.0, size.width() - 2 * side), gridHeight));
      LaunchpadPageSlot{&owner_.folderPager(), i, count, size.width(), pagerStyle}.apply(*page);
      page->apply(layout, rows);
    };
    if (!page) {
      // A page built while the strip slides appears in place: were its layers to take the slide's
      // transaction, every tile would grow from nothing on the spring and be redrawn scaled on
      // each frame of the slide and long after it.
      page = std::make_shared<FolderPageView>(owner_, i);
      kit::Transaction::withoutActions([&] {
        strip_->addSubview(page);
        place();
      });
    } else {
      place();
    }
    kept.insert(i, page);
  }
  for (const auto& gone : std::as_const(pages_)) gone->removeFromSuperview();
  pages_ = std::move(kept);
  const std::optional<double> maxWidth = boxMaxWidth(owner_.settings());
  if (pagerStyle) {
    placeTransitionLayers(FolderPageSlotGeometry{size, layout, rows, launcherSize});  // none in this style
    // The layer pager slides all pages side by side at full width, clipped to the box's pane.
    strip_->setFrame(QRectF(0, 0, std::max(count, 1) * size.width(), size.height()));
    strip_->layer()->setOpacity(1);
    lastOpacity_.reset();
    LaunchpadLayerPagingRow row;
    row.pager = owner_.folderPager().shared_from_this();
    row.pacer = &owner_.folderPager().pacer();
    row.pageCount = std::max(count, 1);
    row.pageWidth = size.width();
    row.currentPage = owner_.currentPage;
    row.clip = LaunchpadLayerPagingView::Clip{maxWidth, maxWidth ? folderBoxCornerRadius(false) : 0.0};
    row.content = strip_;
    if (!layerRow_) {
      if (strip_->superview()) strip_->removeFromSuperview();
      layerRow_ = row.makeView(layerRowCoordinator_);
      addSubview(layerRow_);
    } else {
      row.updateView(layerRow_, layerRowCoordinator_);
    }
    layerRow_->setFrame(bounds());
    for (const auto& page : std::as_const(pages_)) page->reporter()->reportIfChanged();
    return;
  }
  if (layerRow_) {
    dismantleLayerRow();
    if (strip_->superview()) strip_->removeFromSuperview();
  }
  // Outside compact mode a narrowed box clips the strip to its pane, rounded as the box is, so a
  // tile sliding past a corner is cut along the box's edge. The kit clips a plain rounded rectangle
  // without drawing the strip off screen.
  paneClip_->setFrame(maxWidth ? centredWidth(bounds(), std::min(size.width(), *maxWidth)) : bounds());
  paneClip_->layer()->setCornerRadius(maxWidth ? folderBoxCornerRadius(false) : 0);
  if (strip_->superview() != paneClip_.get()) paneClip_->addSubview(strip_);
  strip_->setFrame(QRectF(strip_->frame().x(), 0, std::max(count, 1) * size.width(), size.height()));
  placeTransitionLayers(FolderPageSlotGeometry{size, layout, rows, launcherSize});
  placeStrip();
}

void FolderPageArea::placeTransitionLayers(const FolderPageSlotGeometry& geometry) {
  const bool standard = owner_.settings().pageSwitchingStyle() == PageSwitchingStyle::standard &&
                        owner_.renderFolderGridContent;
  const bool fading = standard && owner_.folderStandardWrapFadeActive;
  const bool jumping = standard && !fading && owner_.folderStandardJumpActive;
  // The layers stand where the strip's first page would: at the area's origin inside the pane.
  const QRectF frame(-paneClip_->frame().x(), 0, geometry.size.width(), geometry.size.height());
  const auto show = [&](auto& layer, bool shown) {
    using Layer = typename std::decay_t<decltype(layer)>::element_type;
    if (!shown) {
      if (layer) layer->removeFromSuperview();
      layer.reset();
      return;
    }
    if (!layer) {
      layer = std::make_shared<Layer>(owner_);
      kit::Transaction::withoutActions([&] { layer->setFrame(frame); });
      paneClip_->addSubview(layer);
    }
    kit::Transaction::withoutActions([&] { layer->setFrame(frame); });
    layer->apply(geometry);
  };
  show(wrapFadeLayer_, fading);
  show(jumpSlideLayer_, jumping);
  strip_->setHidden(fading || jumping);
}

// Page changes commit at once until the folder's page navigation animates them.
void FolderPageArea::placeStrip() {
  const double width = bounds().width();
  const SettingsManager& settings = owner_.settings();
  const PageSwitchingStyle style = settings.pageSwitchingStyle();
  // The strip sits in the pane's clip, which may start right of the area's edge.
  const double x = -owner_.currentPage * width - (strip_->superview() == paneClip_.get() ? paneClip_->frame().x() : 0);
  strip_->setFrame(QRectF(x, 0, strip_->frame().width(), bounds().height()));
  for (const auto& page : std::as_const(pages_)) page->reporter()->reportIfChanged();

  double opacity = style == PageSwitchingStyle::smooth ? owner_.folderContentOpacity : 1.0;
  if (!isAppleSiliconMac()) opacity *= owner_.intelGridRevealOpacity;
  if (lastOpacity_ != opacity) {
    kit::Transaction::Scope scope;
    if (style == PageSwitchingStyle::smooth && lastOpacity_ && !owner_.suppressInitialGridAnimations) {
      kit::Transaction::setAnimationDuration(kSmoothFadeDuration);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    } else {
      kit::Transaction::setDisableActions(true);
    }
    strip_->layer()->setOpacity(opacity);
    lastOpacity_ = opacity;
  }
}

// --- FolderBoxView -------------------------------------------------------------------------------

FolderBoxView::FolderBoxView(FolderDetailView& owner)
    : owner_(owner),
      clip_(std::make_shared<PassThroughView>()),
      tint_(std::make_shared<ClearView>()),
      pageArea_(std::make_shared<FolderPageArea>(owner)) {
  clip_->addSubview(tint_);
  clip_->addSubview(pageArea_);
  addSubview(clip_);
}

QRectF FolderBoxView::paneRect() const { return centredWidth(bounds(), boxMaxWidth(owner_.settings())); }

void FolderBoxView::update() {
  updateBackground();
  pageArea_->update();
  updateDots();
  updateTitle();
  setNeedsLayout();
}

void FolderBoxView::updateBackground() {
  const SettingsManager& settings = owner_.settings();
  const bool compact = settings.compactMode();
  const double r = folderBoxCornerRadius(compact);
  if (owner_.usesRealLiquidGlassBackground()) {
    tint_->setHidden(true);
    RealLiquidGlassConfiguration glass;
    glass.material = compact ? LiquidGlassMaterial::hud : settings.liquidGlassFoldersBackgroundMaterial();
    glass.cornerRadius = r;
    glass.transparency = settings.liquidGlassTransparency();
    glass.tintHex = settings.liquidGlassTintHex();
    glass.isFolderBox = !compact;
    // A new material or radius is a new glass, not the old one configured again.
    if (glass_ && glass_->identity() != liquidGlassIdentity(glass.material, glass.cornerRadius)) {
      glass_->removeFromSuperview();
      glass_.reset();
    }
    if (!glass_) {
      glass_ = std::make_shared<RealLiquidGlassEffectView>(glass);
      insertSubview(glass_, 0);  // outside the clip, behind it
    } else {
      glass_->configure(glass);
    }
  } else {
    if (glass_) glass_->removeFromSuperview();
    glass_.reset();
    tint_->setHidden(false);
    // The layered zoom's own plate comes with it; until then both paths draw the same plate.
    tint_->layer()->setBackgroundColor(owner_.folderBoxTint());
    tint_->layer()->setCornerRadius(r);
  }
}

void FolderBoxView::updateDots() {
  const SettingsManager& settings = owner_.settings();
  const int count = owner_.boxPageCount();
  if (!settings.showPageIndicators() || count <= 1) {
    if (dots_) dots_->removeFromSuperview();
    dots_.reset();
    return;
  }
  if (!dots_) {
    dots_ = std::make_shared<LaunchpadPageIndicatorDots>(owner_.folderPager());
    dots_->onSelect = [this](int index) { owner_.selectPageFromDot(index); };
    clip_->addSubview(dots_);
  }
  dots_->setEnabled(settings.pageSwitchingStyle() == PageSwitchingStyle::launchpad);
  dots_->setCount(count);
  dots_->setCurrentIndex(owner_.displayedPage());
  dots_->setFills(pageDotFills(settings));
}

void FolderBoxView::updateTitle() {
  if (!owner_.showsFolderTitle()) {
    if (title_) title_->removeFromSuperview();
    title_.reset();
    return;
  }
  if (!title_) {
    title_ = std::make_shared<FolderTitleRow>(owner_);
    addSubview(title_);
  }
  title_->update();
}

void FolderBoxView::layout() {
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    const QRectF pane = paneRect();
    clip_->setFrame(b);
    tint_->setFrame(pane);
    if (glass_) glass_->setFrame(pane);
    pageArea_->setFrame(b);
    if (dots_) {
      const double y = b.height() - kDotsBottomPadding - kDotsHeight + owner_.settings().normalModeFolderPageIndicatorsOffset();
      dots_->setFrame(QRectF(0, y, b.width(), kDotsHeight));
    }
    if (title_) {
      const double width = title_->fieldWidth();
      const double height = FolderTitleRow::rowHeight();
      // The row stands on the box's top edge, moved by the title's offset.
      title_->setFrame(QRectF((b.width() - width) / 2, -height + owner_.folderTitleOffset() - kTitleLift, width, height));
    }
  });
  // The keep zone a drag out of the folder respects is the box as it stands in the window.
  if (window()) {
    const QRectF zone = convertRectTo(bounds(), nullptr);
    if (zone != publishedKeepZone_) {
      publishedKeepZone_ = zone;
      owner_.publishKeepZone(zone);
    }
  }
}

kit::View* FolderBoxView::hitTest(QPointF point) {
  if (isHidden() || !allowsHitTesting_ || owner_.waitsForTap) return nullptr;
  const QPointF local = point - frame().topLeft();
  if (title_) {
    if (kit::View* hit = title_->hitTest(local)) return hit;
  }
  // Clicks beside a narrowed box fall through to the outside layer.
  QPainterPath shape;
  const double r = folderBoxCornerRadius(owner_.settings().compactMode());
  shape.addRoundedRect(paneRect(), r, r);
  if (!shape.contains(local)) return nullptr;
  return kit::View::hitTest(point);
}

// --- FolderBoxPresentation -----------------------------------------------------------------------

FolderBoxPresentation::FolderBoxPresentation(FolderDetailView& owner)
    : owner_(owner),
      outside_(std::make_shared<OutsideLayer>(owner)),
      box_(std::make_shared<FolderBoxView>(owner)),
      zoom_(&owner.clock()) {
  addSubview(outside_);
  addSubview(box_);
}

QRectF FolderBoxPresentation::boxLayoutFrame() const {
  const QRectF b = bounds();
  const SettingsManager& settings = owner_.settings();
  const double inset = owner_.boxTopInset();
  const double maxWidth = isLauncherSize(settings) ? 1300 : 1280;
  const double w = std::min(b.width(), maxWidth);
  const double h = std::max(0.0, std::min(b.height() - inset, owner_.boxHeight(owner_.pageRowCount(true))));
  return QRectF((b.width() - w) / 2, inset + (b.height() - inset - h) / 2, w, h);
}

kit::View* FolderBoxPresentation::hitTest(QPointF point) {
  // Only the outside layer and the box take clicks, never the presentation itself.
  kit::View* hit = kit::View::hitTest(point);
  return hit == this ? nullptr : hit;
}

void FolderBoxPresentation::update() {
  if (lastCurrentPage_ && *lastCurrentPage_ != owner_.currentPage) owner_.clearSelectionOnPageChange();
  lastCurrentPage_ = owner_.currentPage;
  box_->update();
  placeBox();
  const FolderBoxZoomModifier modifier = folderBoxZoomModifier(owner_);
  box_->setAllowsHitTesting(modifier.allowsHitTesting);
  zoom_.apply(*box_, modifier);
}

void FolderBoxPresentation::layout() {
  kit::Transaction::withoutActions([this] { outside_->setFrame(bounds()); });
  if (window()) {
    const QRectF overlay = convertRectTo(bounds(), nullptr);
    if (overlay != owner_.overlayBounds) owner_.recordOverlayBounds(overlay);
  }
  placeBox();
  // The drag overlay stands over the page the box lays out: the box measures its pages first.
  box_->layoutSubtreeIfNeeded();
  placeDragOverlay();
}

void FolderBoxPresentation::placeDragOverlay() {
  // The compact window's folder draws its lifted icon in the window's floating host.
  const std::optional<FolderDetailView::DragOverlayPlacement> p =
      owner_.settings().compactMode() ? std::nullopt : owner_.dragOverlayPlacement();
  if (!p || !owner_.latestFolderLayout) {
    if (dragOverlay_) dragOverlay_->removeFromSuperview();
    dragOverlay_.reset();
    return;
  }
  const FolderLayoutInfo& f = *owner_.latestFolderLayout;
  const FolderTileLayout layout{f.baseRowSpacing, f.spacing,    f.columnSpacing, f.cellWidth,
                                f.iconSize,       f.fontSize,   f.rowHeight,     f.iconTextSpacing};
  // Over the current page wherever the icon goes: pages that turn under a held icon leave it in place.
  const GridDragOverlayView::Grid grid{0, p->cellWidth, p->columnStride, p->rowStride, p->columns, true};
  if (dragOverlay_ && dragOverlay_->grid() != grid) {
    dragOverlay_->removeFromSuperview();
    dragOverlay_.reset();
  }
  if (!dragOverlay_) {
    TileEnvironment environment;
    environment.catalogue = &owner_.appManager();
    environment.settings = &owner_.settings();
    environment.tiles = owner_.services().tiles;
    dragOverlay_ = makeFolderDragOverlay(DragOverlayModel::folder(), grid, layout, environment);
    addSubview(dragOverlay_);  // above the box; the icon may leave it
  }
  // The page's place in the box: the page area fills the box, its pages stand inset by the sides.
  const QRectF box = box_->frame();
  const double width = std::max(0.0, owner_.folderViewportSize.width() - 2 * p->sideInset);
  const QRectF frame(box.x() + p->sideInset, box.y() + p->topInset + p->yOffset, width,
                     std::max(0.0, box.height() - p->topInset));
  if (dragOverlay_->frame() != frame) kit::Transaction::withoutActions([&] { dragOverlay_->setFrame(frame); });
}

void FolderBoxPresentation::placeBox() {
  const QRectF layoutFrame = boxLayoutFrame();
  const double inset = owner_.boxTopInset();
  const QRectF drawn = layoutFrame.translated(0, owner_.settings().normalModeFolderBoxOffset());
  if (box_->frame() != drawn) {
    kit::Transaction::Scope scope;
    if (lastTopInset_ && *lastTopInset_ != inset) {
      kit::Transaction::setAnimationDuration(kTopInsetDuration);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    } else {
      kit::Transaction::setDisableActions(true);
    }
    box_->setFrame(drawn);
  }
  lastTopInset_ = inset;
  placeDragOverlay();
  if (window()) {
    const QRectF global = convertRectTo(layoutFrame, nullptr);
    if (global != owner_.lastFolderBoxLayoutFrame) owner_.recordBoxFrame(global);
  }
}
