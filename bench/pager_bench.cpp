// Frame times of page slides: 100 slides of a full page of tiles, stepped at 120 Hz through the
// compositor at 2560 x 1600, against the 8.33 ms budget of a 120 Hz frame. The slide only moves
// the carrier's transform, so the page content is never laid out again. The first benchmark drives
// the pager alone; the second takes the main grid's own path (a page switch of the LaunchpadStyle
// grid, its pager host, its page views and layer paging row) and counts what the slides rebuilt.
// The third pages a folder open in the compact window through the grid view itself, with the
// "Standard" strip and the "LaunchpadStyle" layer pager, and counts the pages built mid-slide.
// The folder benchmarks take the open folder's own path: a full-screen folder of three pages of 35
// tiles in the launcher window, paged by its page navigation in the "Standard" style (the strip
// slides) and the "LaunchpadStyle" style (the folder pager slides), drawing the whole window.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "folders/folder_box_view.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "grid/compact_folder_pager_view.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr QSize kFrame = bench::kRetinaFrame;
// Every benchmark here slides over three pages. The main grid and the full-screen folder hold 7 x
// 5 = 35 tiles a page; the compact folder sets its own count.
constexpr int kPages = 3, kColumns = 7, kRows = 5, kIconSize = 128;

// All pages side by side, one tile layer per icon.
kit::ViewPtr pageRow() {
  // The row is three frames wide, and a tile's x starts at its page's multiple of the frame width.
  // Icon numbers step by 100 a page, more than the 35 tiles, so no two tiles ask for the same
  // number.
  auto row = std::make_shared<kit::View>(QRectF(0, 0, kFrame.width() * kPages, kFrame.height()));
  const double cellW = kFrame.width() / double(kColumns), cellH = kFrame.height() / double(kRows);
  for (int page = 0; page < kPages; ++page) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto tile = kit::Layer::create();
      tile->setContents(bench::tileIcon(page * 100 + i));
      tile->setFrame(QRectF(page * kFrame.width() + (i % kColumns) * cellW + (cellW - kIconSize) / 2,
                            (i / kColumns) * cellH + (cellH - kIconSize) / 2, kIconSize, kIconSize));
      row->layer()->addSublayer(tile);
    }
  }
  return row;
}

// 0, 1, 2, 1, 0, 1, ...: the page after slide `slide`.
int nextPage(int slide) {
  // With three pages the period is 4: slides 0, 1, 2 and 3 have phases 1, 2, 3 and 0, which give
  // pages 1, 2, 1 and 0. At least two pages are needed, since one would make the period zero.
  const int period = 2 * (kPages - 1);
  const int phase = (slide + 1) % period;
  return phase < kPages ? phase : period - phase;
}

// Takes its own copy because it sorts the times. There must be at least one frame, as the median
// and the worst are read straight from the sorted list; with an even count the median is the upper
// of the two middle values.
void reportFrames(benchmark::State& state, std::vector<double> frameMs) {
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["frames"] = double(frameMs.size());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  state.counters["worst_ms"] = frameMs.back();
  state.counters["over_8.33ms"] =
      double(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 1000.0 / 120.0; }));
}

// Draws one frame; answers the milliseconds it took.
double renderFrame(bench::Frame& frame, const kit::Layer& root, double time) {
  // The timer measures real time, while `time` is the virtual moment being drawn. Frames therefore
  // follow each other without waiting for a display, and only the drawing is counted.
  QElapsedTimer timer;
  timer.start();
  frame.draw(root, time, Qt::black);
  return timer.nsecsElapsed() / 1e6;
}

