// Loading and saving a user-defaults domain of the size of a well-used settings domain.

#include "bench_support.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <benchmark/benchmark.h>

namespace {

// Goes into both the defaults object and the file name that main builds, so the benchmarks reopen
// the domain that writeDomain filled.
const QString kDomain = QStringLiteral("com.example.bench");

// Points at main's local backend. It must be set before writeDomain or a benchmark runs, since
// both dereference it without a check.
kit::TestBackend* gBackend = nullptr;
QString gFile;

// 500 keys, mostly scalars, with a few arrays and dictionaries, as a real settings domain has.
void writeDomain(const QString& path) {
  kit::UserDefaults defaults(kDomain, path, &gBackend->virtualClock());
  // Multiples of 100 become five arrays and 50, 150 up to 450 five dictionaries, which leaves 490
  // scalars.
  for (int i = 0; i < 500; ++i) {
    const QString key = QStringLiteral("Setting%1").arg(i, 3, 10, QLatin1Char('0'));
    if (i % 100 == 0) {
      QVariantList list;
      for (int j = 0; j < 20; ++j) list.append(QStringLiteral("com.example.app%1").arg(j));
      defaults.set(key, list);
    } else if (i % 100 == 50) {
      QVariantMap dict;
      for (int j = 0; j < 10; ++j) dict.insert(QStringLiteral("entry%1").arg(j), QVariantList{j, j * 0.5, j % 2 == 0});
      defaults.set(key, dict);
    } else {
      // The ten containers all have i % 5 == 0, so they come out of the booleans: 90 of those, and
      // 100 of each other scalar type.
      switch (i % 5) {
        case 0: defaults.set(key, i % 3 == 0); break;
        case 1: defaults.set(key, i * 37); break;
        case 2: defaults.set(key, i / 7.0); break;
        case 3: defaults.set(key, QStringLiteral("value of setting number %1").arg(i)); break;
        case 4: defaults.set(key, QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC)); break;
      }
    }
  }
  defaults.synchronize();
}

void BM_LoadDefaults500(benchmark::State& state) {
  for (auto _ : state) {
    // Built anew in each pass so that reading the file is part of the measured time. Setting250 is
    // one of the dictionaries, since 250 % 100 is 50.
    kit::UserDefaults defaults(kDomain, gFile, &gBackend->virtualClock());
    benchmark::DoNotOptimize(defaults.object(QStringLiteral("Setting250")));
  }
}
BENCHMARK(BM_LoadDefaults500)->Unit(benchmark::kMicrosecond);

void BM_SaveDefaults500(benchmark::State& state) {
  kit::UserDefaults defaults(kDomain, gFile, &gBackend->virtualClock());
  qint64 counter = 0;
  for (auto _ : state) {
    // The counter gives each pass a value unlike the one before, so there is a change to save.
    defaults.set(QStringLiteral("Setting001"), ++counter);
    defaults.synchronize();
    // The write that `set` queued finds nothing left to do.
    gBackend->virtualClock().runUntilIdle();
  }
}
BENCHMARK(BM_SaveDefaults500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  kit::TestBackend backend;
  gBackend = &backend;
  gFile = backend.paths().preferences + QLatin1Char('/') + kDomain + QStringLiteral(".plist");
  // The file has to exist before the benchmarks start, because the load benchmark only reads it.
  writeDomain(gFile);
  return bench::runBenchmarks(argc, argv);
}
