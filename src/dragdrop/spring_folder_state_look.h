#pragma once
// The spring-loaded look of folders read from the transit and blink state: the folder views draw
// the blink's dim and leave out the carried applications, and redraw when either changes.
// Main thread only.

#include "grid/spring_folder_look.h"

class FolderSpringBlink;
class SpringFolderTransit;

class SpringFolderStateLook final : public SpringFolderLook {
 public:
  // Over the shared blink and transit; made on first use and kept for the run.
  static SpringFolderStateLook& shared();
  SpringFolderStateLook(FolderSpringBlink& blink, SpringFolderTransit& transit) : blink_(blink), transit_(transit) {}

  double opacity(const QUuid& folderId) const override;
  QList<AppInfo> displayedApps(const Folder& folder) const override;
  std::shared_ptr<void> observe(std::function<void()> changed) override;

 private:
  FolderSpringBlink& blink_;
  SpringFolderTransit& transit_;
};
