// The Calendar icon's cache payload: a 4 MiB stage bitmap (the plate with today's month and day)
// compressed and decompressed as the cache file does it.

#include "bench_support.h"
#include "kit/test_backend.h"
#include "status/calendar_face_renderer.h"
#include "status/lzfse.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// The stage is rendered once and shared by both benchmarks. The fixed date and locale keep the
// payload from changing with the day or the machine.
QByteArray stagePayload() {
  static const QByteArray payload = [] {
    calendar_icon::RenderInputs inputs;
    inputs.date = QDate(2025, 1, 5);
    inputs.locale = QLocale(QStringLiteral("en_US"));
    inputs.plate = bench::calendarPlate();
    const QImage stage = calendar_icon::renderStage(inputs)->bitmap;
    // 1024 rows of 4096 bytes (1024 pixels of 4 bytes) fill the 4 MiB exactly, so no byte stays
    // uninitialised.
    QByteArray raw(4 * 1024 * 1024, Qt::Uninitialized);
    for (int y = 0; y < 1024; ++y) std::memcpy(raw.data() + y * 4096, stage.constScanLine(y), 4096);
    return raw;
  }();
  return payload;
}

void BM_EncodeStage(benchmark::State& state) {
  const QByteArray raw = stagePayload();
  for (auto _ : state) benchmark::DoNotOptimize(lzfse::encode(raw));
  // Throughput counts raw bytes here and in the decoder, so the two rates can be compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_EncodeStage)->Unit(benchmark::kMillisecond);

void BM_DecodeStage(benchmark::State& state) {
  const QByteArray raw = stagePayload();
  // Encoding stays outside the timed loop; the raw size is passed to the decoder with each call.
  const QByteArray stream = lzfse::encode(raw);
  state.counters["compressed"] = double(stream.size());
  for (auto _ : state) benchmark::DoNotOptimize(lzfse::decode(stream, raw.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_DecodeStage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform while the application object is constructed, so the preference has to
  // come first.
  bench::preferOffscreenPlatform();
  QGuiApplication app(argc, argv);
  kit::TestBackend backend;
  return bench::runBenchmarks(argc, argv);
}
