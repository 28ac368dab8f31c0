#pragma once
// A paged surface over the test backend: a pager with its own frame pacer, cadence monitor and
// hooks, a host whose page model follows the pager, and a layer paging view of 400 pt pages.

#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/presented_cadence_monitor.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The host moves its page in the slide's landing, as the grid's hosts do, and records what it
// was asked.
struct FakePagingHost {
  int pageCount = 5;
  int currentPage = 0;
  bool refuseAll = false;
  bool refuseWhileRetargeting = false;
  std::vector<std::pair<int, int>> startRequests;
  std::vector<int> landings;
  std::vector<bool> landingsWithoutActions;

  LaunchpadPagerHost attachTo(LaunchpadPager& pager) {
    LaunchpadPager* p = &pager;
    return {[this] { return pageCount; }, [this] { return currentPage; },
            [this, p](int target, int direction) {
              startRequests.emplace_back(target, direction);
              if (refuseAll || (refuseWhileRetargeting && p->isRetargeting())) {
                p->returnToRest();
                return;
              }
              const int start = currentPage;
              p->beginSlide(target, direction, false, [this, start, target] {
                if (currentPage == start) currentPage = target;
                landings.push_back(target);
                landingsWithoutActions.push_back(kit::Transaction::disableActions());
              });
            }};
  }
};

class PagingFixture : public ::testing::Test {
 protected:
  static constexpr double kPageWidth = 400;

  PagingFixture() {
    PresentationCadenceMonitor::Environment monitorEnvironment;
    monitor = PresentationCadenceMonitor::create(monitorEnvironment);
    PageTransitionFramePacer::Environment pacerEnvironment;
    pacerEnvironment.monitor = monitor.get();
    pacerEnvironment.log = [this](const QString& line) { logLines << line; };
    pacerEnvironment.thermalState = [this] { return thermalState; };
    pacerEnvironment.isLowPowerModeEnabled = [this] { return lowPower; };
    pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
    LaunchpadPager::Environment environment;
    environment.pacer = pacer.get();
    environment.hooks.isIconDragSessionActive = [this] { return iconDrag; };
    environment.compactMode = [this] { return compactMode; };
    pager = LaunchpadPager::create(std::move(environment));
  }

  // Attaches the host and a 400 pt paging view to the pager.
  void attach(int pageCount = 5, int currentPage = 0) {
    host.pageCount = pageCount;
    host.currentPage = currentPage;
    pager->setHost(host.attachTo(*pager));
    view = std::make_shared<LaunchpadLayerPagingView>(std::make_shared<kit::View>(), pacer.get());
    view->setFrame(QRectF(0, 0, kPageWidth, 300));
    view->setPageWidth(kPageWidth);
    view->setPageCount(pageCount);
    view->setRestPage(currentPage);
    view->layoutSubtreeIfNeeded();
    pager->setPageWidth(kPageWidth);
    pager->setLayerView(view);
  }

  // A visible launcher window on the 120 Hz screen, holding the paging view when there is one.
  kit::Window& showLauncherWindow() {
    window = kit::Window::create(QRectF(100, 100, 800, 600));
    window->setTitle(QStringLiteral("Tilefold"));
    window->orderFront();
    if (view) window->contentView()->addSubview(view);
    return *window;
  }

  double offset() const { return view->currentOffset(); }
  void advance(double seconds) { clock.advance(seconds); }

  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
  FakePagingHost host;
  std::shared_ptr<LaunchpadLayerPagingView> view;
  std::shared_ptr<kit::Window> window;
  QStringList logLines;
  bool iconDrag = false;
  bool compactMode = false;
  int thermalState = 0;
  bool lowPower = false;
};
