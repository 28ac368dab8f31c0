// The fuzzing engine's entry points for one target, chosen at build time (TILEFOLD_FUZZ_TARGET).

#include "fuzz_targets.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const fuzzing::Target* gTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own warnings about damaged input would fill the engine's output.
  qputenv("QT_LOGGING_RULES", "*=false");
  static QGuiApplication app(*argc, *argv);
  fuzzing::prepareProcess();
  gTarget = fuzzing::findTarget(QStringLiteral(TILEFOLD_FUZZ_TARGET));
  if (!gTarget) {
    std::fprintf(stderr, "no fuzz target named %s\n", TILEFOLD_FUZZ_TARGET);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gTarget->run(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
