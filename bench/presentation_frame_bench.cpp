// Frame cost of the window presentation at 2560 x 1600: one frame of an open gesture over a full
// page (the presenter's step with the content zoom, the entrance pose of every tile, then the
// compositor painting the zoomed page) and one frame of a reveal (the page painted under a mask
// on the window's root layer whose height is animated). A frame at 120 Hz has 8.33 ms.

#include "bench_support.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_entrance_state.h"
#include "window/gesture_window_presenter.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr QSize kFrame = bench::kRetinaFrame;
constexpr int kColumns = 7, kRows = 5, kIconSize = 128;

QImage filled(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// A main window whose content holds a full-window backdrop and a page of tiles, each tile
// following the entrance as the grid's tiles do.
struct PresentedPage {
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  WindowFadeState fade;
  GestureEntranceState entrance;
  std::unique_ptr<GestureWindowPresenter> presenter;
  std::shared_ptr<kit::Window> window;
  std::vector<kit::ViewPtr> tiles;

  PresentedPage() {
    bench::setMainScreen(backend, QSizeF(kFrame));
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setLaunchAnimationStyle(LaunchAnimationStyle::launchpadEntrance);
    presenter = std::make_unique<GestureWindowPresenter>(*settings, fade, entrance);
    presenter->services().delegateExists = [] { return true; };
    presenter->services().log = [](const QString&) {};
    window = kit::Window::create(QRectF(QPointF(), QSizeF(kFrame)), kit::WindowStyle::borderless);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    auto content = std::make_shared<kit::View>();
    content->setFrame(QRectF(QPointF(), QSizeF(kFrame)));
    auto backdrop = std::make_shared<kit::View>();
    backdrop->setFrame(content->bounds());
    backdrop->layer()->setContents(filled(kFrame, QColor(60, 70, 110)));
    content->addSubview(backdrop);
    auto grid = std::make_shared<kit::View>();
    grid->setFrame(QRectF(150, 120, kFrame.width() - 300, kFrame.height() - 240));
    content->addSubview(grid);
    const double cellWidth = grid->frame().width() / kColumns, cellHeight = grid->frame().height() / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto tile = std::make_shared<kit::View>();
      tile->setFrame(QRectF((i % kColumns) * cellWidth, (i / kColumns) * cellHeight, cellWidth, cellHeight));
      auto icon = std::make_shared<kit::View>();
      icon->setFrame(QRectF((cellWidth - kIconSize) / 2, 20, kIconSize, kIconSize));
      icon->layer()->setContents(filled(QSize(kIconSize, kIconSize), QColor::fromHsv((i * 37) % 360, 180, 230)));
      tile->addSubview(icon);
      grid->addSubview(tile);
      tiles.push_back(tile);
    }
    window->setContentView(content);
    const GestureEntranceEffectModifier modifier{GestureEntranceEffect::growingScale(0.5), true};
    entrance.observe([this, modifier] {
      for (const auto& tile : tiles) tile->layer()->setTransform(modifier.transform(entrance));
    });
  }
};

void BM_PresentationLandingFrame(benchmark::State& state) {
  PresentedPage page;
  page.presenter->beginInteractive(GestureWindowPresenter::Direction::open);
  bench::Frame frame;
  double time = 1.0;
  double finger = 0.1;
  for (auto _ : state) {
    finger = finger > 0.9 ? 0.1 : finger + 0.01;
    page.presenter->updateInteractiveProgress(finger);
    page.presenter->tick(time, time + 1.0 / 120);
    time += 1.0 / 120;
    frame.draw(*page.window->contentView()->layer(), time, Qt::black, page.window->alphaValue());
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_PresentationLandingFrame)->Unit(benchmark::kMillisecond);

void BM_RevealMaskFrame(benchmark::State& state) {
  PresentedPage page;
  kit::Layer& root = *page.window->contentView()->layer();
  kit::LayerPtr mask = kit::Layer::create(QStringLiteral("reveal mask"));
  mask->setFrame(root.bounds());
  mask->setBackgroundColor(Qt::black);
  mask->setCornerRadius(16);
  root.setMask(mask);
  kit::BasicAnimation reveal(QStringLiteral("bounds.size.height"));
  reveal.from = kFrame.height() * 0.6;
  reveal.to = double(kFrame.height());
  reveal.duration = 0.3;
  reveal.beginTime = 1;
  reveal.fillMode = kit::FillMode::Both;
  mask->addAnimation(reveal, QStringLiteral("reveal"));
  bench::Frame frame;
  double time = 1.0;
  for (auto _ : state) {
    time = time > 1.3 ? 1.0 : time + 1.0 / 120;
    frame.draw(root, time, Qt::transparent);
    benchmark::DoNotOptimize(frame.image.constBits());
  }
}
BENCHMARK(BM_RevealMaskFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
