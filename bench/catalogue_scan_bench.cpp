// The catalogue's discovery scan and load over 1,000 generated bundles with icons, and the
// desktop-entry source over 1,000 entries with theme icons, each against the floor of reading
// the same files raw. Every icon is decoded for a tile of the main grid on a 1920x1080 screen at
// scale 1 (the screen of bench/startup_timing.sh): from the smallest image at least as large as
// the tile draws it, kept at most as large as the tile's bitmap.

#include "bench_support.h"
#include "catalogue/app_icon.h"
#include "catalogue/app_manager.h"
#include "catalogue/desktop_entry_apps.h"
#include "grid/grid_layout_metrics.h"
#include "grid/icon_cache.h"
#include "kit/desktop_entries.h"
#include "kit/dispatch_queue.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBundles = 1000;

// The pixels of a main-grid tile's icon bitmap on a 1920x1080 screen at scale 1 under the
// default settings: the most the records' icons are kept at.
int tileIconPixels() {
  const LayoutInfo layout =
      GridLayout::layoutInfo(GridLayoutSettings{}, GridLayout::kMainGridColumns, true, 1920, 1080);
  return IconCache::pixelSize(layout.iconSize, 1.0);
}

// Whether an icon is as the tile needs it: at least as large as drawn, at most the bitmap.
bool sizedForTile(const QImage& icon) {
  const int edge = std::max(icon.width(), icon.height());
  return edge >= IconCache::drawnPixels(tileIconPixels()) && edge <= tileIconPixels();
}

kit::TestBackend* gBackend = nullptr;
RecordImageSources gImages;  // the records' icons, decoded directly
QStringList gPlists;
QStringList gEntryFiles;  // every entry file of the desktop tree, and the icon file the scan picks for each

// An icon with some drawing in it, so that decoding it costs what a real one does.
QImage drawnIcon(int size, int seed) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, size);
  fill.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 240));
  fill.setColorAt(1, QColor::fromHsv(seed * 37 % 360, 220, 140));
  p.setBrush(fill);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84), size * 0.18, size * 0.18);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
  return image;
}

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void appendBigEndian(QByteArray& out, quint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xff));
}

// An ICNS file with 128, 256 and 512 pixel PNG images, as application bundles carry.
QByteArray icns(int seed) {
  QByteArray body;
  for (const auto& [type, size] : {std::pair{"ic07", 128}, std::pair{"ic08", 256}, std::pair{"ic09", 512}}) {
    const QByteArray image = png(drawnIcon(size, seed));
    body.append(type, 4);
    appendBigEndian(body, quint32(image.size() + 8));
    body.append(image);
  }
  QByteArray file("icns");
  appendBigEndian(file, quint32(body.size() + 8));
  return file + body;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

void makeTree() {
  const QString root = gBackend->paths().system("/Applications");
  for (int i = 0; i < kBundles; ++i) {
    const QString folder = i % 10 == 0 ? root + QStringLiteral("/Group%1").arg(i / 100) : root;
    const QString bundle = folder + QStringLiteral("/Application %1.app").arg(i, 4, 10, QLatin1Char('0'));
    QDir().mkpath(bundle + "/Contents/MacOS");
    const QString plist = bundle + "/Contents/Info.plist";
    kit::writePropertyListFile(plist,
                               QVariantMap{{"CFBundleIdentifier", QStringLiteral("com.example.app%1").arg(i)},
                                           {"CFBundleName", QStringLiteral("Application %1").arg(i)},
                                           {"CFBundleExecutable", "run"},
                                           {"CFBundleIconFile", "AppIcon"}},
                               i % 2 ? kit::PropertyListFormat::Binary : kit::PropertyListFormat::Xml);
    gPlists << plist;
    // Few distinct pictures: the cost is in reading them, not in making them.
    static QList<QByteArray> icons;
    if (icons.size() < 8) icons << icns(int(icons.size()));
    const QString icon = bundle + "/Contents/Resources/AppIcon.icns";
    writeBytes(icon, icons[i % icons.size()]);
    gPlists << icon;
  }
}

// 1,000 entries under the backend's data folders, a tenth of them in subfolders; their icons in
// hicolor, each in four bitmap sizes and a third of them also as SVG. Made only when the entry
// benchmarks run (after the bundle ones, which must not see them).
void makeDesktopTree() {
  if (!gEntryFiles.isEmpty()) return;
  const QString share = gBackend->paths().system("/usr/share");
  const QString hicolor = share + "/icons/hicolor";
  QList<QByteArray> pngs[4];
  const int sizes[4] = {32, 48, 128, 256};
  for (int k = 0; k < 4; ++k) {
    for (int seed = 0; seed < 8; ++seed) pngs[k] << png(drawnIcon(sizes[k], seed));
  }
  const QByteArray svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect x='4' y='4' width='56' height='56' "
      "rx='12' fill='#3d7bd9'/><circle cx='32' cy='32' r='12' fill='#fff'/></svg>\n";
  for (int i = 0; i < kBundles; ++i) {
    const QString icon = QStringLiteral("bench-app-%1").arg(i);
    for (int k = 0; k < 4; ++k) {
      const QString file = hicolor + QStringLiteral("/%1x%1/apps/").arg(sizes[k]) + icon + ".png";
      writeBytes(file, pngs[k][i % 8]);
    }
    if (i % 3 == 0) writeBytes(hicolor + "/scalable/apps/" + icon + ".svg", svg);
    const QString folder = share + (i % 10 == 0 ? QStringLiteral("/applications/group") : QStringLiteral("/applications"));
    const QString entry = folder + QStringLiteral("/bench-app-%1.desktop").arg(i, 4, 10, QLatin1Char('0'));
    writeBytes(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=Application %1\nName[de]=Anwendung %1\n"
                                     "Exec=true %U\nIcon=%2\nCategories=Utility;\n")
                          .arg(i)
                          .arg(icon)
                          .toUtf8());
    gEntryFiles << entry;
  }
  // The icon file the scan picks for each entry, at the size it draws icons at.
  kit::forgetDesktopIconIndex();
  const int pixels = tileIconPixels(), drawn = IconCache::drawnPixels(pixels);
  for (int i = 0; i < kBundles; ++i) {
    const auto chosen = kit::desktopIconFile(QStringLiteral("bench-app-%1").arg(i), std::min(drawn, pixels), gBackend->paths());
    if (chosen) gEntryFiles << *chosen;
  }
  kit::forgetDesktopIconIndex();
}

