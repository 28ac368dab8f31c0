#pragma once
// A status item: the program's icon in the desktop's tray, with a menu or a click action.
// Where no tray host runs, the item keeps its state and says it is not shown.
// Main thread only.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace kit {

class Menu;
class StatusItemPeer;

class StatusItem : public std::enable_shared_from_this<StatusItem> {
  struct Private {};

 public:
  static std::shared_ptr<StatusItem> create();
  explicit StatusItem(Private);
  ~StatusItem();

  // Whether the desktop shows the item (a tray host runs and the item is visible).
  bool isShown() const;
  static bool isAvailable();

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  const QString& toolTip() const { return toolTip_; }
  void setToolTip(const QString& tip);
  Menu* menu() const { return menu_.get(); }
  void setMenu(std::shared_ptr<Menu> menu);
  bool isVisible() const { return visible_; }
  void setVisible(bool visible);
  // Runs on a click when the item has no menu.
  std::function<void()> onClick;

  // Called by the platform's side.
  void platformClicked();

 private:
  void changed();

  QImage image_;
  QString toolTip_;
  std::shared_ptr<Menu> menu_;
  bool visible_ = true;
  std::unique_ptr<StatusItemPeer> peer_;
};

}  // namespace kit
