/*
 * Gathers facts about the machine and the system from Qt, the C library, the environment and files
 * under /proc and /sys. SystemInfo::current() fills a fresh structure on each call and keeps
 * nothing between calls. A source that cannot be read leaves an empty or zero value, a default or
 * a fallback, so current() has no failure to report.
 */
#include "kit/system_info.h"

#include <QFile>
#include <QLocale>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace kit {
namespace {

QString readFirstLine(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readLine()).trimmed();
}

QString cpuModelName() {
  QFile f(QStringLiteral("/proc/cpuinfo"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine());
    if (line.startsWith(QLatin1String("model name")) || line.startsWith(QLatin1String("Model"))) {
      const int colon = line.indexOf(QLatin1Char(':'));
      if (colon > 0) return line.mid(colon + 1).trimmed();
    }
  }
  return {};
}

quint64 physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf() returns -1 for a value it cannot tell. The factors are widened before they are
  // multiplied, so the product does not overflow where long has 32 bits: 4194304 pages of 4096
  // bytes give 17179869184.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<quint64>(pages) * static_cast<quint64>(pageSize);
}

QString loginName() {
  // The entry belongs to the C library and a later call may overwrite it, so the name is copied at
  // once. A user without an entry gets the USER variable instead.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

}  // namespace

QString OperatingSystemVersion::toString() const {
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

std::optional<OperatingSystemVersion> OperatingSystemVersion::parse(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.isEmpty() || parts.size() > 3) return std::nullopt;
  int values[3] = {0, 0, 0};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok || values[i] < 0) return std::nullopt;
  }
  return OperatingSystemVersion{values[0], values[1], values[2]};
}

bool SystemInfo::isAppleSilicon() const {
  return architecture == QLatin1String("arm64") || architecture == QLatin1String("aarch64");
}

SystemInfo SystemInfo::current() {
  SystemInfo info;
  // Named like the platform's own texts do ("macOS 26.0.0"): the kernel and its version.
  QString kernel = QSysInfo::kernelType();
  if (!kernel.isEmpty()) kernel[0] = kernel[0].toUpper();
  info.platformName = kernel;
  // Drops everything from the first hyphen and fills missing fields with "0": "6.1.0-18-amd64"
  // becomes 6.1.0 and "6.8" becomes 6.8.0.
  const QStringList kernelParts = QSysInfo::kernelVersion().section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
  info.platformVersion = QStringLiteral("%1.%2.%3")
                             .arg(kernelParts.value(0, QStringLiteral("0")), kernelParts.value(1, QStringLiteral("0")),
                                  kernelParts.value(2, QStringLiteral("0")));
  info.versionDescription = QStringLiteral("%1 (%2 %3)")
                                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
  // An unset or malformed variable fails to parse and leaves the default version in place.
  if (auto v = OperatingSystemVersion::parse(qEnvironmentVariable("TILEFOLD_OS_VERSION"))) {
    info.compatibilityVersion = *v;
  }
  info.processorCount = QThread::idealThreadCount();
  info.memorySize = physicalMemory();
  info.machineModel = readFirstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
  info.hardwareModel = info.machineModel;
  if (info.hardwareModel.isEmpty()) info.hardwareModel = QSysInfo::machineHostName();
  info.cpuBrand = cpuModelName();
  info.architecture = QSysInfo::currentCpuArchitecture();
  if (info.architecture == QLatin1String("arm64") || info.architecture == QLatin1String("aarch64")) {
    info.architecture = QStringLiteral("arm64");
  }
  info.userName = loginName();
  info.preferredLanguages = QLocale::system().uiLanguages();
  // The first of the numbers in this file is the seconds since boot; if it cannot be read, the
  // empty text converts to 0.
  const QString uptime = readFirstLine(QStringLiteral("/proc/uptime")).section(QLatin1Char(' '), 0, 0);
  info.uptimeSeconds = uptime.toDouble();
  return info;
}

}  // namespace kit
