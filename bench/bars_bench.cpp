// The folders bar and the favourites row on their hot paths: one wheel step over a bar of 200
// folder buttons (the scroll, the new edge-fade mask and the composited frame at 2560x1600), the
// drop-target look-up among 200 live markers that runs on every pointer move of a drag, and a
// refresh of the favourites row over 1,000 applications.

#include "bench_support.h"
#include "bars/favorite_apps_store.h"
#include "bars/folder_bar_drop_targets.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QSize kFrame = bench::kRetinaFrame;
constexpr int kFolders = 200;

// Keeps the window and views of one bar alive together; ids[i] belongs to the button at position
// i. The drop targets are not owned: both benchmarks declare them before the bar, so the bar is
// destroyed first.
struct Bar {
  std::shared_ptr<kit::Window> window;
  kit::ViewPtr content;
  std::shared_ptr<kit::ScrollView> scroll;
  QList<QUuid> ids;
};

Bar makeBar(FolderBarDropTargets& targets) {
  Bar bar;
  bar.window = kit::Window::create(QRectF(0, 0, kFrame.width(), kFrame.height()));
  bar.content = std::make_shared<kit::View>(QRectF(0, 0, kFrame.width(), kFrame.height()));
  bar.content->layer()->setBackgroundColor(QColor(40, 60, 110));
  bar.window->setContentView(bar.content);
  bar.scroll = std::make_shared<kit::ScrollView>();
  bar.scroll->setFrame(QRectF(50, 80, kFrame.width() - 100, 44));
  bar.scroll->setEdgeFades(true, 40);
  auto document = std::make_shared<kit::View>();
  bar.scroll->setDocumentView(document);
  for (int i = 0; i < kFolders; ++i) {
    bar.ids.append(QUuid::createUuid());
    auto chip = std::make_shared<FolderBarButtonMarker>(bar.ids.last(), targets);
    chip->setFrame(QRectF(8 + i * 128, 4, 120, 36));
    chip->layer()->setBackgroundColor(QColor(255, 255, 255, 40));
    chip->layer()->setCornerRadius(12);
    document->addSubview(chip);
  }
  // Buttons are 120 wide on a step of 128 from x = 8, so number 199 spans 25480 to 25600 and this
  // width of 25608 leaves the same margin of 8 at the end.
  bar.scroll->setDocumentWidth(8 + kFolders * 128);
  bar.content->addSubview(bar.scroll);
  bar.content->layoutSubtreeIfNeeded();
  return bar;
}

void BM_WheelStepOverTheFoldersBar(benchmark::State& state) {
  kit::TestBackend backend;
  FolderBarDropTargets targets;
  Bar bar = makeBar(targets);
  bench::Frame frame;
  double direction = 1;
  for (auto _ : state) {
    // Turns round at either end. Without this the offset would stay pinned there and later steps
    // would redraw an unmoved bar.
    if (bar.scroll->offsetX() >= bar.scroll->maxOffsetX()) direction = -1;
    if (bar.scroll->offsetX() <= 0) direction = 1;
    bar.scroll->scrollWheel(kit::Event::scroll(QPointF(400, 100), 0, -3 * direction, true));
    // No background is passed, since the content layer's opaque colour covers the whole frame and
    // hides the previous drawing.
    frame.draw(*bar.content->layer(), 0);
    benchmark::DoNotOptimize(frame.image.bits());
  }
}
BENCHMARK(BM_WheelStepOverTheFoldersBar)->Unit(benchmark::kMillisecond);

void BM_FolderIdAmongTwoHundredMarkers(benchmark::State& state) {
  kit::TestBackend backend;
  FolderBarDropTargets targets;
  Bar bar = makeBar(targets);
  // Leaves markers out of view on both sides: roughly numbers 46 to 66 of the 200 are visible.
  bar.scroll->scrollTo(6000);
  double x = 60;
  for (auto _ : state) {
    benchmark::DoNotOptimize(targets.folderId(x, 100));
    // Walks from 60 to 2428 in steps of 37, then starts again, staying within the bar's span of 50
    // to 2510. The short steps land both on buttons and on the gaps between them.
    x = x > 2400 ? 60 : x + 37;
  }
}
BENCHMARK(BM_FolderIdAmongTwoHundredMarkers)->Unit(benchmark::kMicrosecond);

void BM_FavouritesRefreshOverAThousandApps(benchmark::State& state) {
  kit::TestBackend backend;
  QList<AppInfo> apps;
  QList<AppLaunchStats::RankedApp> ranking;
  for (int i = 0; i < 1000; ++i) {
    AppInfo app = bench::app(QStringLiteral("App %1").arg(i), QStringLiteral("/Applications/App%1.app").arg(i));
    app.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i);
    apps.append(app);
    ranking.append({*app.bundleIdentifier, app.path, 1000.0 - i});
  }
  QList<FavoriteAppsStore::Slot> row;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < 7; ++i) row.append({QStringLiteral("com.example.app%1").arg(i * 3), {}, i % 2 == 0, now});
  for (auto _ : state) {
    // The lookup is rebuilt in every pass, so indexing the 1,000 apps is part of the time; row
    // never changes, so each pass starts from the same slots.
    benchmark::DoNotOptimize(
        FavoriteAppsStore::refreshedSlots(row, FavoriteAppsStore::appLookup(apps), ranking, {}, now));
  }
}
BENCHMARK(BM_FavouritesRefreshOverAThousandApps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
