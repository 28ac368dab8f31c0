#include "diagnostics/trace_log.h"

#include "kit/backend.h"
#include "kit/main_bundle.h"
#include "kit/system_info.h"

namespace TraceLog {

std::unique_ptr<QFile> openForAppending(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return nullptr;
  return file;
}

bool append(const QString& path, const QByteArray& bytes) {
  const std::unique_ptr<QFile> file = openForAppending(path);
  if (!file) return false;
  const bool written = file->write(bytes) == bytes.size();
  file->close();
  return written;
}

QString programAndSystem() {
  kit::Backend& b = kit::backend();
  const kit::MainBundle& bundle = b.mainBundle();
  auto orQuestion = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
  const kit::SystemInfo system = b.systemInfo();
  const QString systemText = !system.versionDescription.isEmpty()
                                 ? system.versionDescription
                                 : (system.platformName + QLatin1Char(' ') + system.platformVersion).trimmed();
  return QStringLiteral(" Tilefold %1 (%2), %3")
      .arg(orQuestion(bundle.infoString(QStringLiteral("CFBundleShortVersionString"))),
           orQuestion(bundle.infoString(QStringLiteral("CFBundleVersion"))), systemText);
}

}  // namespace TraceLog
