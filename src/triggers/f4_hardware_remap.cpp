/*
 * Installs, recognises and removes one keyboard mapping by running a key mapping tool and parsing
 * its text output. Applying and clearing both begin by reading the current UserKeyMapping, so
 * decisions rest on what is in force as well as on applied_. That flag makes repeated applies
 * return early, and clearing resets it once the pair is gone. Mappings belonging to others are
 * never overwritten by an apply and are written back by a clear.
 */
#include "triggers/f4_hardware_remap.h"

#include <algorithm>

namespace {

const QString kSrcKey = QStringLiteral("HIDKeyboardModifierMappingSrc");
const QString kDstKey = QStringLiteral("HIDKeyboardModifierMappingDst");
const QString kPrefix = QStringLiteral("GlobalEventManager: ");

// Both halves must match, so a mapping of the same source key to another target counts as foreign.
bool isOwnPair(const F4HardwareRemap::Pair& pair) {
  return pair.first == F4HardwareRemap::f4SpotlightHIDUsage && pair.second == F4HardwareRemap::f19HIDUsage;
}

}  // namespace

QString F4HardwareRemap::run(const QStringList& arguments, bool* succeeded) {
  // An absent tool is reported as one that did not start, so callers need no separate check.
  const ToolResult result = tool_ ? tool_(arguments) : ToolResult{false, -1, QStringLiteral("no key mapping tool")};
  if (succeeded) *succeeded = result.started && result.exitStatus == 0;
  if (!result.started) return QStringLiteral("failed to run hidutil: ") + result.output.trimmed();
  return result.output.trimmed();
}

// Reads the decimal digits after the first '=' that follows the key:
// "HIDKeyboardModifierMappingSrc = 51539608097;" gives 51539608097, which is 0xC00000221. No
// digits, or a value beyond 64 bits, gives none.
std::optional<quint64> F4HardwareRemap::extractMappingNumber(const QString& key, const QString& text) {
  const qsizetype at = text.indexOf(key);
  if (at < 0) return std::nullopt;
  const qsizetype equals = text.indexOf(QLatin1Char('='), at + key.size());
  if (equals < 0) return std::nullopt;
  const QString rest = text.mid(equals + 1).trimmed();
  qsizetype end = 0;
  while (end < rest.size() && rest[end].isDigit() && rest[end].unicode() < 128) ++end;
  if (end == 0) return std::nullopt;
  bool ok = false;
  const quint64 value = rest.left(end).toULongLong(&ok);
  return ok ? std::optional<quint64>(value) : std::nullopt;
}

QList<F4HardwareRemap::Pair> F4HardwareRemap::parseUserKeyMapping(const QString& output) {
  QList<Pair> pairs;
  if (output.isEmpty() || output == QLatin1String("(null)")) return pairs;
  // Splitting at each brace keeps a source and its destination in one piece, whichever comes
  // first. Text before the first brace has neither key and drops out.
  for (const QString& piece : output.split(QLatin1Char('{'))) {
    const auto src = extractMappingNumber(kSrcKey, piece);
    const auto dst = extractMappingNumber(kDstKey, piece);
    if (src && dst) pairs.append({*src, *dst});
  }
  return pairs;
}

QString F4HardwareRemap::userKeyMappingJSON(const QList<Pair>& pairs) {
  QStringList items;
  for (const Pair& pair : pairs) {
    items << QStringLiteral("{\"%1\":%2,\"%3\":%4}").arg(kSrcKey).arg(pair.first).arg(kDstKey).arg(pair.second);
  }
  return QStringLiteral("{\"UserKeyMapping\":[") + items.join(QLatin1Char(',')) + QStringLiteral("]}");
}

QString F4HardwareRemap::appliedPairJSON() {
  // These two usages must stay equal to those isOwnPair compares, or a later apply or clear would
  // not recognise the pair.
  return QStringLiteral(
      "{\"UserKeyMapping\":[{\"HIDKeyboardModifierMappingSrc\":0x0000000C00000221,"
      "\"HIDKeyboardModifierMappingDst\":0x000000070000006E}]}");
}

void F4HardwareRemap::applyF4HardwareRemap() {
  if (applied_) return;
  const QList<Pair> current = parseUserKeyMapping(run({"property", "--get", "UserKeyMapping"}));
  if (std::any_of(current.begin(), current.end(), isOwnPair)) {
    applied_ = true;
    log_(kPrefix + QStringLiteral("Reusing existing Tilefold F4 hardware remap"));
    return;
  }
  // The JSON set below lists our pair alone, so foreign mappings would be missing from it.
  if (!current.isEmpty()) {
    log_(kPrefix + QStringLiteral("Skipping F4 hardware remap because UserKeyMapping already exists"));
    return;
  }
  bool succeeded = false;
  const QString output = run({"property", "--set", appliedPairJSON()}, &succeeded);
  if (!succeeded) {
    log_(kPrefix + QStringLiteral("Failed to apply Spotlight F4 hardware remap to F19: ") + output);
    return;
  }
  applied_ = true;
  log_(kPrefix + QStringLiteral("Applied Spotlight F4 hardware remap to F19: ") + output);
}

// Does not consult applied_, so a pair left by an earlier run is removed too.
void F4HardwareRemap::clearF4HardwareRemap() {
  const QList<Pair> current = parseUserKeyMapping(run({"property", "--get", "UserKeyMapping"}));
  QList<Pair> kept;
  for (const Pair& pair : current) {
    if (!isOwnPair(pair)) kept.append(pair);
  }
  // Equal sizes mean our pair was not found, so nothing is written.
  if (kept.size() == current.size()) {
    applied_ = false;
    return;
  }
  bool succeeded = false;
  const QString output = run({"property", "--set", userKeyMappingJSON(kept)}, &succeeded);
  // A pair the tool kept in force is still ours.
  if (!succeeded) {
    log_(kPrefix + QStringLiteral("Failed to clear Spotlight F4 hardware remap: ") + output);
    return;
  }
  applied_ = false;
  log_(kPrefix + QStringLiteral("Cleared Spotlight F4 hardware remap: ") + output);
}
