#pragma once
// The program's entry in the desktop's dock or taskbar, as docks read it from the session bus:
// each program publishes "com.canonical.Unity.LauncherEntry" "Update" signals naming its desktop
// entry ("application://<id>.desktop") with a count, a progress, an urgent flag and a quicklist
// menu; a dock merges them into the entry's tile. `LauncherEntry` publishes this program's entry
// and reports the Updates every program sends (the badge reader listens to them).
// Without a session bus nothing is sent and nothing arrives. Main thread only.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

// The properties of one Update; unset fields are not part of it.
struct LauncherEntryProperties {
  std::optional<qint64> count;
  std::optional<bool> countVisible;
  std::optional<double> progress;  // 0...1
  std::optional<bool> progressVisible;
  std::optional<bool> urgent;
  std::optional<QString> quicklist;  // object path of a "com.canonical.dbusmenu" menu of the sender

  // The Update's dictionary with the bus's types ("count" int64, "progress" double...).
  QVariantMap toMap() const;
  // Reads what a sender published. A field of the wrong type is left unset: a "count" that is
  // not a whole number (a text, a fraction, beyond the 64-bit range), a "progress" that is not a
  // finite number, a flag that is not a boolean. Unknown keys are ignored.
  static LauncherEntryProperties fromMap(const QVariantMap& map);
  // Sets the fields `newer` has, keeping the others.
  void merge(const LauncherEntryProperties& newer);
  bool operator==(const LauncherEntryProperties&) const = default;
};

// One Update as it arrived: the sender's application URI and what it published.
struct LauncherEntryUpdate {
  QString appUri;
  LauncherEntryProperties properties;
};

// The desktop-entry ID an application URI names ("application://mail.desktop" -> "mail.desktop");
// empty when the URI is not one.
QString desktopEntryIdOfAppUri(const QString& appUri);

// Where Updates travel: the session bus, or a bus in memory for tests.
class LauncherEntryBus {
 public:
  using Handler = std::function<void(const QString& appUri, const QVariantMap& properties)>;
  virtual ~LauncherEntryBus() = default;
  virtual bool isConnected() const = 0;
  // Emits one Update signal from `objectPath`.
  virtual void send(const QString& objectPath, const QString& appUri, const QVariantMap& properties) = 0;
  // Every Update on the bus arrives at `handler` on the main thread (the program's own too).
  // One handler; setting another replaces it, an empty one stops listening.
  virtual void setHandler(Handler handler) = 0;
};

// The session bus through Qt's D-Bus module; not connected when the session has no bus.
std::shared_ptr<LauncherEntryBus> sessionLauncherEntryBus();

// A bus in memory: records what is sent and delivers what a test injects, at once.
class MemoryLauncherEntryBus final : public LauncherEntryBus {
 public:
  struct Sent {
    QString objectPath;
    QString appUri;
    QVariantMap properties;
  };
  explicit MemoryLauncherEntryBus(bool connected = true) : connected_(connected) {}
  bool isConnected() const override { return connected_; }
  void send(const QString& objectPath, const QString& appUri, const QVariantMap& properties) override;
  void setHandler(Handler handler) override { handler_ = std::move(handler); }
  // What another program sends (also reaches the handler when sent by us, as on the real bus).
  void deliver(const QString& appUri, const QVariantMap& properties);
  const std::vector<Sent>& sent() const { return sent_; }
  bool isListening() const { return static_cast<bool>(handler_); }

 private:
  bool connected_;
  Handler handler_;
  std::vector<Sent> sent_;
};

class LauncherEntry {
 public:
  using UpdateHandler = std::function<void(const LauncherEntryUpdate&)>;

  // `desktopEntryId` is the program's own entry ("tilefold.desktop").
  LauncherEntry(std::shared_ptr<LauncherEntryBus> bus, QString desktopEntryId);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  bool isConnected() const;
  QString appUri() const { return QStringLiteral("application://") + desktopEntryId_; }
  // The path the Updates are sent from.
  QString objectPath() const;

  // Publishes the fields `changes` has; the entry keeps the merged state.
  void update(const LauncherEntryProperties& changes);
  // Shorthands for single fields.
  void setCount(qint64 count, bool visible);
  void setProgress(double progress, bool visible);
  void setUrgent(bool urgent);
  void setQuicklist(const QString& objectPath);
  const LauncherEntryProperties& published() const { return published_; }

  // Updates of every program on the bus, the sender's URI checked (an Update whose URI is not
  // "application://..." is dropped). Observers are called in the order they were added.
  int addUpdateObserver(UpdateHandler handler);
  void removeUpdateObserver(int token);

 private:
  void received(const QString& appUri, const QVariantMap& properties);

  std::shared_ptr<LauncherEntryBus> bus_;
  QString desktopEntryId_;
  LauncherEntryProperties published_;
  std::map<int, UpdateHandler> observers_;
  int nextToken_ = 1;
};

}  // namespace kit
