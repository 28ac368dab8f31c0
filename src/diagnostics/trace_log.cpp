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

QString versionText() {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  auto orQuestion = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
  return orQuestion(bundle.infoString(QStringLiteral("CFBundleShortVersionString"))) + QStringLiteral(" (") +
         orQuestion(bundle.infoString(QStringLiteral("CFBundleVersion"))) + QLatin1Char(')');
}

QString systemText() {
  const kit::SystemInfo system = kit::backend().systemInfo();
  return !system.versionDescription.isEmpty()
             ? system.versionDescription
             : (system.platformName + QLatin1Char(' ') + system.platformVersion).trimmed();
}

QString programAndSystem() { return QStringLiteral(" Tilefold %1, %2").arg(versionText(), systemText()); }

}  // namespace TraceLog
