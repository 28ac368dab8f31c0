#pragma once
// Publishes a menu on the session bus with the "com.canonical.dbusmenu" interface, as docks read
// a program's quicklist: titles, enabled and check states, images, separators and submenus; a
// click the dock reports runs the item. The menu is built anew by `provider` whenever the dock
// asks for the whole layout. Without a session bus nothing is published. Main thread only.

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

namespace kit {

class Menu;
class MenuItem;

class DBusMenuExporter {
 public:
  using Provider = std::function<std::shared_ptr<Menu>()>;

  DBusMenuExporter(QString objectPath, Provider provider);
  ~DBusMenuExporter();
  DBusMenuExporter(const DBusMenuExporter&) = delete;
  DBusMenuExporter& operator=(const DBusMenuExporter&) = delete;

  const QString& objectPath() const { return objectPath_; }
  // Whether the menu is on the bus.
  bool isExported() const { return exported_; }

  // Tells the dock the menu changed (it asks for the layout again).
  void invalidate();

  // The layout as the bus carries it, built now: (id, properties, children) per item; the root
  // has id 0. Also what tests read.
  struct Node {
    int id = 0;
    QVariantMap properties;
    std::vector<Node> children;
  };
  Node layout();
  // A dock's event: "clicked" on a known item runs it; anything else is ignored.
  void event(int id, const QString& eventId);
  // The properties the bus gives an item.
  static QVariantMap itemProperties(const MenuItem& item);

  class Adaptor;

 private:
  Node nodeFor(const std::shared_ptr<MenuItem>& item);

  QString objectPath_;
  Provider provider_;
  std::shared_ptr<Menu> menu_;  // the menu the ids refer to
  std::map<int, std::shared_ptr<MenuItem>> items_;
  int nextId_ = 1;
  unsigned revision_ = 1;
  bool exported_ = false;
  std::unique_ptr<Adaptor> adaptor_;
};

}  // namespace kit
