#pragma once
// The cadence monitor, frame pacer and layer pager a grid view pages with, made for one test so
// they live no longer than its backend.

#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/presented_cadence_monitor.h"

#include <functional>
#include <memory>

struct GridPagingParts {
  explicit GridPagingParts(std::function<bool()> compactMode, LaunchpadPager::Environment pagerEnvironment = {}) {
    monitor = PresentationCadenceMonitor::create(PresentationCadenceMonitor::Environment{});
    PageTransitionFramePacer::Environment pacerEnvironment;
    pacerEnvironment.monitor = monitor.get();
    pacerEnvironment.log = [](const QString&) {};
    pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
    pagerEnvironment.pacer = pacer.get();
    pagerEnvironment.compactMode = std::move(compactMode);
    pager = LaunchpadPager::create(std::move(pagerEnvironment));
  }

  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};
