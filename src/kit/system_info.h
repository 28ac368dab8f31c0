#pragma once
// Facts about the machine and the operating system.

#include <QString>
#include <QStringList>
#include <optional>

namespace kit {

// A version "major.minor.patch", compared field by field.
struct OperatingSystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;

  QString toString() const;  // "M.m.p"
  static std::optional<OperatingSystemVersion> parse(const QString& text);
  auto operator<=>(const OperatingSystemVersion&) const = default;
};

struct SystemInfo {
  QString platformName;                        // the real system, e.g. "Linux" or "Debian GNU/Linux"
  QString platformVersion;                     // its version, e.g. "12"
  QString versionDescription;                  // a descriptive string with kernel version
  OperatingSystemVersion compatibilityVersion{26, 0, 0};  // the system the program's rules target
  int processorCount = 1;
  quint64 memorySize = 0;                      // bytes
  QString hardwareModel;
  QString machineModel;                        // the maker's model name alone; empty when unreadable
  QString cpuBrand;
  QString architecture;                        // e.g. "x86_64", "arm64"
  QString userName;
  QStringList preferredLanguages;              // e.g. "en-US", "de-DE"
  double uptimeSeconds = 0;

  bool isAppleSilicon() const;  // an arm64 processor

  // Read from the running machine. TILEFOLD_OS_VERSION overrides the compatibility version.
  static SystemInfo current();
};

}  // namespace kit
