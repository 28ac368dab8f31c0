#include "diagnostics/trace_log.h"

#include "kit/backend.h"
#include "kit/main_bundle.h"
#include "kit/system_info.h"

#include <QRegularExpression>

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

QString systemText(const kit::SystemInfo& system) {
  const QString description = system.versionDescription.trimmed();
  if (description.isEmpty()) return (system.platformName + QLatin1Char(' ') + system.platformVersion).trimmed();
  // The description is the system's own name and version followed by "(<kernel> <version>)";
  // the kernel's name says again what the system's name says, so only its version stays.
  static const QRegularExpression trailer(QStringLiteral("^(.*\\S)\\s*\\((\\S+) ([^()]+)\\)$"));
  const QRegularExpressionMatch match = trailer.match(description);
  if (!match.hasMatch()) return description;
  const QString name = match.captured(1);
  const QString kernelVersion = match.captured(3).trimmed();
  // A system that gives no name of its own is named after its kernel (and its version) already.
  if (name.startsWith(match.captured(2), Qt::CaseInsensitive)) return name;
  return name + QStringLiteral(", kernel ") + kernelVersion;
}

QString versionText() {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  auto orQuestion = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
  return orQuestion(bundle.infoString(QStringLiteral("CFBundleShortVersionString"))) + QStringLiteral(" (") +
         orQuestion(bundle.infoString(QStringLiteral("CFBundleVersion"))) + QLatin1Char(')');
}

QString systemText() { return systemText(kit::backend().systemInfo()); }

QString programAndSystem() { return QStringLiteral(" Tilefold %1, %2").arg(versionText(), systemText()); }

}  // namespace TraceLog
