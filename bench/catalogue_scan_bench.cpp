// The catalogue's discovery scan and load over 1,000 generated bundles, against the floor of
// reading those bundles' Info.plist files raw.

#include "catalogue/app_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBundles = 1000;

kit::TestBackend* gBackend = nullptr;
QStringList gPlists;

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
  }
}

void BM_RawReadInfoPlists1000(benchmark::State& state) {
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
BENCHMARK(BM_RawReadInfoPlists1000)->Unit(benchmark::kMillisecond);

void BM_ScanAndLoad1000(benchmark::State& state) {
  for (auto _ : state) {
    gBackend->standardUserDefaults().remove("savedApps");
    AppManager catalogue(gBackend->standardUserDefaults(), {}, false);
    catalogue.loadApps(false);
    // The worker hands its result to the main queue, which this thread runs.
    while (catalogue.isLoadingApps) {
      gBackend->virtualClock().runUntilIdle();
      QThread::yieldCurrentThread();
    }
    benchmark::DoNotOptimize(catalogue.apps().size());
  }
}
BENCHMARK(BM_ScanAndLoad1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kit::TestBackend backend(kit::TestBackend::Options{.inlineDispatch = false});
  gBackend = &backend;
  makeTree();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
