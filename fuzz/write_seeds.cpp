// Writes each target's seed inputs as files, "<folder>/<target>/seed-<n>", the corpus a fuzzing
// run starts from. Usage: fuzz_write_seeds <folder> [target]

#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin as it is constructed;
  // the offscreen one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_write_seeds <folder> [target]\n");
    return 2;
  }
  fuzzing::prepareProcess();
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  for (const fuzzing::Target& target : fuzzing::targets()) {
    // The name must match exactly; without a second argument each target is written.
    if (!only.isEmpty() && only != QLatin1String(target.name)) continue;
    const QString folder = root + QLatin1Char('/') + QLatin1String(target.name);
    QDir().mkpath(folder);
    const QList<QByteArray> seeds = target.seeds();
    for (qsizetype i = 0; i < seeds.size(); ++i) {
      QFile file(folder + QStringLiteral("/seed-%1").arg(i));
      // Truncating keeps the tail of a longer, older seed out of the file, and a short write
      // counts as a failure. The first failure ends the run, leaving the files already written.
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(seeds[i]) != seeds[i].size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
      }
    }
  }
  return 0;
}
