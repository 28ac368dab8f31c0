#pragma once
// The counts other programs show on their dock tiles, as the launcher can read them: no dock
// here lets programs read its tiles, but programs publish their counts on the session bus
// (the launcher-entry "count" and "count-visible"). The reader keeps the latest of each entry and
// answers as a walk of the dock's tiles would: one element per entry, titled with the entry's
// Name (else its ID without ".desktop") and labelled with the count. Any peer of the bus can
// send, so only entries of installed applications are kept, and no more than kMaxEntries of
// them. Main thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kit {

class LauncherEntry;
struct LauncherEntryUpdate;

// One element of the dock's tree: its title, its badge text, its children.
struct DockElement {
  std::optional<QString> title;
  std::optional<QString> statusLabel;
  QList<DockElement> children;
};

class DockBadgeReader {
 public:
  // The Name of the installed application a desktop-file ID ("mail.desktop") names, empty when
  // it has none to show; none when no installed application answers to the ID, and then its
  // Updates are ignored. Asked once for each ID that is kept, on the main thread: it answers
  // from what the program already knows, never from the disk.
  using NameLookup = std::function<std::optional<QString>(const QString& desktopEntryId)>;

  // The most entries kept: a new one beyond it takes the place of the one updated longest ago.
  static constexpr qsizetype kMaxEntries = 256;

  // Listens to `entry`'s bus; without a `lookup` every ID is kept and titled by itself.
  explicit DockBadgeReader(LauncherEntry& entry, NameLookup lookup = {});
  ~DockBadgeReader();
  DockBadgeReader(const DockBadgeReader&) = delete;
  DockBadgeReader& operator=(const DockBadgeReader&) = delete;

  // Whether counts can arrive at all (a session bus is there).
  bool isAvailable() const;
  // The dock's tiles that carry a badge now: an entry shows its count while "count-visible" is
  // true and the count is above 0.
  QList<DockElement> children() const;

 private:
  struct State {
    std::optional<qint64> count;
    bool countVisible = false;
    QString title;
    quint64 lastUpdate = 0;  // the number of the Update that last spoke of it
  };
  void received(const LauncherEntryUpdate& update);
  void ignore(const QString& id);
  void makeRoom(const QString& forId);

  LauncherEntry& entry_;
  NameLookup lookup_;
  int token_ = 0;
  QHash<QString, State> entries_;
  QList<QString> order_;  // entries in the order they first spoke
  quint64 updates_ = 0;
  // Each gets a log line until there have been this many; then one line says the rest get none.
  static constexpr int kLoggedIgnoredIds = 16;
  int ignoredLogged_ = 0;
  QList<QString> ignoredIds_;  // the ones logged, so that a repeated one is not logged again
  bool evictionLogged_ = false;
};

}  // namespace kit
