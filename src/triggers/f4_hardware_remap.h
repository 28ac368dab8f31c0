#pragma once
// The remap of the keyboard's Spotlight key to F19 for the F4 open shortcut, through the key
// mapping tool's "UserKeyMapping" property. It never overwrites a mapping that exists already and
// removes only its own pair. A write the tool refuses (or a tool that cannot start) is logged as
// a failure with the tool's output and leaves the remap not applied. Run on one serial queue.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class F4HardwareRemap {
 public:
  struct ToolResult {
    bool started = true;
    int exitStatus = 0;
    QString output;
  };
  using Tool = std::function<ToolResult(const QStringList& arguments)>;
  using Pair = std::pair<quint64, quint64>;  // (source, destination) HID usages

  static constexpr quint64 f4SpotlightHIDUsage = 0xC00000221ULL;
  static constexpr quint64 f19HIDUsage = 0x70000006EULL;

  F4HardwareRemap(Tool tool, std::function<void(const QString&)> log) : tool_(std::move(tool)), log_(std::move(log)) {}

  void applyF4HardwareRemap();
  void clearF4HardwareRemap();
  bool didApplyF4HardwareRemap() const { return applied_; }

  static QList<Pair> parseUserKeyMapping(const QString& output);
  static std::optional<quint64> extractMappingNumber(const QString& key, const QString& text);
  static QString userKeyMappingJSON(const QList<Pair>& pairs);
  // The fixed text of the one pair's write, with the tool's hexadecimal literals.
  static QString appliedPairJSON();

 private:
  // The tool's output, trimmed; the reason when it could not start.
  QString run(const QStringList& arguments, bool* succeeded = nullptr);

  Tool tool_;
  std::function<void(const QString&)> log_;
  bool applied_ = false;
};
