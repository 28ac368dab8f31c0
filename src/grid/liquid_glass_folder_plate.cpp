/*
 * Keeps a folder tile's layers in step with its input. The face's layer holds the plate and, above
 * it, a clip that contains the mini-grid. An update of the face sizes the plate, has it derive its
 * corner radius from those bounds, then lays out the clip and the grid at the resting size around
 * the same centre.
 */
#include "grid/liquid_glass_folder_plate.h"

#include "kit/transaction.h"

#include <QColor>
#include <algorithm>

LiquidGlassFolderBackground::LiquidGlassFolderBackground()
    : layer_(kit::Layer::create(QStringLiteral("folderGlassPlate"))) {
  update();
}

void LiquidGlassFolderBackground::update() {
  layer_->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.9f));
  layer_->setBorderWidth(0);
  layer_->setBorderColor(QColor());
  const QRectF b = layer_->bounds();
  const double m = std::min(b.width(), b.height());
  if (m > 0) {
    layer_->setCornerRadius(0.225 * m);
    layer_->setMasksToBounds(true);
  }
}

FolderTileFace::FolderTileFace()
    : layer_(kit::Layer::create(QStringLiteral("folderTileFace"))),
      previewClip_(kit::Layer::create(QStringLiteral("folderPreviewClip"))) {
  layer_->addSublayer(plate_.layer());
  layer_->addSublayer(previewClip_);
  previewClip_->addSublayer(preview_.layer());
}

void FolderTileFace::update(const Input& in) {
  const double S = in.iconSize, s = kBodyFraction * S;
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  layer_->setFrame(QRectF(0, 0, S, S));
  const QPointF centre(S / 2, S / 2);

  plate_.layer()->setHidden(!in.glass);
  if (in.glass) {
    // With S = 64 the body side s is 51, and the expanded plate measures 72.42, wider than the
    // icon box.
    const double k = in.expanded ? kExpandedBackgroundScale : 1;
    plate_.layer()->setBounds(QRectF(0, 0, s * k, s * k));
    plate_.layer()->setPosition(centre);
    // Must follow setBounds, since the radius is read back from the layer's bounds: a side of 51
    // gives 11.475.
    plate_.update();
  }
  // The glass mini-grid is cut to the plate's rounded square at its resting size.
  previewClip_->setBounds(QRectF(0, 0, s, s));
  previewClip_->setPosition(centre);
  previewClip_->setCornerRadius(in.glass ? 0.225 * s : 0);
  previewClip_->setMasksToBounds(in.glass);
  preview_.layer()->setFrame(QRectF(0, 0, s, s));
  preview_.update(in.apps, in.hiddenPaths, s, in.emptyIconsVisible, in.pixelScale, in.darkened);
}
