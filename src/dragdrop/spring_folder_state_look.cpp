#include "dragdrop/spring_folder_state_look.h"

#include "dragdrop/spring_folder_state.h"

SpringFolderStateLook& SpringFolderStateLook::shared() {
  static SpringFolderStateLook* instance =  // kept for the whole run, as the state it reads
      new SpringFolderStateLook(FolderSpringBlink::shared(), SpringFolderTransit::shared());
  return *instance;
}

double SpringFolderStateLook::opacity(const QUuid& folderId) const { return blink_.opacity(folderId); }

QList<AppInfo> SpringFolderStateLook::displayedApps(const Folder& folder) const {
  return transit_.displayedApps(folder);
}

std::shared_ptr<void> SpringFolderStateLook::observe(std::function<void()> changed) {
  // The handle takes its observers back; it must not outlive the blink and the transit (the
  // shared ones live for the whole run).
  FolderSpringBlink* blink = &blink_;
  SpringFolderTransit* transit = &transit_;
  const int blinkToken = blink->observe(changed);
  const int transitToken = transit->observe(std::move(changed));
  return std::shared_ptr<void>(nullptr, [blink, transit, blinkToken, transitToken](void*) {
    blink->removeObserver(blinkToken);
    transit->removeObserver(transitToken);
  });
}
