#pragma once
// How often and how recently each application was launched: one score per application that
// grows by one with every launch and halves every 30 days, and the ranking built from the
// scores, which the favourites row shows. Kept in "LaunchStats.json"; the bookkeeping runs on a
// private serial queue, the published ranking lives on the main thread.

#include "kit/dispatch_queue.h"

#include <QDateTime>
#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class AppLaunchStats : public QObject {
  Q_OBJECT
 public:
  struct Entry {
    double score = 0;
    QDateTime lastLaunch;
    QString path;
  };

  struct RankedApp {
    QString key;
    QString path;
    double score = 0;
    friend bool operator==(const RankedApp&, const RankedApp&) = default;
  };

  static constexpr double halfLifeSeconds = 2592000.0;
  static constexpr int maxEntries = 300;
  static constexpr double saveDelaySeconds = 30.0;
  static constexpr double launchRankingDelaySeconds = 1.5;

  // The statistics of the program, in its Application Support folder.
  static AppLaunchStats& shared();
  // Statistics kept in `filePath`; an empty path stands for a platform without an Application
  // Support folder: nothing is read or written.
  explicit AppLaunchStats(QString filePath);
  ~AppLaunchStats() override;

  // Loads the file and publishes the first ranking; saves at the program's termination.
  void start();
  // Counts one launch of the application at the URL, at the current time.
  void recordLaunch(const QUrl& applicationURL);
  // Forgets one application.
  void removeEntry(const QString& key);
  // The last time the program launched the bundle at `bundlePath`; none when it never did. Waits
  // for the statistics' queue, so never from work of that queue.
  std::optional<QDateTime> lastLaunchOf(const QString& bundlePath);
  // Writes pending changes now and waits for it: the termination save.
  void saveNow();

  // Highest first. Main thread.
  const QList<RankedApp>& ranking() const { return ranking_; }
  const QString& filePath() const { return filePath_; }

  static double decayedScore(const Entry& entry, const QDateTime& now);
  // The keys from the highest decayed score down; equal scores put the later launch first.
  static QStringList rankingOrder(const QHash<QString, Entry>& entries, const QDateTime& now);

  static QByteArray encode(const QHash<QString, Entry>& entries);
  static std::optional<QHash<QString, Entry>> decode(const QByteArray& json);

 signals:
  void rankingChanged();

 private:
  // All of these run on `queue_`.
  void load();
  void ensureLoaded();
  void recomputeRanking(double delay);
  void prune(const QDateTime& now);
  void scheduleSave();
  void save();

  QString filePath_;
  QList<RankedApp> ranking_;
  kit::DispatchQueue queue_;
  QHash<QString, Entry> entries_;
  bool isLoaded_ = false;
  bool isSaveScheduled_ = false;
  bool isDirty_ = false;
  // The file could not be read nor moved aside: it is never written over in this run.
  bool fileIsProtected_ = false;
  quint64 terminateObserver_ = 0;
};
