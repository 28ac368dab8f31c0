#pragma once
// LaunchpadLayerPagingView shows the pages of one paged surface side by side and moves them with
// a layer transform, so that a page change never re-lays out the page content: all pages live in
// one hosted row, the row is shifted so that the rest page fills the visible area, and a slide is
// a translation of the carrier layer's sublayer transform.

#include "kit/display_link.h"
#include "kit/view.h"

#include <QStringList>
#include <memory>
#include <optional>

class PageTransitionFramePacer;

class LaunchpadLayerPagingView : public kit::View {
 public:
  // Visible area (none: the view's width) and corner rounding of the pages.
  struct Clip {
    std::optional<double> width;
    double cornerRadius = 0;
    bool operator==(const Clip&) const = default;
  };
  // The last animated slide: its values and the media time it begins.
  struct Flight {
    double from = 0;
    double to = 0;
    double begin = 0;
  };
  struct FrameDrivenSlide {
    double from = 0;
    double to = 0;
    std::optional<double> start;
  };

  static constexpr const char* kSlideKeyPrefix = "launchpadSlide";
  static constexpr const char* kSlideKeyPath = "sublayerTransform.translation.x";

  // `pacer` null: the shared frame pacer.
  explicit LaunchpadLayerPagingView(kit::ViewPtr rootView, PageTransitionFramePacer* pacer = nullptr);
  ~LaunchpadLayerPagingView() override;

  const kit::ViewPtr& rootView() const { return rootView_; }
  void setRootView(kit::ViewPtr rootView);
  const kit::ViewPtr& host() const { return host_; }
  const kit::ViewPtr& carrier() const { return carrier_; }
  const kit::ViewPtr& clipView() const { return clipView_; }

  double pageWidth() const { return pageWidth_; }
  void setPageWidth(double width);
  int pageCount() const { return pageCount_; }
  void setPageCount(int count);
  int restPage() const { return restPage_; }
  void setRestPage(int page);
  const std::optional<Clip>& clip() const { return clip_; }
  void setClip(const std::optional<Clip>& clip);

  void layout() override;
  void layOutPages();
  void applyClip();

  // Makes `page` the rest page and drops every offset.
  void restAtPage(int page);
  // The carrier's translation as shown now.
  double currentOffset() const;
  void setOffset(double x);
  void animatedSlide(double from, double to);
  void frameDrivenSlide(double from, double to);
  void stopFrameDrivenSlide();
  void removeSlideAnimations();
  bool isFrameDrivenSlideRunning() const { return frameDrivenSlide_.has_value(); }

  // Keeps the hosted pages laying out until `until` (media time), on a display link.
  void keepRenderingUntil(double until);
  bool isRenderLinkRunning() const { return renderLink_ != nullptr; }

  const QStringList& slideKeys() const { return slideKeys_; }
  const std::optional<Flight>& flight() const { return flight_; }
  const std::optional<FrameDrivenSlide>& currentFrameDrivenSlide() const { return frameDrivenSlide_; }

 private:
  PageTransitionFramePacer& pacer() const;
  std::unique_ptr<kit::DisplayLink> makeLink(kit::DisplayLink::Callback callback) const;
  void frameDrivenSlideStep(const kit::DisplayLink::Frame& frame);
  void renderFrame();
  void setTranslation(double x);

  kit::ViewPtr rootView_;
  kit::ViewPtr host_;
  kit::ViewPtr carrier_;
  kit::ViewPtr clipView_;
  PageTransitionFramePacer* pacer_;
  double pageWidth_ = 0;
  int pageCount_ = 1;
  int restPage_ = 0;
  std::optional<Clip> clip_;
  QStringList slideKeys_;
  int slideKeyCounter_ = 0;
  std::optional<Flight> flight_;
  std::unique_ptr<kit::DisplayLink> renderLink_;
  double renderUntil_ = 0;
  std::optional<FrameDrivenSlide> frameDrivenSlide_;
  std::unique_ptr<kit::DisplayLink> frameDrivenLink_;
};
