/*
 * Publishes a menu on the session bus under the dbusmenu protocol, so that a dock can show it and
 * send clicks back. A GetLayout request asks the provider for the menu, numbers its items and
 * fills a table from id to item; property requests and clicks are then answered from that table,
 * so ids mean something only against the latest layout. Invalidating raises the revision and
 * signals the dock, which is expected to ask for the layout again.
 */
#include "kit/dbus_menu_exporter.h"

#include "kit/menu.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");

struct LayoutItem {
  int id = 0;
  QVariantMap properties;
  QList<LayoutItem> children;
};

struct ItemProperties {
  int id = 0;
  QVariantMap properties;
};

}  // namespace

// The metatype macro has to stand at global scope, so the unnamed namespace is closed around these
// declarations and reopened after them.
Q_DECLARE_METATYPE(LayoutItem)
Q_DECLARE_METATYPE(ItemProperties)
Q_DECLARE_METATYPE(QList<ItemProperties>)

namespace {

// Writes the wire form (ia{sv}av). A D-Bus signature cannot refer to itself, so each child travels
// inside a variant instead of as a nested structure.
QDBusArgument& operator<<(QDBusArgument& arg, const LayoutItem& item) {
  arg.beginStructure();
  arg << item.id << item.properties;
  // The element type is named up front because an item without children still has to yield the
  // signature av.
  arg.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const LayoutItem& child : item.children) arg << QDBusVariant(QVariant::fromValue(child));
  arg.endArray();
  arg.endStructure();
  return arg;
}

// Registration with QtDBus takes a reading operator along with the writing one.
const QDBusArgument& operator>>(const QDBusArgument& arg, LayoutItem& item) {
  // Only ever sent; reading one back is not needed.
  arg.beginStructure();
  arg >> item.id >> item.properties;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant ignored;
    arg >> ignored;
  }
  arg.endArray();
  arg.endStructure();
  return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ItemProperties& item) {
  arg.beginStructure();
  arg << item.id << item.properties;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ItemProperties& item) {
  arg.beginStructure();
  arg >> item.id >> item.properties;
  arg.endStructure();
  return arg;
}

// Has to run before any of these types is put into a message, as QtDBus can't marshal an
// unregistered type. The static initialiser makes repeated calls, one per exporter, harmless.
void registerTypes() {
  static const bool once = [] {
    qDBusRegisterMetaType<LayoutItem>();
    qDBusRegisterMetaType<ItemProperties>();
    qDBusRegisterMetaType<QList<ItemProperties>>();
    return true;
  }();
  (void)once;
}

LayoutItem toLayout(const kit::DBusMenuExporter::Node& node) {
  LayoutItem item{node.id, node.properties, {}};
  for (const auto& child : node.children) item.children.append(toLayout(child));
  return item;
}

const char* kIntrospection = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/><arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/></method>
  <method name="GetProperty"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="u" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  <signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
 </interface>
</node>)xml";

}  // namespace

namespace kit {

// Answers the calls arriving at the exporter's object path. It holds a plain reference to its
// owner, which therefore has to outlive the registration.
class DBusMenuExporter::Adaptor final : public QDBusVirtualObject {
 public:
  explicit Adaptor(DBusMenuExporter& owner) : owner_(owner) {}

  QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

  // Returning true tells QtDBus that the call was dealt with, so each branch that falls through to
  // the send must have set a reply.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    QDBusMessage reply;
    if (message.interface() == kProperties) {
      // Get carries the interface name first and the property name second; GetAll has only the
      // interface, which leaves the name empty.
      const QString name = args.size() > 1 ? args.at(1).toString() : QString();
      const QVariantMap all{{QStringLiteral("Version"), 3u},
                            {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                            {QStringLiteral("Status"), QStringLiteral("normal")},
                            {QStringLiteral("IconThemePath"), QStringList{}}};
      if (member == QLatin1String("GetAll")) {
        reply = message.createReply(QVariant(all));
      } else if (member == QLatin1String("Get") && all.contains(name)) {
        // Get is declared to return a variant, so the value is wrapped; GetAll returns the map
        // itself.
        reply = message.createReply(QVariant::fromValue(QDBusVariant(all.value(name))));
      } else {
        reply = message.createErrorReply(QDBusError::UnknownProperty, name);
      }
    } else if (member == QLatin1String("GetLayout")) {
      const int parent = args.value(0).toInt();
      Node root = owner_.layout();
      // The parent id is looked up in the tree just built, not the one the caller saw. The ids
      // agree as long as the menu kept its shape; an id not found gets the whole tree.
      const Node* found = find(root, parent);
      reply = message.createReply();
      reply << owner_.revision_ << QVariant::fromValue(toLayout(found ? *found : root));
    } else if (member == QLatin1String("GetGroupProperties")) {
      QList<ItemProperties> out;
      const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
      for (int id : ids) {
        auto it = owner_.items_.find(id);
        // Properties are read from the live item, so a title changed since the last layout shows
        // here. Ids not in the table are left out: asking for 1 and 99 in a menu of five items
        // returns one entry.
        if (it != owner_.items_.end()) out.append({id, itemProperties(*it->second)});
      }
      reply = message.createReply(QVariant::fromValue(out));
    } else if (member == QLatin1String("GetProperty")) {
      auto it = owner_.items_.find(args.value(0).toInt());
      // The value is invalid for an unknown id and also for a property that itemProperties()
      // leaves out.
      const QVariant value = it == owner_.items_.end() ? QVariant() : itemProperties(*it->second).value(args.value(1).toString());
      reply = value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                              : message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown item"));
    } else if (member == QLatin1String("Event")) {
      owner_.event(args.value(0).toInt(), args.value(1).toString());
      reply = message.createReply();
    } else if (member == QLatin1String("EventGroup")) {
      const QDBusArgument events = args.value(0).value<QDBusArgument>();
      QList<int> unknown;
      events.beginArray();
      while (!events.atEnd()) {
        int id = 0;
        QString eventId;
        QDBusVariant data;
        uint timestamp = 0;
        events.beginStructure();
        // The fields must be read in the order of the signature isvu; data and timestamp are
        // unused but have to be consumed to reach the next event.
        events >> id >> eventId >> data >> timestamp;
        events.endStructure();
        // Checked before the event runs, since its action could lead to a new layout that refills
        // the table.
        if (!owner_.items_.count(id)) unknown.append(id);
        owner_.event(id, eventId);
      }
      events.endArray();
      reply = message.createReply(QVariant::fromValue(unknown));
    } else if (member == QLatin1String("AboutToShow")) {
      // The menu is built at each layout request: the dock should ask for it again.
      reply = message.createReply(QVariant(args.value(0).toInt() == 0));
    } else if (member == QLatin1String("AboutToShowGroup")) {
      reply = message.createReply();
      reply << QVariant::fromValue(QList<int>{}) << QVariant::fromValue(QList<int>{});
    } else {
      // Nothing is sent here; QtDBus itself answers a call reported as unhandled with an error.
      return false;
    }
    connection.send(reply);
    return true;
  }

