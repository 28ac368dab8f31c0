#pragma once
// Downsampled JPEG copies of desktop wallpapers ("snapshots") kept in the program's folder, and
// the record of the source each was made from, so a snapshot is made once and reused until its
// source changes. The window-background code makes and reads the snapshots with these pieces.
//
// File addresses are local paths. The functions below, except the start-up step, may run on any
// thread; failures are silent by design (a missing fingerprint just makes the snapshot again).

#include "kit/screens.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QLatin1String>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

inline constexpr QLatin1String defaultWallpaperSnapshotFileName{"DefaultWallpaperSnapshot.jpg"};
// The prefix of the user-defaults key under which a snapshot's source fingerprint is kept;
// the snapshot's file name follows it.
inline constexpr QLatin1String wallpaperSnapshotSourceKeyPrefix{"wallpaperSnapshotSource."};

// Identifies the source a snapshot was made from.
struct WallpaperSourceFingerprint {
  QUrl url;                                   // the source picture as given to the fingerprint's maker
  qint64 fileSize = -1;                       // bytes; -1 when the file attributes hold no size
  std::optional<QDateTime> modificationDate;  // absent when the file attributes hold none
  int maxPixelSize = 0;                       // the bound the snapshot was downsampled to

  bool operator==(const WallpaperSourceFingerprint&) const = default;
};

// JSON object with "url", "fileSize", "modificationDate" (seconds since 2001-01-01 UTC, left out
// when absent) and "maxPixelSize".
QByteArray encodeWallpaperSourceFingerprint(const WallpaperSourceFingerprint& fingerprint);
// None when the data is not such an object.
std::optional<WallpaperSourceFingerprint> decodeWallpaperSourceFingerprint(const QByteArray& data);

// "UserWallpaperSnapshot-<number>.jpg"
QString userWallpaperSnapshotFileName(int screenNumber);
// The snapshot file of that name in the program's folder under Application Support.
QString wallpaperSnapshotPath(const QString& fileName);
// "wallpaperSnapshotSource." + the file name of `snapshotPath`.
QString wallpaperSnapshotSourceKey(const QString& snapshotPath);

// The pixel bound of a screen's snapshot: its larger side in points, rounded up, at least 256.
int wallpaperSnapshotMaxPixelSize(const kit::ScreenInfo& screen);

// The picture at `path` decoded straight to at most `maxPixelSize` pixels on its longer side
// (never enlarged), with its orientation applied; a null image when it cannot be read.
QImage downsampledImage(const QString& path, int maxPixelSize);

// Whether the snapshot is at least as new as its source (links resolved). A missing snapshot is
// never up to date; a missing source leaves the snapshot up to date.
bool isSnapshotUpToDate(const QString& snapshotPath, const QString& sourcePath);

// Stores the fingerprint for the snapshot file; none (or one that cannot be encoded) removes it.
void storeWallpaperSourceFingerprint(const std::optional<WallpaperSourceFingerprint>& fingerprint,
                                     const QString& snapshotPath);

// An RGB image with alpha redrawn without alpha (over black) in its own colour space, since the
// JPEG has no alpha; any other image unchanged.
QImage opaqueSnapshotImage(const QImage& image);

// Writes the image as a JPEG of quality 0.9 and then stores the fingerprint for the file; when the
// file cannot be written the stored fingerprint is removed instead.
void writeWallpaperSnapshot(const QImage& image, const QString& snapshotPath,
                            const std::optional<WallpaperSourceFingerprint>& fingerprint);

// Whether the picture is of the HEIF family ("heic", "heif", "heics", "hif", any case), by the
// extension of the path with links resolved. Such pictures decode at a lower priority.
bool isHeifFamilyPicture(const QString& path);

// The workspace's desktop picture of a screen: what the desktop's settings name, else the picture
// the user chose for the program.
std::optional<QString> systemDesktopImageURLForScreen(const kit::ScreenInfo& screen);
// Asks the user, in an open panel, for a picture to stand for the desktop's; the chosen path
// (kept under the program's own user-default key) or none when cancelled.
std::optional<QString> askForDesktopPicture();

// The fallback picture "Mavericks_Wave.jpg" among the bundle's resources; none when absent.
std::optional<QString> bundledDefaultWallpaperURL();

// What the settings object's start needs of the window-background code, which fills these in.
// An empty hook does nothing.
struct WallpaperStartupHooks {
  std::function<void()> prepareWallpaperSnapshotsIfNeeded;
  std::function<void()> primeCustomPictureImage;
};

// The wallpaper step of the settings object's deferred set-up: prepares the snapshots and then the
// custom picture on the main thread, at once when called there, else in one block on the main queue.
void prepareWallpaperSnapshotsAtStart(const WallpaperStartupHooks& hooks);