void BM_RawReadInfoPlistsAndIcons1000(benchmark::State& state) {
  for (auto _ : state) {
    qint64 bytes = 0;
    for (const QString& path : gPlists) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      bytes += f.readAll().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RawReadInfoPlistsAndIcons1000)->Unit(benchmark::kMillisecond);

void BM_ScanAndLoad1000(benchmark::State& state) {
  for (auto _ : state) {
    gBackend->standardUserDefaults().remove("savedApps");
    AppManager::Settings settings;
    settings.images = gImages;
    AppManager catalogue(gBackend->standardUserDefaults(), std::move(settings), false);
    catalogue.loadApps(false);
    // The worker hands its result to the main queue, which this thread runs. It looks often,
    // but leaves the processor to the scan's threads in between, as an idle event loop would.
    while (catalogue.isLoadingApps) {
      gBackend->virtualClock().runUntilIdle();
      QThread::usleep(50);
    }
    if (!sizedForTile(catalogue.apps().first().icon)) {
      state.SkipWithError("icons not decoded at the tile's size");
    }
    benchmark::DoNotOptimize(catalogue.apps().size());
  }
}
// The CPU time is that of all threads: the work of the scan, wherever it runs.
BENCHMARK(BM_ScanAndLoad1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_RawReadDesktopEntries1000(benchmark::State& state) {
  makeDesktopTree();
  for (auto _ : state) {
    qint64 bytes = 0;
    for (const QString& path : gEntryFiles) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      bytes += f.readAll().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RawReadDesktopEntries1000)->Unit(benchmark::kMillisecond);

// Parsing and filtering alone, without icons: the share of GIO's reading.
void BM_ReadDesktopEntries1000(benchmark::State& state) {
  makeDesktopTree();
  for (auto _ : state) {
    const auto entries =
        kit::readDesktopEntries(kit::desktopApplicationFolders(gBackend->paths()), kit::currentDesktops());
    benchmark::DoNotOptimize(entries.size());
  }
}
BENCHMARK(BM_ReadDesktopEntries1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Indexing the icon theme's folders (4,333 files), which every icon lookup of a scan waits for.
void BM_DesktopIconIndex1000(benchmark::State& state) {
  makeDesktopTree();
  for (auto _ : state) {
    kit::forgetDesktopIconIndex();
    kit::prepareDesktopIconIndex(gBackend->paths());
  }
}
BENCHMARK(BM_DesktopIconIndex1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding alone: the icon file the scan picks for each entry, read and decoded at the record
// size on as many threads as the scan uses, without parsing an entry or looking an icon up. What
// the source costs beyond the raw read is mostly this.
void BM_DecodeDesktopIcons1000(benchmark::State& state) {
  makeDesktopTree();
  const QStringList icons = gEntryFiles.mid(kBundles);
  const int pixels = tileIconPixels(), drawn = IconCache::drawnPixels(pixels);
  for (auto _ : state) {
    QList<QImage> decoded(icons.size());
    kit::concurrentPerform(icons.size(), [&](qsizetype i) { decoded[i] = readIconFile(icons[i], pixels, drawn); });
    if (!sizedForTile(decoded.first())) state.SkipWithError("icons not decoded at the tile's size");
    benchmark::DoNotOptimize(decoded.size());
  }
}
BENCHMARK(BM_DecodeDesktopIcons1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The desktop-entry source alone: parse, filter, find and decode each icon at the record size.
void BM_DesktopEntryApps1000(benchmark::State& state) {
  makeDesktopTree();
  for (auto _ : state) {
    const QList<AppInfo> apps = desktopEntryApps(gBackend->paths(), gImages);
    if (apps.size() != kBundles) state.SkipWithError("not every entry was found");
    if (!sizedForTile(apps.first().icon)) state.SkipWithError("icons not decoded at the tile's size");
    benchmark::DoNotOptimize(apps.size());
  }
}
BENCHMARK(BM_DesktopEntryApps1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  // Drawing the generated icons needs a GUI application, never a display.
  bench::preferOffscreenPlatform();
  QGuiApplication app(argc, argv);
  kit::TestBackend backend(kit::TestBackend::Options{.inlineDispatch = false});
  gBackend = &backend;
  // Decoded directly, as the grid's source does on a miss: a cache would serve later iterations.
  const int pixels = tileIconPixels();
  gImages.icon = [pixels](const QString& path, const std::optional<QString>&) {
    return applicationIconAt(path, pixels, IconCache::drawnPixels(pixels));
  };
  benchmark::AddCustomContext("icon pixels", std::to_string(IconCache::drawnPixels(pixels)) + " drawn, " +
                                                 std::to_string(pixels) + " bitmap");
  makeTree();
  return bench::runBenchmarks(argc, argv);
}