 private:
  // Searches depth first. The result points into the given tree and is valid only as long as that
  // tree.
  static const Node* find(const Node& node, int id) {
    if (node.id == id) return &node;
    for (const Node& child : node.children) {
      if (const Node* found = find(child, id)) return found;
    }
    return nullptr;
  }

  DBusMenuExporter& owner_;
};

DBusMenuExporter::DBusMenuExporter(QString objectPath, Provider provider)
    : objectPath_(std::move(objectPath)), provider_(std::move(provider)) {
  registerTypes();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus no adaptor is made and nothing is registered.
  if (!bus.isConnected()) return;
  adaptor_ = std::make_unique<Adaptor>(*this);
  exported_ = bus.registerVirtualObject(objectPath_, adaptor_.get(), QDBusConnection::SingleNode);
}

DBusMenuExporter::~DBusMenuExporter() {
  // Runs before the members are destroyed, so the bus lets go of the adaptor while it still
  // exists.
  if (exported_) QDBusConnection::sessionBus().unregisterObject(objectPath_);
}

// The revision rises even when nothing is exported. The signal's second argument is the parent
// whose layout changed; 0 is the root, meaning the whole menu.
void DBusMenuExporter::invalidate() {
  ++revision_;
  if (!exported_) return;
  QDBusMessage signal = QDBusMessage::createSignal(objectPath_, kInterface, QStringLiteral("LayoutUpdated"));
  signal << revision_ << 0;
  QDBusConnection::sessionBus().send(signal);
}

// Only departures from the protocol's defaults are sent: an enabled, visible, unchecked item
// without image or submenu yields just its label.
QVariantMap DBusMenuExporter::itemProperties(const MenuItem& item) {
  QVariantMap p;
  if (item.isSeparatorItem()) {
    p.insert(QStringLiteral("type"), QStringLiteral("separator"));
    return p;
  }
  // A single underscore marks an access key in dbusmenu labels, so literal ones are doubled:
  // "my_file" is sent as "my__file".
  p.insert(QStringLiteral("label"), QString(item.title()).replace(QLatin1Char('_'), QLatin1String("__")));
  if (!item.isEnabled()) p.insert(QStringLiteral("enabled"), false);
  if (item.isHidden()) p.insert(QStringLiteral("visible"), false);
  if (item.state() != MenuItem::State::off) {
    p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
    p.insert(QStringLiteral("toggle-state"), item.state() == MenuItem::State::on ? 1 : 0);
  }
  if (item.hasSubmenu()) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  if (!item.image().isNull()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    item.image().save(&buffer, "PNG");
    p.insert(QStringLiteral("icon-data"), png);
  }
  return p;
}

// Takes the item's id before descending, so numbering is in preorder: a first item with two
// children gets 1, its children 2 and 3, and the next sibling 4.
DBusMenuExporter::Node DBusMenuExporter::nodeFor(const std::shared_ptr<MenuItem>& item) {
  Node node;
  node.id = nextId_++;
  items_[node.id] = item;
  node.properties = itemProperties(*item);
  if (Menu* submenu = item->submenu()) {
    for (const auto& child : submenu->items()) node.children.push_back(nodeFor(child));
  }
  return node;
}

// Clearing the table and restarting at 1 gives an unchanged menu the same ids each time, and
// leaves 0 for the root. Without a provider or a menu the root simply has no children.
DBusMenuExporter::Node DBusMenuExporter::layout() {
  menu_ = provider_ ? provider_() : nullptr;
  items_.clear();
  nextId_ = 1;
  Node root;
  root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
  if (menu_) {
    // Updated before the nodes are made, because they copy the items' properties at that moment.
    menu_->update();
    for (const auto& item : menu_->items()) root.children.push_back(nodeFor(item));
  }
  return root;
}

// Other event kinds, such as "opened" or "hovered", and ids missing from the latest layout are
// ignored.
void DBusMenuExporter::event(int id, const QString& eventId) {
  if (eventId != QLatin1String("clicked")) return;
  auto it = items_.find(id);
  if (it == items_.end()) return;
  // Copying the pointer matters because the action may cause a new layout, which clears the
  // table's own reference.
  auto item = it->second;  // kept while it runs
  item->performAction();
}

}  // namespace kit