// Drives the pager and its layer view without a grid or a window. Each step moves the virtual
// clock by one 120 Hz frame and then draws the view's layer tree at that moment.
void BM_PageSlideFrames(benchmark::State& state) {
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  PageTransitionFramePacer::Environment pacerEnvironment;
  pacerEnvironment.log = [](const QString&) {};
  // The pager and the view receive the pacer as a bare pointer. It is declared before them and so
  // is destroyed after them.
  const auto pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
  LaunchpadPager::Environment environment;
  environment.pacer = pacer.get();
  const auto pager = LaunchpadPager::create(std::move(environment));

  // Stands in for the grid's current page: the pager reads it through the host, and the closure
  // given to beginSlide writes it.
  int current = 0;
  LaunchpadPager* p = pager.get();
  pager->setHost(LaunchpadPagerHost{[] { return kPages; }, [&current] { return current; },
                                    [p, &current](int target, int direction) {
                                      // The host is stored in the pager, so it captures a plain
                                      // pointer; a shared one would make the pager keep itself
                                      // alive.
                                      p->beginSlide(target, direction, false, [&current, target] { current = target; });
                                    }});
  const auto view = std::make_shared<LaunchpadLayerPagingView>(pageRow(), pacer.get());
  view->setFrame(QRectF(QPointF(), QSizeF(kFrame)));
  view->setPageWidth(kFrame.width());
  view->setPageCount(kPages);
  // No window is there to run a layout pass, so the tree is laid out by hand before the first
  // draw.
  view->layoutSubtreeIfNeeded();
  pager->setPageWidth(kFrame.width());
  pager->setLayerView(view);

  bench::Frame target;
  std::vector<double> frameMs;
  // The first frame of a tree fills the compositor's caches; slides are measured warm.
  target.draw(*view->layer(), clock.mediaTime());
  for (auto _ : state) {
    frameMs.clear();
    for (int slide = 0; slide < 100; ++slide) {
      // Back and forth over the pages: every slide moves exactly one page.
      const int next = nextPage(slide);
      // The direction is the sign of the page step: 1 from page 0 to 1, -1 from page 2 to 1. It
      // relies on the slide before having landed, because `current` is compared with the new
      // target.
      pager->requestSlide(next, next > current ? 1 : -1);
      // 66 frames are 0.55 s, a little more than the layer slide's 0.5 s, so the last frames also
      // cover the landing and the next request starts from rest.
      for (int frame = 0; frame < 66; ++frame) {
        clock.advance(1.0 / 120.0);
        frameMs.push_back(renderFrame(target, *view->layer(), clock.mediaTime()));
      }
    }
  }
  reportFrames(state, frameMs);
}
// One iteration already holds 100 slides of 66 frames, 6,600 samples. The figures to read are the
// counters; the time reported for the iteration is that of the whole run.
BENCHMARK(BM_PageSlideFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// One page of the main grid as the grid builds it: per tile an icon layer and a title layer.
class BenchPageContent : public kit::View {
 public:
  // All layers are made here and none in layout(), so a later layout pass leaves the content as it
  // is and only shows up in the count. In a 320-pixel cell the icon covers 10 to 138 and the title
  // 146 to 170.
  BenchPageContent(int page, QSizeF size, int* layouts) : kit::View(QRectF(QPointF(), size)), layouts_(layouts) {
    const double cellW = size.width() / kColumns, cellH = size.height() / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto icon = kit::Layer::create();
      icon->setContents(bench::tileIcon(page * 100 + i));
      icon->setFrame(QRectF((i % kColumns) * cellW + (cellW - kIconSize) / 2, (i / kColumns) * cellH + 10, kIconSize,
                            kIconSize));
      layer()->addSublayer(icon);
      auto title = kit::Layer::create();
      title->setContents(titleImage(page, i));
      title->setFrame(QRectF((i % kColumns) * cellW + (cellW - 180) / 2, (i / kColumns) * cellH + kIconSize + 18, 180, 24));
      layer()->addSublayer(title);
    }
  }
  // Counts passes over all pages together, since every page is given the same counter.
  void layout() override { ++*layouts_; }

 private:
  static QImage titleImage(int page, int i) {
    QImage image(180, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the text is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 180, 24), Qt::AlignCenter, QStringLiteral("Application %1.%2").arg(page).arg(i));
    return image;
  }
  // Not owned: it points into the host, which must outlive the pages it makes.
  int* layouts_;
};

// A grid with fixed answers: constant size, columns and rows, no search and no open folder. The
// page content places its own tiles, so an empty layout and a zero offset are enough, and the two
// counters record what paging asks of the host.
struct BenchGridHost : MainGridPagingHost {
  int pagesBuilt = 0;
  int contentLayouts = 0;
  QSizeF mainGridGeometry() const override { return QSizeF(kFrame); }
  LayoutInfo mainGridLayout(QSizeF) const override { return {}; }
  double gridTopOffset(double, const LayoutInfo&) const override { return 0; }
  int columns() const override { return kColumns; }
  int rows() const override { return kRows; }
  QString searchText() const override { return {}; }
  bool showingFolderView() const override { return false; }
  kit::ViewPtr makeMainGridPageContent(int page, QSizeF size) override {
    // Each call makes a new view, so the count rises whenever paging asks for a page's content
    // again.
    ++pagesBuilt;
    return std::make_shared<BenchPageContent>(page, size, &contentLayouts);
  }
  void handlePageBackgroundClick(const kit::DragValue&, int) override {}
  void mainGridPagingDidChange(const MainGridPagingUpdate&) override {}
};

