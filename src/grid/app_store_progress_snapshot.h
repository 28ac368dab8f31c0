#pragma once
// The value types of App Store progress: one snapshot per sample of a download (its phase,
// fraction and byte counts), how a published progress becomes a snapshot, how several combine
// into one (folder tiles and the Dock tile), and the texts tiles show for a snapshot.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace app_store_progress {

enum class Phase { waiting, downloading, installing, paused };

struct Snapshot {
  Phase phase = Phase::waiting;
  double fraction = 0;  // 0 to 1, rounded to 3 decimals
  qint64 completedBytes = 0;
  qint64 totalBytes = 0;  // 0: the sample has no byte counts
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// One published progress of a file, as the progress subscription delivers it.
struct ProgressSample {
  qint64 totalUnitCount = 0;
  qint64 completedUnitCount = 0;
  bool indeterminate = false;
  double fractionCompleted = 0;
  QString kind;               // "NSProgressKindFile" for a file
  QString fileOperationKind;  // e.g. "NSProgressFileOperationKindDecompressingAfterDownloading"
  bool paused = false;
};

inline const QString kProgressKindFile = QStringLiteral("NSProgressKindFile");
inline const QString kDecompressingAfterDownloading =
    QStringLiteral("NSProgressFileOperationKindDecompressingAfterDownloading");

// A fraction rounded to 3 decimals, halves away from zero.
double roundFraction(double fraction);
Snapshot makeSnapshot(const ProgressSample& sample);
std::optional<Snapshot> aggregateSnapshot(const QList<Snapshot>& snapshots);

// The phase's label under a tile.
QString displayName(Phase phase);
// "completed of total": byte counts in the file style, or whole percents against 100% without a total.
QString byteProgressText(qint64 completedBytes, qint64 totalBytes, double fraction);
// The whole percent of a fraction, rounded down: 0.4299 is "42%".
QString percentText(double fraction);
// A byte count in the file style: "999 bytes", "12 KB", "1.2 MB", "5 MB", "2.35 GB".
QString fileByteCountText(qint64 bytes);

}  // namespace app_store_progress
