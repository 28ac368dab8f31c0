// The search as the user types: the results of one keystroke over a catalogue of 2,000
// applications for queries of one to three words (the names' normal forms kept from the previous
// keystroke, as the running program keeps them; and once from nothing), and a warm hit of the
// chrome's text renderer. A keystroke should take well under 1 ms; a cache hit under 5 µs.

#include "bench_support.h"
#include "search/app_search.h"
#include "search/search_chrome_drawing.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QList<AppInfo> catalogue() {
  // Names of one to four words from a mixed vocabulary, some accented, some with custom names.
  const QStringList words = {QStringLiteral("Mail"),    QStringLiteral("Maps"),     QStringLiteral("Visual"),
                             QStringLiteral("Studio"),  QStringLiteral("Code"),     QStringLiteral("Google"),
                             QStringLiteral("Chrome"),  QStringLiteral("Photo"),    QStringLiteral("Editor"),
                             QStringLiteral("Café"),    QStringLiteral("Música"),   QStringLiteral("Pro"),
                             QStringLiteral("Web"),     QStringLiteral("Terminal"), QStringLiteral("Notes"),
                             QStringLiteral("Über"),    QStringLiteral("Calendar"), QStringLiteral("Player")};
  QList<AppInfo> apps;
  for (int i = 0; i < 2000; ++i) {
    QStringList name;
    for (int w = 0; w <= i % 4; ++w) name << words[(i * 7 + w * 5) % words.size()];
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = name.join(u' ') + QStringLiteral(" %1").arg(i);
    if (i % 10 == 0) app.customName = QStringLiteral("My ") + app.name;
    app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
    apps << app;
  }
  return apps;
}

const QStringList kQueries = {QStringLiteral("ma"), QStringLiteral("vis code"), QStringLiteral("go ch web")};

void BM_SearchKeystroke(benchmark::State& state) {
  const QList<AppInfo> apps = catalogue();
  const QString query = kQueries[state.range(0)];
  AppSearch::NameCache names;
  AppSearch::results(apps, query, 7, names);
  for (auto _ : state) benchmark::DoNotOptimize(AppSearch::results(apps, query, 7, names));
  state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SearchFirstKeystroke(benchmark::State& state) {
  const QList<AppInfo> apps = catalogue();
  for (auto _ : state) {
    AppSearch::NameCache names;
    benchmark::DoNotOptimize(AppSearch::results(apps, QStringLiteral("ma"), 7, names));
  }
}
BENCHMARK(BM_SearchFirstKeystroke)->Unit(benchmark::kMicrosecond);

void BM_RenderCacheHit(benchmark::State& state) {
  QFont font;
  font.setPointSizeF(16);
  font.setWeight(QFont::Light);
  LaunchpadPlainTextRenderer::render(QStringLiteral("Search"), font, Qt::white, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LaunchpadPlainTextRenderer::render(QStringLiteral("Search"), font, Qt::white, 2));
  }
}
BENCHMARK(BM_RenderCacheHit)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
