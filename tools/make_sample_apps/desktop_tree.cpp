/*
 * Fills a data folder with numbered desktop entries and their icons, which can run to thousands.
 * writeDesktopTree() first makes the folders, then encodes a small set of PNG pictures per icon
 * size in memory, and last loops over the entries. The entry's number alone decides its icon form,
 * colour or picture, and translation, so the same arguments give the same tree. The first failed
 * write ends the run and leaves the files written so far in place.
 */
#include "make_sample_apps/desktop_tree.h"

#include "make_sample_apps/app_icon.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QSaveFile>

namespace sampleapps {
namespace {

// Few distinct pictures: the measurements pay for reading and decoding the files, not for
// drawing them here.
constexpr int kPictures = 16;

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // QSaveFile replaces the target only in commit(), so a failed or short write leaves an earlier
  // file of that name as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A scalable icon whose colour follows its number, as a rounded square with a mark. The colour is
// written in hex: SVG Tiny, which the icon renderer reads, has no hsl() and draws such a fill black.
QByteArray svgBytes(int number) {
  // Multiplying by 47 moves neighbouring entries far apart on the colour wheel: number 2 gets hue
  // 94, number 8 gets 376 % 360 = 16.
  const QColor fill = QColor::fromHsl((number * 47) % 360, 153, 115);
  return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
                        "<rect x='4' y='4' width='56' height='56' rx='12' fill='%1'/>"
                        "<circle cx='32' cy='32' r='13' fill='#fff'/></svg>\n")
      .arg(fill.name())
      .toUtf8();
}

QString entryName(int number) { return QStringLiteral("Sample Entry %1").arg(number, 4, 10, QLatin1Char('0')); }

}  // namespace

QString desktopTreeEntryPath(const QString& dataHome, int number) {
  // arg() applies to the literal alone, so a '%' in dataHome is left as it is. Numbers above 9999
  // simply grow a digit.
  return dataHome + QStringLiteral("/applications/tilefold-sample-%1.desktop").arg(number, 4, 10, QLatin1Char('0'));
}

WriteResult writeDesktopTree(const QString& dataHome, int count) {
  WriteResult result;
  if (dataHome.isEmpty()) {
    result.error = QStringLiteral("no output folder given");
    return result;
  }
  const QString hicolor = dataHome + QStringLiteral("/icons/hicolor");
  const QString absoluteIcons = dataHome + QStringLiteral("/tilefold-sample-icons");
  QStringList folders{dataHome + QStringLiteral("/applications"), hicolor + QStringLiteral("/scalable/apps"),
                      absoluteIcons};
  for (const int size : kDesktopTreeIconSizes) folders << hicolor + QStringLiteral("/%1x%1/apps").arg(size);
  for (const QString& folder : folders) {
    if (!QDir().mkpath(folder)) {
      result.error = QStringLiteral("cannot create %1").arg(folder);
      return result;
    }
  }

  QHash<int, QList<QByteArray>> pngs;  // size -> pictures
  for (const int size : kDesktopTreeIconSizes) {
    // The loop below indexes these lists by size and picture, so each size needs all kPictures
    // entries.
    for (int i = 0; i < kPictures; ++i) pngs[size] << pngBytes(renderAppIcon(entryName(i + 1), QString(), size));
  }

  for (int number = 1; number <= count; ++number) {
    const QString name = entryName(number);
    const QString iconName = QStringLiteral("tilefold-sample-%1").arg(number, 4, 10, QLatin1Char('0'));
    const bool scalable = desktopTreeIconIsScalable(number);
    // Entry 17 gets index 0 again, the picture of entry 1.
    const int picture = (number - 1) % kPictures;
    QString icon = iconName;
    if (desktopTreeIconIsAbsolute(number)) {
      // Named by its file: one image, no theme lookup.
      icon = absoluteIcons + u'/' + iconName + (scalable ? QStringLiteral(".svg") : QStringLiteral(".png"));
      // pngs[256] relies on 256 being one of kDesktopTreeIconSizes; without it the list would be
      // empty and the index out of range.
      if (!writeFile(icon, scalable ? svgBytes(number) : pngs[256][picture], &result.error)) return result;
    } else if (scalable) {
      if (!writeFile(hicolor + QStringLiteral("/scalable/apps/") + iconName + QStringLiteral(".svg"), svgBytes(number),
                     &result.error))
        return result;
    } else {
      for (const int size : kDesktopTreeIconSizes) {
        const QString file = hicolor + QStringLiteral("/%1x%1/apps/").arg(size) + iconName + QStringLiteral(".png");
        if (!writeFile(file, pngs[size][picture], &result.error)) return result;
      }
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n").arg(name);
    // Every third entry has a German name, so both translated and untranslated entries occur.
    if (number % 3 == 0) text += QStringLiteral("Name[de]=Beispiel %1\n").arg(number);
    text += QStringLiteral("Comment=A generated entry\nExec=true %U\nIcon=%1\nCategories=Utility;\n").arg(icon);
    // Written after its icon, so an entry on disk does not name an icon still to come.
    if (!writeFile(desktopTreeEntryPath(dataHome, number), text.toUtf8(), &result.error)) return result;
    ++result.bundles;
  }
  return result;
}

}  // namespace sampleapps
