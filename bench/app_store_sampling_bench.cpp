// One sampling pass of App Store progress on the main thread, as the 0.25 s timer runs it while
// 20 downloads are published without byte counts, with 20 folders in the agent's download cache
// (a preallocated package and a preflight package each) to fill them in.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "kit/file_progress.h"
#include "kit/launcher_entry.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "status/app_store_update_progress_manager.h"
#include "status/app_update_indicator_manager.h"
#include "status/dock_tile_bridge.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

namespace {

// Index i ties together a placeholder, a cache folder and a published progress, and the manager
// must hold this many items before timing starts.
constexpr int kDownloads = 20;

// A preflight package whose Distribution file, stored as it is, names `identifier`.
QByteArray preflight(const QString& identifier) {
  const QByteArray distribution = QStringLiteral("<installer-gui-script><pkg-ref id=\"%1\"/></installer-gui-script>")
                                      .arg(identifier)
                                      .toUtf8();
  // The length is counted in UTF-8 bytes, and offset 0 is measured from the end of the compressed
  // table, so the Distribution bytes have to follow it directly.
  const QByteArray toc = QStringLiteral("<xar><toc><file id=\"1\"><data><offset>0</offset><length>%1</length>"
                                        "</data><name>Distribution</name></file></toc></xar>")
                             .arg(distribution.size())
                             .toUtf8();
  const QByteArray compressed = qCompress(toc).mid(4);  // a zlib stream after Qt's length prefix
  // The header is big-endian: its own size, 28, at byte 4, the compressed table's length at 8 and
  // the uncompressed length at 16. The untouched bytes stay zero.
  QByteArray header(28, '\0');
  std::memcpy(header.data(), "xar!", 4);
  qToBigEndian<quint16>(28, header.data() + 4);
  qToBigEndian<quint64>(quint64(compressed.size()), header.data() + 8);
  qToBigEndian<quint64>(quint64(toc.size()), header.data() + 16);
  return header + compressed + distribution;
}

// Makes a file whose length and reserved space differ. KEEP_SIZE reserves the blocks while the
// length stays 0, then ftruncate sets the length. Results are ignored: where fallocate is
// unsupported the file still gets its length, but no reserved space.
void preallocate(const QString& path, qint64 size, qint64 allocated) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(allocated));
  (void)::ftruncate(fd, off_t(size));
  ::close(fd);
}

void BM_SamplingPass(benchmark::State& state) {
  kit::TestBackend backend;
  kit::MemoryFileProgressCenter center;
  SettingsManager settings(backend.standardUserDefaults());
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  AppUpdateIndicatorManager dots(backend.standardUserDefaults(), [] { return false; }, [] { return QList<AppInfo>(); });
  kit::LauncherEntry entry(std::make_shared<kit::MemoryLauncherEntryBus>(), QStringLiteral("tilefold.desktop"));
  DockTileBridge bridge(entry, {});
  const QString apps = backend.paths().system(QStringLiteral("/Applications"));
  const QString cache = *AppStoreDownloadProbe::cacheRoot();
  QList<kit::FileProgressPtr> progresses;
  for (int i = 0; i < kDownloads; ++i) {
    const QString name = QStringLiteral("App%1").arg(i);
    const QString placeholder = apps + u'/' + name + QStringLiteral(".appdownload");
    QDir().mkpath(placeholder + QStringLiteral("/Contents"));
    // The identifier links the two trees: com.example.App3 stands in App3.appdownload here and in
    // the preflight package of cache folder 1003.
    kit::writePropertyListFile(placeholder + QStringLiteral("/Contents/placeholderInfo"),
                               QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + name}},
                               kit::PropertyListFormat::Binary);
    const QString folder = cache + QStringLiteral("/%1").arg(1000 + i);
    QDir().mkpath(folder);
    QFile pre(folder + QStringLiteral("/preflight.pfpkg"));
    if (pre.open(QIODevice::WriteOnly)) pre.write(preflight(QStringLiteral("com.example.") + name));
    pre.close();
    // Lengths run from 1000000 to 1000019, so no two packages share one, while each asks for
    // 8000000 bytes of space.
    preallocate(folder + QStringLiteral("/") + name + QStringLiteral(".pkg"), 1000000 + i, 8000000);
  }
  AppStoreUpdateProgressManager::Environment env;
  // Only the address is stored, so center must outlive the manager; being declared earlier, it is
  // destroyed later.
  env.subscriptions = &center;
  env.workspaceIcon = [](const QString&) { return QImage(); };
  AppStoreUpdateProgressManager manager(catalogue, dots, bridge, settings, env);
  manager.setEnabled(true);
  manager.start();
  for (int i = 0; i < kDownloads; ++i) {
    kit::FileProgressState s;
    s.filePath = apps + QStringLiteral("/App%1.appdownload").arg(i);
    s.fileOperationKind = kit::kFileOperationDownloading;
    s.kind = kit::kProgressKindFile;
    s.totalUnitCount = 100;
    s.completedUnitCount = 10;
    s.fractionCompleted = 0.1;
    s.pausable = true;
    progresses << center.publish(s);
  }
  // Runs what is queued so far, so that the count below sees the downloads. After SkipWithError
  // the timed loop runs no iterations.
  backend.virtualClock().runUntilIdle();
  if (manager.items().size() != kDownloads) state.SkipWithError("the downloads were not taken");
  int tick = 0;
  for (auto _ : state) {
    // The publishers move on between passes, so each pass replaces every snapshot.
    ++tick;
    for (const auto& p : progresses) {
      kit::FileProgressState s = p->state();
      // Cycles through 10 to 89: tick 79 gives 89 and tick 80 gives 10. Successive passes
      // therefore differ, and no download reaches its total of 100.
      s.completedUnitCount = 10 + tick % 80;
      s.fractionCompleted = double(s.completedUnitCount) / 100;
      // These updates fall inside the timed region, so the figure covers 20 snapshot replacements
      // as well as the sampling.
      center.update(p, s);
    }
    manager.sampleProgresses();
  }
  manager.stop();
}
BENCHMARK(BM_SamplingPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
