/*
 * Turns raw progress samples into snapshots, and snapshots into label text. makeSnapshot cleans
 * one sample and decides its phase, aggregateSnapshot folds several snapshots into one, and the
 * text functions format phases, percentages and byte counts. Nothing is stored between calls. A
 * total of 0 bytes stands for an unknown size, and both the averaging and byteProgressText then
 * work from fractions instead.
 */
#include "grid/app_store_progress_snapshot.h"

#include "kit/localized.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace app_store_progress {

namespace {

// A text looked up by its key; without a translation of the key, the English text.
QString keyedText(const char* key, const char* english, const char* comment) {
  const QString translated = kit::localized("AppStoreUpdateProgress", key, comment);
  return translated == QLatin1String(key) ? QString::fromUtf8(english) : translated;
}

QString trimmedNumber(double value, int decimals) {
  QString text = QLocale().toString(value, 'f', decimals);
  const QChar point = QLocale().decimalPoint().front();
  if (decimals > 0 && text.contains(point)) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  return text;
}

}  // namespace

double roundFraction(double fraction) { return std::round(fraction * 1000) / 1000; }

Snapshot makeSnapshot(const ProgressSample& s) {
  const qint64 total = s.totalUnitCount;
  qint64 completed = std::max<qint64>(0, s.completedUnitCount);
  if (total > 0 && completed > total) completed = total;
  double fraction = 0;
  // Finiteness is checked first because clamping would let NaN through; NaN and infinity both
  // count as no progress.
  if (!s.indeterminate) fraction = std::isfinite(s.fractionCompleted) ? std::clamp(s.fractionCompleted, 0.0, 1.0) : 0;
  const bool bytesKnown = s.kind == kProgressKindFile && total >= 100000;
  Phase phase = Phase::downloading;
  // The order decides: paused wins over everything, and waiting needs both counts at zero. The
  // unrounded fraction is tested, so 0.0004 already counts as downloading although it is stored as
  // 0. Without a decompressing mark, 999 of 1000 units is enough for installing.
  if (s.paused) {
    phase = Phase::paused;
  } else if (completed == 0 && fraction == 0) {
    phase = Phase::waiting;
  } else if (s.fileOperationKind == kDecompressingAfterDownloading) {
    phase = Phase::installing;
  } else if (total > 0 && double(completed) >= 0.999 * double(total)) {
    phase = Phase::installing;
  }
  return {phase, roundFraction(fraction), bytesKnown ? completed : 0, bytesKnown ? total : 0};
}

std::optional<Snapshot> aggregateSnapshot(const QList<Snapshot>& snapshots) {
  if (snapshots.isEmpty()) return std::nullopt;
  if (snapshots.size() == 1) return snapshots.first();
  Snapshot result;
  const bool allTotals = std::all_of(snapshots.cbegin(), snapshots.cend(), [](const Snapshot& s) { return s.totalBytes > 0; });
  // Larger downloads weigh more: 0.5 of 100 MB and 1.0 of 300 MB give 350 / 400 = 0.875, where the
  // plain mean is 0.75. A single unknown total switches to the mean and leaves the byte counts at
  // their defaults.
  if (allTotals) {
    double weighted = 0, totals = 0;
    for (const Snapshot& s : snapshots) {
      weighted += s.fraction * double(s.totalBytes);
      totals += double(s.totalBytes);
      result.completedBytes += s.completedBytes;
      result.totalBytes += s.totalBytes;
    }
    result.fraction = weighted / totals;
  } else {
    double sum = 0;
    for (const Snapshot& s : snapshots) sum += s.fraction;
    result.fraction = sum / double(snapshots.size());
  }
  const auto any = [&](Phase p) {
    return std::any_of(snapshots.cbegin(), snapshots.cend(), [p](const Snapshot& s) { return s.phase == p; });
  };
  const bool allPaused =
      std::all_of(snapshots.cbegin(), snapshots.cend(), [](const Snapshot& s) { return s.phase == Phase::paused; });
  // One active item outweighs idle ones, and downloading outweighs installing. Paused needs every
  // item paused; a mix of paused and waiting reads as waiting.
  result.phase = any(Phase::downloading) ? Phase::downloading
                 : any(Phase::installing) ? Phase::installing
                 : allPaused              ? Phase::paused
                                          : Phase::waiting;
  result.fraction = roundFraction(result.fraction);
  return result;
}

QString displayName(Phase phase) {
  switch (phase) {
    case Phase::waiting:
      return keyedText("App Store update status - Waiting", "Waiting", "Grid label while an App Store update is queued");
    case Phase::downloading:
      return keyedText("App Store update status - Downloading", "Downloading",
                       "Grid label while an App Store update downloads");
    case Phase::installing:
      return keyedText("App Store update status - Installing", "Installing",
                       "Grid label while an App Store update installs");
    case Phase::paused:
      return keyedText("App Store update status - Paused", "Paused", "Grid label while an App Store update is paused");
  }
  return {};
}

QString percentText(double fraction) {
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
  // Rounding down keeps 100% for a full fraction: 0.999 shows 99%.
  const int percent = int(std::floor(clamped * 100));
  return QLocale().toString(percent) + u'%';
}

// Units are decimal, and larger ones get more decimals: 12,345,678 bytes becomes 12.3 MB, and
// 2,500,000,000 becomes 2.5 GB, with the locale's own decimal point.
QString fileByteCountText(qint64 bytes) {
  if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
  const double v = double(bytes);
  if (v < 1e6) return trimmedNumber(std::round(v / 1e3), 0) + QStringLiteral(" KB");
  if (v < 1e9) return trimmedNumber(v / 1e6, 1) + QStringLiteral(" MB");
  if (v < 1e12) return trimmedNumber(v / 1e9, 2) + QStringLiteral(" GB");
  return trimmedNumber(v / 1e12, 2) + QStringLiteral(" TB");
}

QString byteProgressText(qint64 completedBytes, qint64 totalBytes, double fraction) {
  QString format = keyedText("App Store update bytes - %@ of %@", "%@ of %@", "Downloaded bytes of total bytes");
  // With an unknown total the same sentence carries percentages, such as "50% of 100%".
  const QString first = totalBytes <= 0 ? percentText(fraction) : fileByteCountText(completedBytes);
  const QString second = totalBytes <= 0 ? percentText(1) : fileByteCountText(totalBytes);
  const qsizetype at = format.indexOf(QStringLiteral("%@"));
  if (at >= 0) format.replace(at, 2, first);
  // The search resumes behind the inserted text, so the second value cannot land inside the first.
  // A translation lacking a placeholder simply omits that value.
  const qsizetype next = format.indexOf(QStringLiteral("%@"), at >= 0 ? at + first.size() : 0);
  if (next >= 0) format.replace(next, 2, second);
  return format;
}

}  // namespace app_store_progress
