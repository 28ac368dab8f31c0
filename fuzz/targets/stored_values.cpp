// Small JSON values the program keeps in its user defaults and reads back at start: the compact
// window's frame, a wallpaper snapshot's source fingerprint and the update indicators' records.
// Another version of the program, or a hand edit, may have written anything there.

#include "fuzz_targets.h"
#include "settings/wallpaper_snapshot.h"
#include "status/app_update_indicator_manager.h"
#include "targets/target_list.h"
#include "window/compact_window_frame.h"

#include <cmath>

namespace fuzzing {

void run_stored_values(const QByteArray& input) {
  if (const std::optional<QRectF> frame = CompactModeWindowFramePersistence::decode(QString::fromUtf8(input))) {
    // The frame is fitted to a screen and placed on it before any window takes it.
    const QRectF visible(0, 25, 1920, 1055);
    const QSizeF size = CompactModeWindowFramePersistence::fit(frame->size(), visible);
    const QRectF placed = CompactModeWindowFramePersistence::place(size, visible, frame);
    mustHold(std::isfinite(placed.x()) && std::isfinite(placed.y()) && std::isfinite(placed.width()) &&
                 std::isfinite(placed.height()),
             "a stored frame was placed off any finite position");
    // What is written back reads back.
    if (const auto text = CompactModeWindowFramePersistence::encode(*frame)) {
      mustHold(CompactModeWindowFramePersistence::decode(*text).has_value(), "an encoded frame did not decode");
    }
  }
  if (const auto fingerprint = decodeWallpaperSourceFingerprint(input)) {
    mustHold(decodeWallpaperSourceFingerprint(encodeWallpaperSourceFingerprint(*fingerprint)).has_value(),
             "an encoded fingerprint did not decode");
  }
  if (const auto records = AppUpdateIndicatorManager::decodeState(input)) {
    const auto again = AppUpdateIndicatorManager::decodeState(AppUpdateIndicatorManager::encodeState(*records));
    mustHold(again && again->size() == records->size(), "encoded update records did not decode");
  }
}

QList<QByteArray> seeds_stored_values() {
  WallpaperSourceFingerprint fingerprint;
  fingerprint.url = QUrl::fromLocalFile(QStringLiteral("/usr/share/backgrounds/default.png"));
  fingerprint.fileSize = 123456;
  fingerprint.modificationDate = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
  fingerprint.maxPixelSize = 1920;
  AppUpdateIndicatorManager::Record record;
  record.versionKey = QStringLiteral("1.2.3|45");
  record.installDate = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
  record.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000500000, Qt::UTC);
  record.signatureCheckedForVersionKey = QStringLiteral("1.2.3|45");
  return {CompactModeWindowFramePersistence::encode(QRectF(100, 80, 900, 640)).value_or(QString()).toUtf8(),
          encodeWallpaperSourceFingerprint(fingerprint),
          AppUpdateIndicatorManager::encodeState({{QStringLiteral("/Applications/Mail.app"), record}})};
}

}  // namespace fuzzing
