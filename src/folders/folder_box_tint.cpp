/*
 * Picks the folder box's colour from plain values and checks whether a tile frame is usable as the
 * start of a zoom. The member functions at the end pass the view's current settings and frames to
 * the free functions of the same names.
 */
#include "folders/folder_box_tint.h"

#include "folders/folder_detail_view.h"
#include "kit/appearance.h"
#include "settings/settings_manager.h"

QColor folderBoxTint(bool compactMode, BackgroundStyle style, bool darkAppearance) {
  bool lightPane = false;
  if (!compactMode) {
    switch (style) {
      case BackgroundStyle::darkBlur:            // "AppleLaunchpadBlur"
      case BackgroundStyle::appleLaunchpadBlur:  // "AppleLaunchpadBlurWallpaper"
      case BackgroundStyle::colorfulBlur:        // "Background picture"
        // Reached only outside compact mode; in compact mode the style is not looked at.
        lightPane = true;
        break;
      case BackgroundStyle::transparentWhite:
      case BackgroundStyle::transparentBlack:
      case BackgroundStyle::realLiquidGlass:
      case BackgroundStyle::blurredBackground:  // "Classic"
        break;
    }
  }
  // For example, darkBlur in dark appearance gives white at 0.24, but the same style in compact
  // mode gives white at 0.04.
  if (lightPane) return darkAppearance ? QColor::fromRgbF(1, 1, 1, 0.24) : QColor::fromRgbF(0.973f, 0.973f, 0.973f, 0.5f);
  return darkAppearance ? QColor::fromRgbF(1, 1, 1, 0.04f) : QColor::fromRgbF(0, 0, 0, 0.04f);
}

std::optional<QRectF> validZoomSource(const std::optional<QRectF>& sourceFrame, const QRectF& folderBoxFrame,
                                      const QRectF& overlayBounds) {
  if (!sourceFrame) return std::nullopt;
  // Written as a negated comparison so that a NaN size is rejected too; a width of exactly 1 also
  // fails.
  if (!(sourceFrame->width() > 1) || !(sourceFrame->height() > 1)) return std::nullopt;
  if (!(folderBoxFrame.width() > 1)) return std::nullopt;
  if (!(overlayBounds.width() > 1)) return std::nullopt;
  if (!overlayBounds.intersects(*sourceFrame)) return std::nullopt;
  return sourceFrame;
}

bool FolderDetailView::usesRealLiquidGlassBackground() const {
  return settings().backgroundStyle() == BackgroundStyle::realLiquidGlass;
}

// The leading :: is needed, because inside the class the plain name finds this member, which takes
// no arguments.
QColor FolderDetailView::folderBoxTint() const {
  // The appearance of the moment: a switch between light and dark shows at the next evaluation.
  return ::folderBoxTint(settings().compactMode(), settings().backgroundStyle(), kit::desktopPrefersDark());
}

std::optional<QRectF> FolderDetailView::validZoomSource() const {
  return ::validZoomSource(sourceFrame, folderBoxFrame, overlayBounds);
}
