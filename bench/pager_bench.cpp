// Frame times of page slides: 100 slides of a full page of tiles, stepped at 120 Hz through the
// compositor at 2560 x 1600, against the 8.33 ms budget of a 120 Hz frame. The slide only moves
// the carrier's transform, so the page content is never laid out again.

#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paging_hooks.h"
#include "kit/compositor.h"
#include "kit/test_backend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr QSize kFrame(2560, 1600);
constexpr int kPages = 3, kColumns = 7, kRows = 5, kIconSize = 128;

QImage iconImage(int i) {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((i * 37) % 360, 180, 230));
  p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
  return image;
}

// All pages side by side, one tile layer per icon.
kit::ViewPtr pageRow() {
  auto row = std::make_shared<kit::View>(QRectF(0, 0, kFrame.width() * kPages, kFrame.height()));
  const double cellW = kFrame.width() / double(kColumns), cellH = kFrame.height() / double(kRows);
  for (int page = 0; page < kPages; ++page) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto tile = kit::Layer::create();
      tile->setContents(iconImage(page * 100 + i));
      tile->setFrame(QRectF(page * kFrame.width() + (i % kColumns) * cellW + (cellW - kIconSize) / 2,
                            (i / kColumns) * cellH + (cellH - kIconSize) / 2, kIconSize, kIconSize));
      row->layer()->addSublayer(tile);
    }
  }
  return row;
}

void BM_PageSlideFrames(benchmark::State& state) {
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  PageTransitionFramePacer::Environment pacerEnvironment;
  pacerEnvironment.log = [](const QString&) {};
  const auto pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
  PagingHooks hooks;
  LaunchpadPager::Environment environment;
  environment.pacer = pacer.get();
  environment.hooks = &hooks;
  const auto pager = LaunchpadPager::create(std::move(environment));

  int current = 0;
  LaunchpadPager* p = pager.get();
  pager->setHost(LaunchpadPagerHost{[] { return kPages; }, [&current] { return current; },
                                    [p, &current](int target, int direction) {
                                      p->beginSlide(target, direction, false, [&current, target] { current = target; });
                                    }});
  const auto view = std::make_shared<LaunchpadLayerPagingView>(pageRow(), pacer.get());
  view->setFrame(QRectF(QPointF(), QSizeF(kFrame)));
  view->setPageWidth(kFrame.width());
  view->setPageCount(kPages);
  view->layoutSubtreeIfNeeded();
  pager->setPageWidth(kFrame.width());
  pager->setLayerView(view);

  QImage target(kFrame, QImage::Format_ARGB32_Premultiplied);
  kit::Compositor compositor;
  std::vector<double> frameMs;
  {
    // The first frame of a tree fills the compositor's caches; slides are measured warm.
    QPainter painter(&target);
    compositor.render(painter, *view->layer(), clock.mediaTime());
  }
  for (auto _ : state) {
    frameMs.clear();
    for (int slide = 0; slide < 100; ++slide) {
      const int next = current == kPages - 1 ? 0 : current + 1;
      pager->requestSlide(next, next > current ? 1 : -1);
      for (int frame = 0; frame < 66; ++frame) {
        clock.advance(1.0 / 120.0);
        QElapsedTimer timer;
        timer.start();
        target.fill(Qt::black);
        QPainter painter(&target);
        compositor.render(painter, *view->layer(), clock.mediaTime());
        painter.end();
        frameMs.push_back(timer.nsecsElapsed() / 1e6);
      }
    }
  }
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  state.counters["worst_ms"] = frameMs.back();
  state.counters["over_8.33ms"] = double(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 1000.0 / 120.0; }));
}
BENCHMARK(BM_PageSlideFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
