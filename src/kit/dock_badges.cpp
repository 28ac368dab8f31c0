#include "kit/dock_badges.h"

#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/launcher_entry.h"

#include <QFileInfo>

namespace kit {

DockBadgeReader::DockBadgeReader(LauncherEntry& entry, NameLookup lookup)
    : entry_(entry), lookup_(lookup ? std::move(lookup) : NameLookup(&DockBadgeReader::desktopEntryName)) {
  token_ = entry_.addUpdateObserver([this](const LauncherEntryUpdate& update) { received(update); });
}

DockBadgeReader::~DockBadgeReader() { entry_.removeUpdateObserver(token_); }

bool DockBadgeReader::isAvailable() const { return entry_.isConnected(); }

QString DockBadgeReader::desktopEntryName(const QString& desktopEntryId) {
  if (!hasBackend() || desktopEntryId.isEmpty() || desktopEntryId.contains(QLatin1Char('/'))) return {};
  for (const QString& folder : desktopApplicationFolders(paths())) {
    const QString path = folder + QLatin1Char('/') + desktopEntryId;
    if (!QFileInfo(path).isFile()) continue;
    if (auto entry = readDesktopEntryFile(path)) return entry->name;
  }
  return {};
}

void DockBadgeReader::received(const LauncherEntryUpdate& update) {
  const QString id = desktopEntryIdOfAppUri(update.appUri);
  if (id.isEmpty()) return;
  auto it = entries_.find(id);
  if (it == entries_.end()) {
    State state;
    state.title = lookup_(id).trimmed();
    if (state.title.isEmpty()) {
      state.title = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    }
    it = entries_.insert(id, state);
    order_.append(id);
  }
  // A count that is not a whole number arrives unset and leaves the last one as it was.
  if (update.properties.count) it->count = update.properties.count;
  if (update.properties.countVisible) it->countVisible = *update.properties.countVisible;
}

QList<DockElement> DockBadgeReader::children() const {
  QList<DockElement> elements;
  if (!isAvailable()) return elements;
  for (const QString& id : order_) {
    const State& state = entries_[id];
    if (!state.countVisible || !state.count || *state.count <= 0) continue;
    elements.append(DockElement{state.title, QString::number(*state.count), {}});
  }
  return elements;
}

}  // namespace kit
