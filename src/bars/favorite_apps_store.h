#pragma once
// FavoriteAppsStore: the model of the favourites row of the compact launcher-style window, at most
// seven application slots. Until the user edits it the row follows the launch statistics; from the
// first edit on it is the user's own, kept in "FavoriteApps.json", and automatic suggestions only
// take free or unpinned places, and only while the window is hidden. Main thread only; the file is
// written on the store's own serial queue from a copy of the slots.

#include "catalogue/app_info.h"
#include "catalogue/launch_stats.h"
#include "kit/dispatch_queue.h"
#include "kit/notification_center.h"
#include "kit/pending_writes.h"
#include "layout/favorites_undo_state.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class FavoriteAppsStore : public QObject {
  Q_OBJECT
 public:
  using Slot = FavoriteSlot;
  using UndoState = FavoritesUndoState;

  static constexpr int maxSlots = 7;
  // How deep into the launch ranking the automatic row looks.
  static constexpr int automaticRankingDepth = 21;
  static const QStringList& defaultBundleIdentifiers();

  // What the store reads and calls of the catalogue, the launch statistics and the undo history.
  struct Environment {
    std::function<QList<AppInfo>()> allAvailableApps;
    std::function<QList<AppLaunchStats::RankedApp>()> ranking;
    // Calls the given function with each later ranking (not the current one).
    std::function<void(std::function<void()>)> observeRanking;
    std::function<void(const QString& key)> removeRankingEntry;
    std::function<void()> beginUndoChange;
    std::function<void(const QString&)> log;
    // Where the writes of the file count as pending until they are done, so that the end of the
    // process waits for them; none: nowhere.
    kit::PendingWrites* pendingWrites = nullptr;
  };

  // The row kept in `filePath`; an empty path: nothing is read or written.
  FavoriteAppsStore(QString filePath, Environment environment);
  ~FavoriteAppsStore() override;
  static FavoriteAppsStore& shared();

  // Loads the file (or builds the automatic row) and follows the ranking and the window; once.
  void start();
  bool isStarted() const { return started_; }

  // --- The row
  const QList<Slot>& rowSlots() const { return rowSlots_; }
  bool hasStoredRow() const { return hasStoredRow_; }
  const QSet<QString>& removedKeys() const { return removedKeys_; }
  bool isWindowShown() const { return isWindowShown_; }
  bool needsRefresh() const { return needsRefresh_; }
  const QString& filePath() const { return filePath_; }

  // The tiles of the row among `apps`: slots in order, resolved, unresolved ones skipped, at most 7.
  QList<AppInfo> rowApps(const QList<AppInfo>& apps) const;
  std::optional<int> slotIndex(const AppInfo& app) const;
  bool isPinned(const AppInfo& app) const;
  QList<AppInfo> addableApps(const QList<AppInfo>& candidates) const;

  // --- Edits (each opens an undo step and makes the row the user's own first)
  void add(const QList<AppInfo>& apps, qsizetype index);
  void remove(const AppInfo& app);
  void setPinned(const AppInfo& app, bool pinned);
  void move(int from, int to);
  // Hidden or trashed applications leave the row (the caller records its own undo step).
  void removeSlots(const QSet<QString>& paths);

  // --- Undo
  static QStringList signatureLines(const QList<Slot>& rowSlots);
  void restoreUndoState(const QList<Slot>& rowSlots, const QSet<QString>& removedKeys);

  // --- The window and the ranking
  void windowShown();
  void windowHidden();
  void rankingChanged();
  void refresh();

  // Waits for the writes queued so far (tests, and the benchmark).
  void waitForSaves();

  // --- The algorithms, on plain values
  struct AppLookup {
    QHash<QString, AppInfo> byBundleIdentifier;  // the first app of an identifier
    QHash<QString, AppInfo> byPath;              // the last tile of a path
  };
  static AppLookup appLookup(const QList<AppInfo>& apps);
  static std::optional<AppInfo> resolveApp(const AppLookup& lookup, const QString& key, const QString& path);
  static QString keyOf(const AppInfo& app) { return app.bundleIdentifier.value_or(app.path); }
  static bool slotMatches(const Slot& slot, const QString& key, const QString& path);
  static bool sameSlots(const QList<Slot>& a, const QList<Slot>& b);
  static QHash<QString, double> launchScores(const QList<AppLaunchStats::RankedApp>& ranking);
  // The slot an eighth app pushes out: the earliest unpinned (every slot when all are pinned);
  // of equal dates the lowest score, of equal scores the rightmost.
  static int evictionIndex(const QList<Slot>& rowSlots, const QHash<QString, double>& scores);
  // The unpinned slot of the lowest score, the leftmost on ties; none when all are pinned.
  static std::optional<int> weakestUnpinnedIndex(const QList<Slot>& rowSlots, const QHash<QString, double>& scores);
  static QList<Slot> automaticCandidates(const QList<AppLaunchStats::RankedApp>& ranking, const QDateTime& now);
  // The new order after an add of `apps` at insertion index `index` (7 rowSlots at most).
  static QList<Slot> addedSlots(QList<Slot> rowSlots, const QList<AppInfo>& apps, qsizetype index,
                                const QHash<QString, double>& scores, const QDateTime& now);
  // The row after a refresh against the apps and the ranking; `removed` keys never come back.
  static QList<Slot> refreshedSlots(const QList<Slot>& rowSlots, const AppLookup& lookup,
                                    const QList<AppLaunchStats::RankedApp>& ranking, const QSet<QString>& removed,
                                    const QDateTime& now);
  static QByteArray encode(const QList<Slot>& rowSlots);
  static std::optional<QList<Slot>> decode(const QByteArray& json);

 signals:
  void slotsChanged();

 private:
  void setSlots(const QList<Slot>& rowSlots);
  void load();
  void rebuildAutomaticRow();
  void materializeRow();
  void save();

  QString filePath_;
  Environment env_;
  QList<Slot> rowSlots_;
  bool hasStoredRow_ = false;
  QSet<QString> removedKeys_;
  bool isWindowShown_ = false;
  bool needsRefresh_ = false;
  bool started_ = false;
  // The file on disk could not be read: it is copied aside before the first write replaces it.
  bool keepUnreadableFile_ = false;
  std::vector<kit::ObserverToken> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  kit::DispatchQueue saveQueue_;
};
