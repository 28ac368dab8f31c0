#pragma once
// The counts other programs show on their dock tiles, as the launcher can read them: no dock
// here lets programs read its tiles, but programs publish their counts on the session bus
// (the launcher-entry "count" and "count-visible"). The reader keeps the latest of each entry and
// answers as a walk of the dock's tiles would: one element per entry, titled with the entry's
// Name (else its ID without ".desktop") and labelled with the count. Main thread only.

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
  // Looks up an entry's Name by its desktop-file ID ("mail.desktop"); empty when unknown.
  using NameLookup = std::function<QString(const QString& desktopEntryId)>;

  // Listens to `entry`'s bus; `lookup` defaults to the desktop's application folders.
  explicit DockBadgeReader(LauncherEntry& entry, NameLookup lookup = {});
  ~DockBadgeReader();
  DockBadgeReader(const DockBadgeReader&) = delete;
  DockBadgeReader& operator=(const DockBadgeReader&) = delete;

  // Whether counts can arrive at all (a session bus is there).
  bool isAvailable() const;
  // The dock's tiles that carry a badge now: an entry shows its count while "count-visible" is
  // true and the count is above 0.
  QList<DockElement> children() const;

  // The Name of a desktop entry in the desktop's application folders; empty when there is none.
  static QString desktopEntryName(const QString& desktopEntryId);

 private:
  struct State {
    std::optional<qint64> count;
    bool countVisible = false;
    QString title;
  };
  void received(const LauncherEntryUpdate& update);

  LauncherEntry& entry_;
  NameLookup lookup_;
  int token_ = 0;
  QHash<QString, State> entries_;
  QList<QString> order_;  // entries in the order they first spoke
};

}  // namespace kit
