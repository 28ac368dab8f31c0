#pragma once
// The plain-text developer traces (folder zoom, glass, drag copy) append to their own files in
// the program's log folder. A trace never replaces what is there: it opens its file to append,
// creating it when missing, and an entry it cannot write is dropped.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace kit {
struct SystemInfo;
}

namespace TraceLog {

// The trace file at `path` open for appending (created empty when missing, never truncated);
// null when it cannot be opened.
std::unique_ptr<QFile> openForAppending(const QString& path);

// Appends `bytes` to the trace at `path`; false when the file cannot be opened or written (the
// entry is then lost, the file stays as it was).
bool append(const QString& path, const QByteArray& bytes);

// The system as a header names it: its own name and version, then its kernel's version (the
// kernel's name would repeat the system's).
QString systemText(const kit::SystemInfo& system);

// What a trace's header says after its date: " Tilefold <version> (<build>), <system>", from the
// backend in force ("?" for a version the bundle does not give).
QString programAndSystem();
// The parts of that text: "<version> (<build>)" and the real system's description.
QString versionText();
QString systemText();

}  // namespace TraceLog
