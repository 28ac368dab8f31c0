/*
 * Keeps a status item's state and passes changes on to the desktop through a peer. The setters
 * store the new value before they call changed(), which makes the peer update; while there is no
 * peer, the state is simply kept. Clicks come back through platformClicked().
 */
#include "kit/status_item.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"

namespace kit {

std::shared_ptr<StatusItem> StatusItem::create() {
  auto item = std::make_shared<StatusItem>(Private{});
  item->peer_ = application().windowServer().createStatusItemPeer(*item);
  return item;
}

StatusItem::StatusItem(Private) {}
StatusItem::~StatusItem() = default;

bool StatusItem::isAvailable() { return application().windowServer().statusItemsAvailable(); }

bool StatusItem::isShown() const { return visible_ && peer_ && isAvailable(); }

void StatusItem::changed() {
  if (peer_) peer_->update();
}

void StatusItem::setImage(const QImage& image) {
  image_ = image;
  changed();
}

void StatusItem::setToolTip(const QString& tip) {
  toolTip_ = tip;
  changed();
}

void StatusItem::setMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  changed();
}

void StatusItem::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  changed();
}

void StatusItem::platformClicked() {
  // Keeps the item alive until the action returns, even if that action drops its last owner.
  auto keep = shared_from_this();
  if (menu_) {
    menu_->popUp(application().mouseLocation());
  } else if (onClick) {
    onClick();
  }
}

}  // namespace kit
