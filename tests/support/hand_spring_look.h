#pragma once
// A spring-loaded drag's look on folders, changed by hand: the folder it dims and the
// applications it has carried out of their folder. publish() tells the views that still hold an
// observation, inside an animation of a blink step's length, as the blink does.

#include "grid/spring_folder_look.h"
#include "kit/transaction.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class HandSpringLook : public SpringFolderLook {
 public:
  double opacity(const QUuid& folderId) const override { return folderId == dimmed ? 0.45 : 1.0; }
  QList<AppInfo> displayedApps(const Folder& folder) const override {
    QList<AppInfo> shown;
    for (const AppInfo& app : folder.apps) {
      if (!carried.contains(app.path)) shown << app;
    }
    return shown;
  }
  std::shared_ptr<void> observe(std::function<void()> changed) override {
    auto observer = std::make_shared<std::function<void()>>(std::move(changed));
    observers.push_back(observer);
    return observer;
  }
  void publish() {
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.1);
    for (const auto& weak : observers) {
      if (const auto observer = weak.lock()) (*observer)();
    }
  }
  int heldObservers() const {
    return int(std::count_if(observers.cbegin(), observers.cend(), [](const auto& weak) { return !weak.expired(); }));
  }

  std::optional<QUuid> dimmed;
  QSet<QString> carried;
  std::vector<std::weak_ptr<std::function<void()>>> observers;
};
