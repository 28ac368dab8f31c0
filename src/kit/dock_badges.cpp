/*
 * Turns launcher-entry updates into the list of badges a dock would show. Each update passes
 * through received(), which works out the entry's ID, admits or ignores it, and merges the counts
 * into its stored state; children() builds its list afresh from that state. entries_ holds the
 * state by ID and order_ holds the same IDs by arrival, so both must change together.
 */
#include "kit/dock_badges.h"

#include "kit/launcher_entry.h"
#include "kit/session_log_sink.h"

#include <algorithm>

namespace kit {

DockBadgeReader::DockBadgeReader(LauncherEntry& entry, NameLookup lookup)
    : entry_(entry), lookup_(std::move(lookup)) {
  token_ = entry_.addUpdateObserver([this](const LauncherEntryUpdate& update) { received(update); });
}

DockBadgeReader::~DockBadgeReader() { entry_.removeUpdateObserver(token_); }

bool DockBadgeReader::isAvailable() const { return entry_.isConnected(); }

void DockBadgeReader::received(const LauncherEntryUpdate& update) {
  const QString id = desktopEntryIdOfAppUri(update.appUri);
  if (id.isEmpty()) return;
  auto it = entries_.find(id);
  if (it == entries_.end()) {
    // A refused ID is not stored, so its next update asks the lookup again and may be admitted
    // then.
    const std::optional<QString> name = lookup_ ? lookup_(id) : std::optional<QString>(QString());
    if (!name) {
      ignore(id);
      return;
    }
    // Room is made before the insert, so the newcomer, whose lastUpdate is still 0, cannot be
    // picked as the stalest.
    if (entries_.size() >= kMaxEntries) makeRoom(id);
    State state;
    state.title = name->trimmed();
    if (state.title.isEmpty()) {
      // Cuts the 8 characters of ".desktop": "mail.desktop" becomes "mail". A name of nothing but
      // spaces ends up here too.
      state.title = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    }
    it = entries_.insert(id, state);
    order_.append(id);
  }
  it->lastUpdate = ++updates_;
  // A count that is not a whole number arrives unset and leaves the last one as it was.
  if (update.properties.count) it->count = update.properties.count;
  // The two properties merge separately: a count of 3 sent while hidden shows once a later update
  // carries just the visibility.
  if (update.properties.countVisible) it->countVisible = *update.properties.countVisible;
}

void DockBadgeReader::ignore(const QString& id) {
  if (ignoredLogged_ > kLoggedIgnoredIds || ignoredIds_.contains(id)) return;
  ++ignoredLogged_;
  // The 17th ID gets the closing line and takes the counter past the limit, so later calls return
  // at the first test and the list can be emptied.
  if (ignoredLogged_ > kLoggedIgnoredIds) {
    reportToSessionLog(QStringLiteral("DOCK BADGES: More counts for entries of no installed application are "
                                      "ignored; they get no further lines"));
    ignoredIds_.clear();
    return;
  }
  ignoredIds_.append(id);
  reportToSessionLog(
      QStringLiteral("DOCK BADGES: Ignoring the counts of %1: no installed application has that entry").arg(id));
}

void DockBadgeReader::makeRoom(const QString& forId) {
  const auto stalest = std::min_element(entries_.cbegin(), entries_.cend(), [](const State& a, const State& b) {
    return a.lastUpdate < b.lastUpdate;
  });
  if (stalest == entries_.cend()) return;
  // A copy, because the erase below ends the iterator while order_ still needs the key.
  const QString gone = stalest.key();
  if (!evictionLogged_) {
    evictionLogged_ = true;
    reportToSessionLog(QStringLiteral("DOCK BADGES: %1 entries are kept at most; %2 makes room for %3 as the one "
                                      "updated longest ago (later ones get no line)")
                           .arg(kMaxEntries)
                           .arg(gone, forId));
  }
  entries_.erase(stalest);
  order_.removeOne(gone);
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