// Joins a real catalogue, pager and paging object to the counting host. A slide goes in through
// switchToPage, and its landing is read back from the catalogue's page state.
void BM_MainGridPageSlideFrames(benchmark::State& state) {
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  PageTransitionFramePacer::Environment pacerEnvironment;
  pacerEnvironment.log = [](const QString&) {};
  const auto pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
  LaunchpadPager::Environment pagerEnvironment;
  pagerEnvironment.pacer = pacer.get();
  const auto pager = LaunchpadPager::create(std::move(pagerEnvironment));
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  QList<QList<AppInfo>> pages;
  for (int page = 0; page < kPages; ++page) {
    QList<AppInfo> tiles;
    for (int i = 0; i < kColumns * kRows; ++i) {
      AppInfo tile;
      // Each tile gets an identity of its own. It needs no icon, as the pictures on screen come
      // from the page content.
      tile.id = QUuid::createUuid();
      tile.name = QStringLiteral("Application %1.%2").arg(page).arg(i);
      tiles.append(tile);
    }
    pages.append(tiles);
  }
  catalogue.setPages(pages);

  BenchGridHost host;
  MainGridPagingServices services;
  MainGridPaging::Environment environment;
  environment.appManager = &catalogue;
  environment.pager = pager.get();
  environment.pacer = pacer.get();
  environment.services = &services;
  // The settings are closures with constant answers, so no stored preference can change the path
  // being measured. The LaunchpadStyle answer selects the layer pager.
  environment.settings.pageSwitchingStyle = [] { return PageSwitchingStyle::launchpad; };
  environment.settings.compactMode = [] { return false; };
  environment.settings.simplifyAnimationForTwoPages = [] { return false; };
  environment.settings.mouseDragAction = [] { return MouseDragAction::switchPages; };
  environment.settings.showEmptyIcons = [] { return true; };
  MainGridPaging paging(host, std::move(environment));

  // The strip and its layer paging row, as the grid view builds them.
  const QSizeF size(kFrame);
  paging.installMainGridPagerHost(size.width());
  paging.start();
  // The strip holds all three pages side by side, made by the same paging object that later
  // switches between them.
  auto strip = std::make_shared<kit::View>(QRectF(0, 0, size.width() * kPages, size.height()));
  for (int page = 0; page < kPages; ++page) strip->addSubview(paging.makeMainGridPageView(page, false, size, kPages));
  // The coordinator must live as long as the view is updated: makeView and every later updateView
  // are handed this same object.
  LaunchpadLayerPagingRow::Coordinator coordinator;
  const auto view = paging.layerPagingRow(strip, size.width()).makeView(coordinator);
  view->setFrame(QRectF(QPointF(), size));
  view->layoutSubtreeIfNeeded();
  // A landing changes the current page: the grid re-derives its row, as the view does.
  QObject::connect(&catalogue.pageState(), &AppManagerPageState::currentPageChanged, &catalogue,
                   [&](int) { paging.layerPagingRow(strip, size.width()).updateView(view, coordinator); });

  bench::Frame target;
  renderFrame(target, *view->layer(), clock.mediaTime());
  // Noted after the set-up and the first draw, so the differences reported at the end contain only
  // what happened during the slides. Zero means that the content was left alone.
  const int builtBefore = host.pagesBuilt;
  const int layoutsBefore = host.contentLayouts;
  std::vector<double> frameMs;
  int landed = 0;
  for (auto _ : state) {
    frameMs.clear();
    for (int slide = 0; slide < 100; ++slide) {
      const int next = nextPage(slide);
      paging.switchToPage(next, false);
      for (int frame = 0; frame < 66; ++frame) {
        clock.advance(1.0 / 120.0);
        frameMs.push_back(renderFrame(target, *view->layer(), clock.mediaTime()));
      }
      // Checked once the 66 frames are over. Fewer than 100 landings would mean that some of the
      // frame times belong to slides that did not arrive.
      if (catalogue.pageState().currentPage() == next) ++landed;
    }
  }
  reportFrames(state, frameMs);
  state.counters["slides_landed"] = landed;
  state.counters["pages_rebuilt"] = host.pagesBuilt - builtBefore;
  state.counters["content_relayouts"] = host.contentLayouts - layoutsBefore;
}
BENCHMARK(BM_MainGridPageSlideFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// A three-page folder open in the compact window of a 2560 x 1600 screen, paged back and forth
// through PagedGridView's own compact folder switch; each frame renders the whole window.
void BM_CompactFolderPageSlideFrames(benchmark::State& state) {
  // Benchmark arguments are integers, so the style travels as its enum value and is cast back
  // here.
  const auto style = static_cast<PageSwitchingStyle>(state.range(0));
  kit::TestBackend backend;
  bench::setMainScreen(backend, QSizeF(kFrame));
  kit::VirtualClock& clock = backend.virtualClock();
  SettingsManager settings(backend.standardUserDefaults());
  // Compact mode is stated in three places, the settings, the catalogue's closure and the pagers'
  // closure, and they have to agree.
  settings.setCompactMode(true);
  settings.setPageSwitchingStyle(style);
  AppManager::Settings catalogueSettings;
  catalogueSettings.compactMode = [] { return true; };
  AppManager catalogue(backend.standardUserDefaults(), catalogueSettings, false);
  PageTransitionFramePacer::Environment pacerEnvironment;
  pacerEnvironment.log = [](const QString&) {};
  const auto pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
  // The main grid and the compact folder each get a pager of their own, while both share the one
  // pacer.
  auto makePager = [&] {
    LaunchpadPager::Environment environment;
    environment.pacer = pacer.get();
    environment.compactMode = [] { return true; };
    return LaunchpadPager::create(std::move(environment));
  };
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Bench");
  // 63 applications are meant to fill three pages of 21. The grid works out its own pages, so the
  // count is checked before anything is measured.
  for (int i = 0; i < kPages * 21; ++i) {
    folder.apps.append(
        bench::app(QStringLiteral("Application %1").arg(i), QStringLiteral("/Applications/Application %1.app").arg(i)));
  }
  catalogue.setFolders({folder});

  PagedGridView::Services services;
  services.mainGridPager = makePager();
  services.compactFolderPager = makePager();
  services.framePacer = pacer;
  const auto grid = std::make_shared<PagedGridView>(settings, catalogue, services);
  const auto window = kit::Window::create(QRectF(QPointF(), QSizeF(kFrame)), kit::WindowStyle::fullSizeContentView);
  window->setTitle(QStringLiteral("Tilefold"));
  window->contentView()->addSubview(grid);
  grid->setFrame(QRectF(QPointF(), QSizeF(kFrame)));
  window->orderFront();
  grid->presentFolderView(folder);
  window->contentView()->layoutSubtreeIfNeeded();
  clock.advance(0);
  kit::View* slot = grid->compactFolderIncomingSlot();
  // The pager is expected as the slot's first subview. The cast gives null for any other kind of
  // view, and an empty or absent slot gives null as well.
  auto* pager = slot && !slot->subviews().empty()
                    ? dynamic_cast<CompactFolderPagerView*>(slot->subviews().front().get())
                    : nullptr;
  if (!pager || grid->compactFolderPages().size() != kPages) {
    // Leaving before the loop begins is the way to end a skipped benchmark; slides without the
    // pager would measure something else.
    state.SkipWithError("the compact folder pager was not built");
    return;
  }
  // Records which view stands for each page. The pointers are only compared, never followed, so an
  // old one does no harm after its view has gone.
  auto builtPages = [pager] {
    std::vector<const kit::View*> out;
    for (int page = 0; page < kPages; ++page) out.push_back(pager->pageContent(page));
    return out;
  };

  kit::Layer& root = *window->contentView()->layer();
  bench::Frame target;
  renderFrame(target, root, clock.mediaTime());
  std::vector<double> frameMs;
  int landed = 0, rebuiltMidSlide = 0;
  for (auto _ : state) {
    frameMs.clear();
    for (int slide = 0; slide < 100; ++slide) {
      const int next = nextPage(slide);
      grid->switchCompactFolderPage(next, kPages, false);
      // Taken after the switch has been requested, so views that the request itself makes belong
      // to the starting set and are not counted.
      const std::vector<const kit::View*> atStart = builtPages();
      // 100 frames: past the Standard window (0.8 s) and the layer slide (0.5 s).
      for (int frame = 0; frame < 100; ++frame) {
        clock.advance(1.0 / 120.0);
        frameMs.push_back(renderFrame(target, root, clock.mediaTime()));
        const std::vector<const kit::View*> now = builtPages();
        for (int page = 0; page < kPages; ++page) {
          // Only one existing view replaced by another counts; a page that appears or goes away
          // does not. The comparison is with the slide's start in every frame, so a view replaced
          // in frame 10 and kept adds 90, once for each of frames 10 to 99.
          if (atStart[page] && now[page] && now[page] != atStart[page]) ++rebuiltMidSlide;
        }
      }
      if (grid->state().folderCurrentPage == next) ++landed;
    }
  }
  reportFrames(state, frameMs);
  state.counters["slides_landed"] = landed;
  state.counters["pages_rebuilt_mid_slide"] = rebuiltMidSlide;
}
// Runs twice, once for each style, and the report names the style's value for each run.
BENCHMARK(BM_CompactFolderPageSlideFrames)
    ->ArgName("style")
    ->Arg(static_cast<int>(PageSwitchingStyle::standard))
    ->Arg(static_cast<int>(PageSwitchingStyle::launchpad))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- The open folder

constexpr int kFolderApps = 3 * kColumns * kRows;

// Holds everything an open full-screen folder depends on and brings it to rest in the constructor,
// so that the slides start with loaded applications, ready icons and finished opening stages.
struct FolderPagingBench {
  explicit FolderPagingBench(PageSwitchingStyle style) : backend(kit::TestBackend::Options{false}) {
    // A 1280 x 800 point screen at 2x: a 2560 x 1600 pixel frame.
    bench::setMainScreen(backend, QSizeF(1280, 800), 2);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(false);
    settings->setNormalModeRows(kRows);
    settings->setPageSwitchingStyle(style);
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [] { return false; };
    // Captures the fixture and reads the setting at each call, so the object must stay where it
    // was built.
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->setHiddenApps({});
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    for (int i = 0; i < kFolderApps; ++i) {
      folder.apps << bench::app(QStringLiteral("Application %1").arg(i),
                                QStringLiteral("/Applications/Paged Folder App %1.app").arg(i),
                                bench::tileIcon(i).scaled(512, 512));
    }
    catalogue->setFolders({folder});
    catalogue->setCurrentlyOpenFolder(folder);
    // The catalogue has to finish its own loading before the icons are prepared and the window is
    // built, or that work would run into the slides.
    settle();
    // The icons are prepared at the size that the folder would show at 1280 points and 2x. The
    // size is optional, and without one nothing is prefetched.
    const auto pixels = folderPrerenderPixelSize(FolderGeometrySettings::from(*settings), 1280.0, 2.0);
    QList<IconCache::Item> items;
    for (const AppInfo& app : folder.apps) items.append({app.path, app.icon});
    if (pixels) IconCache::sizedIcons().prefetchSizedIcons(items, *pixels);
    // Waits until the raster queue has done the work queued so far, so the prefetched bitmaps are
    // ready before the first slide.
    IconCache::rasterQueue().sync([] {});

    PageTransitionFramePacer::Environment pacerEnvironment;
    pacerEnvironment.log = [](const QString&) {};
    pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
    LaunchpadPager::Environment pagerEnvironment;
    pagerEnvironment.pacer = pacer.get();
    pagerEnvironment.compactMode = [] { return false; };
    pager = LaunchpadPager::create(std::move(pagerEnvironment));

    window = bench::frontWindow(QRectF(0, 0, 1280, 800));
    window->setTitle(QStringLiteral("Tilefold"));
    FolderDetailEnvironment environment;
    // The view gets plain pointers to the fixture's members, which therefore have to outlive it.
    environment.settings = settings.get();
    environment.appManager = catalogue.get();
    environment.pageStore = store.get();
    environment.folderPager = pager.get();
    environment.pacer = pacer.get();
    environment.printLine = [](const QString&) {};
    view = std::make_shared<FolderDetailView>(folder, [] {}, [](const AppInfo&) {}, false, true, std::nullopt,
                                              std::nullopt, 0.0, false, folderServices, std::move(environment));
    view->setFrame(QRectF(0, 0, 1280, 800));
    window->contentView()->addSubview(view);
    window->displayIfNeeded();
    // The opening stages run and the neighbouring pages are built before any slide.
    backend.virtualClock().advance(3.0);
    window->displayIfNeeded();
    view->attachFolderPager();
  }
  // The view leaves the window and is released while the objects it points to still exist. The
  // clock is then run dry, so work left behind by the teardown meets a live catalogue and
  // settings.
  ~FolderPagingBench() {
    window->contentView()->removeAllSubviews();
    view.reset();
    settle();
  }
  // One pass may not be enough, since the clock can be idle while the catalogue is still loading.
  // It therefore runs at least once and repeats until the loading flag has dropped.
  void settle() {
    do {
      backend.virtualClock().runUntilIdle();
    } while (catalogue->isLoadingApps);
  }

  // Needs the folder to be shown in its box, as the cast is not checked. The reference belongs to
  // the page area and is read again in each frame.
  const QHash<int, std::shared_ptr<FolderPageView>>& pageViews() const {
    const auto* presentation = static_cast<FolderBoxPresentation*>(view->boxPresentation());
    return presentation->box()->pageArea()->pages();
  }

  double frame(bench::Frame& canvas) {
    // Pending layout and drawing are done before the timer starts, so the time returned covers the
    // compositing alone.
    window->displayIfNeeded();
    return renderFrame(canvas, *window->contentView()->layer(), backend.clock().mediaTime());
  }

  // Declared first and so destroyed last, after everything built on its clock, defaults and
  // screen. The view, declared at the end, goes first.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<const FolderViewServices> folderServices = std::make_shared<const FolderViewServices>();
  std::shared_ptr<LaunchpadPager> pager;
  Folder folder;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<FolderDetailView> view;
};

// 100 one-page slides back and forth, 100 frames each (a Standard change holds 0.8 s); a page view
// made after a slide's first frame is a page rebuilt mid-slide.
void runFolderSlides(benchmark::State& state, PageSwitchingStyle style) {
  // The variable has the name of the namespace. `bench::Frame` below still works, because a name
  // before `::` is looked up only among namespaces and types.
  FolderPagingBench bench(style);
  bench::Frame canvas(kFrame, 2);
  // An unrecorded frame fills the compositor's caches, so the first slide is measured warm.
  bench.frame(canvas);
  std::vector<double> frameMs;
  int landed = 0, rebuiltMidSlide = 0;
  for (auto _ : state) {
    frameMs.clear();
    for (int slide = 0; slide < 100; ++slide) {
      const int next = nextPage(slide);
      bench.view->goToPage(next);
      // Starts empty for each slide; frame 0 fills it with the pages then present. A view first
      // seen later counts once, as it is added straight away, unlike in the compact benchmark.
      QSet<const FolderPageView*> present;
      for (int frame = 0; frame < 100; ++frame) {
        bench.backend.virtualClock().advance(1.0 / 120.0);
        frameMs.push_back(bench.frame(canvas));
        for (const auto& page : bench.pageViews()) {
          if (frame > 0 && !present.contains(page.get())) ++rebuiltMidSlide;
          present.insert(page.get());
        }
      }
      // The page is read after 100 frames, about 0.83 s, when a Standard change has ended too.
      if (bench.view->currentPage == next) ++landed;
    }
  }
  reportFrames(state, frameMs);
  // The number of tiles on the first page, 35 when it is full. A missing page would show as 0, so
  // the counter tells whether the slides moved the intended load.
  state.counters["page_tiles"] = double(bench.view->cachedPages.value(0).size());
  state.counters["slides_landed"] = landed;
  state.counters["pages_rebuilt_mid_slide"] = rebuiltMidSlide;
}

// Shares its whole run with the benchmark below and differs only in the style, so their counters
// can be set side by side.
void BM_FolderStandardStripSlideFrames(benchmark::State& state) {
  runFolderSlides(state, PageSwitchingStyle::standard);
}
BENCHMARK(BM_FolderStandardStripSlideFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FolderLaunchpadPagerSlideFrames(benchmark::State& state) {
  runFolderSlides(state, PageSwitchingStyle::launchpad);
}
BENCHMARK(BM_FolderLaunchpadPagerSlideFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The title images draw text, and Qt needs a GUI application for its fonts, so the benchmarks run
// inside one.
int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
