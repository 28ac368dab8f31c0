#pragma once
// The program's readers of outside input, each behind one entry point that takes one input.
// The fuzzing engine drives them in the fuzz build (`scripts/fuzz.sh`); the ordinary test run feeds
// them the seed inputs and every input kept in fuzz/regressions/, without the engine.
//
// An entry point returns normally for any input a reader refuses; it aborts (through `mustHold`)
// only when the program would lose or corrupt data, and a crash, hang or runaway allocation in a
// reader is the engine's to catch.

#include <QByteArray>
#include <QList>
#include <QString>
#include <span>

namespace fuzzing {

struct Target {
  const char* name;
  void (*run)(const QByteArray& input);
  // Valid inputs, written by the program's own writers or built as its tests build them.
  QList<QByteArray> (*seeds)();
};

std::span<const Target> targets();
const Target* findTarget(const QString& name);

// What every entry point needs before its first input: the kit's test backend (its own temporary
// folders for settings and data, its virtual clock). Call once per process.
void prepareProcess();

// A file of this process's scratch folder, written with the bytes, for readers that take a path.
QString writeScratchFile(const QString& relativePath, const QByteArray& bytes);
// Removes what earlier inputs left under the scratch folder's `relativePath`.
void clearScratch(const QString& relativePath);

// Several files out of one input: its parts between lines of "====".
QList<QByteArray> splitParts(const QByteArray& input, int maxParts);
QByteArray joinParts(const QList<QByteArray>& parts);

// Stops the process with the message when an invariant of the program breaks on this input.
void mustHold(bool condition, const char* what);

}  // namespace fuzzing
