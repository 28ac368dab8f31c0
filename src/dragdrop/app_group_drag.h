#pragma once
// The rest of a group drag of the multi-selection once it has started: which paths the drag
// carries (folder tiles leave the group when it goes into a folder), the hand-over to the
// spring-loaded drag, and the end of the drag in each way it can end, where the other members
// follow the anchor to its new place in one move without animation. Every way out ends the drag
// and clears the selection. Main thread only.

#include "dragdrop/app_multi_selection.h"

#include <QStringList>

class AppManager;
class GroupDragFlights;

namespace kit {
class MainQueue;
}

class AppGroupDrag {
 public:
  // Null members: the shared objects.
  struct Environment {
    AppMultiSelection* selection = nullptr;
    AppManager* catalogue = nullptr;
    GroupDragFlights* flights = nullptr;
    kit::MainQueue* mainQueue = nullptr;
  };

  AppGroupDrag();
  explicit AppGroupDrag(Environment environment);
  static AppGroupDrag& shared();

  // The paths a drag of `tile` carries: the group's, without folder tiles when the group holds one
  // (a group left with one tile or none dissolves); the tile's own path when it is no group's anchor.
  QStringList dragPaths(const AppInfo& tile);
  // The paths the spring-loaded drag carries on; flights of tiles that left the group drop out.
  QStringList handOverGroupDrag(const AppInfo& tile);
  // Settles the group 0.05 s from now, unless the spring-loaded drag has it.
  void endGroupDragSoon();
  // The members move to where the anchor now lies (nothing moves when it is back where it started,
  // or gone), then the drag ends and the selection clears.
  void settleGroupDrag();
  // The spring-loaded drag ended a handed-over group drag.
  void finishHandedOverGroupDrag(bool dropped);

 private:
  AppMultiSelection& selection() const;
  AppManager& catalogue() const;
  GroupDragFlights& flights() const;
  kit::MainQueue& mainQueue() const;

  Environment env_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
