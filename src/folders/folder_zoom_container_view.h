#pragma once
// The host of the open folder under the layered zoom. Its hosting view always covers the window's
// whole content, so the folder's layers share coordinates with the window and the zoom can match
// them with the grid's; the folder content sits inside it where the container itself lies. It
// takes clicks only while shown (opacity above 0.01), keeps the content laying out on every
// display frame for a span when asked, and tells the zoom when it is made and when it goes.
//
// FolderZoomBoxBackgroundView: the box's fill as one plain layer with a colour and a corner
// radius, so that the zoom can animate that layer's bounds, corner and colour directly.
// Main thread only.

#include "folders/folder_zoom_animations.h"
#include "kit/view.h"

#include <QColor>
#include <memory>

class LayeredFolderZoom;
namespace kit {
class DisplayLink;
}

class FolderZoomContainerView : public kit::View {
 public:
  // Hosts `content`; registers with `zoom` (none: the shared one), hidden (opacity 0.01).
  explicit FolderZoomContainerView(kit::ViewPtr content, LayeredFolderZoom* zoom = nullptr);
  ~FolderZoomContainerView() override;

  const kit::ViewPtr& host() const { return host_; }
  const kit::ViewPtr& content() const { return content_; }
  // Keeps the content laying out on every frame until at least now + `seconds`; a shorter request
  // never shortens a running one. Outside a window the time is recorded and nothing starts.
  void keepRendering(double seconds);
  bool isRendering() const { return renderLink_ != nullptr; }
  double renderUntil() const { return renderUntil_; }

  void layout() override;
  void viewDidMoveToWindow() override;
  kit::View* hitTest(QPointF point) override;

 private:
  void renderFrame();
  void stopRenderLink();
  void dismantle();

  LayeredFolderZoom& zoom_;
  kit::ViewPtr host_;
  kit::ViewPtr content_;
  std::unique_ptr<kit::DisplayLink> renderLink_;
  double renderUntil_ = 0;
  bool dismantled_ = false;
};

class FolderZoomBoxBackgroundView : public kit::View, public FolderZoomBoxFill {
 public:
  FolderZoomBoxBackgroundView();

  QColor fillColor() const override { return fillColor_; }
  double cornerRadius() const { return cornerRadius_; }
  // Equal values change nothing; a changed one redraws the fill without animating.
  void setFillColor(const QColor& color);
  void setCornerRadius(double radius);
  kit::LayerPtr fillLayer() const override { return fillLayer_; }
  // How often the fill was brought up to date.
  int fillUpdates() const { return fillUpdates_; }

  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  void updateFill();

  QColor fillColor_ = Qt::transparent;
  double cornerRadius_ = 0;
  kit::LayerPtr fillLayer_;
  int fillUpdates_ = 0;
};
