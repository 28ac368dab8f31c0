/*
 * Answers the two property commands by reading and writing a property list file. Each call first
 * loads the stored mapping, then matches the arguments: a get prints what was loaded, and a set
 * turns its JSON text into source/destination pairs, writes them over the file and prints them in
 * the same format. No state is kept between calls, so the file alone carries the mapping from a
 * set to a later get.
 */
#include "kit/key_mapping_tool.h"

#include "kit/backend.h"
#include "kit/paths.h"
#include "kit/property_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kit {
namespace {

const QString kSrc = QStringLiteral("HIDKeyboardModifierMappingSrc");
const QString kDst = QStringLiteral("HIDKeyboardModifierMappingDst");

// The tool's own way of printing the property: "(null)" or a list of dictionaries.
QString describe(const QVariantList& pairs) {
  // A missing file, a missing key and a stored empty list all end here, so they print alike.
  if (pairs.isEmpty()) return QStringLiteral("(null)");
  QStringList out{QStringLiteral("(")};
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const QVariantMap pair = pairs[i].toMap();
    out << QStringLiteral("        {") << QStringLiteral("        %1 = %2;").arg(kDst).arg(pair.value(kDst).toLongLong())
        << QStringLiteral("        %1 = %2;").arg(kSrc).arg(pair.value(kSrc).toLongLong())
        << (i + 1 < pairs.size() ? QStringLiteral("    },") : QStringLiteral("    }"));
  }
  out << QStringLiteral(")");
  return out.join(QLatin1Char('\n'));
}

// The tool counts as started even when it fails; callers tell a refusal from a result by exit
// status 1.
KeyMappingToolResult failure(const QString& message) { return {true, 1, message}; }

}  // namespace

QString keyMappingFilePath() { return paths().applicationSupport + QStringLiteral("/UserKeyMapping.plist"); }

KeyMappingToolResult runKeyMappingTool(const QStringList& arguments) {
  const QString path = keyMappingFilePath();
  const bool exists = QFileInfo::exists(path);
  QString readError;
  const std::optional<QVariant> stored = exists ? readPropertyListFile(path, &readError) : std::optional<QVariant>();
  // A file that exists but yields no value is kept apart from an absent one: both leave the
  // mapping empty, but only the absent one may be written.
  const bool unreadable = exists && !stored;
  const QVariantList current = stored ? stored->toMap().value(QStringLiteral("UserKeyMapping")).toList() : QVariantList();

  if (arguments.size() == 3 && arguments[0] == QLatin1String("property") && arguments[1] == QLatin1String("--get") &&
      arguments[2] == QLatin1String("UserKeyMapping")) {
    // The exit status stays 0, so only the second line of the output tells this case from an empty
    // mapping.
    if (unreadable) return {true, 0, QStringLiteral("(null)\nkey mapping file %1 is not a property list").arg(path)};
    return {true, 0, describe(current)};
  }
  if (arguments.size() == 3 && arguments[0] == QLatin1String("property") && arguments[1] == QLatin1String("--set")) {
    if (unreadable) return failure(QStringLiteral("key mapping file %1 is not a property list; not replaced").arg(path));
    // The tool takes hexadecimal literals as well as decimal numbers.
    QString text = arguments[2];
    static const QRegularExpression hex(QStringLiteral("0x([0-9A-Fa-f]+)"));
    QRegularExpressionMatch match;
    // JSON has no hexadecimal literals, so each one is rewritten in decimal before parsing: 0x1F
    // becomes 31. The search restarts on the changed text because a replacement shifts the offsets
    // after it.
    while ((match = hex.match(text)).hasMatch()) {
      text.replace(match.capturedStart(), match.capturedLength(), QString::number(match.captured(1).toULongLong(nullptr, 16)));
    }
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
      return failure(QStringLiteral("Error: invalid property value: %1").arg(arguments[2]));
    }
    QVariantList pairs;
    // A missing key gives an empty array, so {} stores an empty list and clears the mapping, just
    // as an explicit [] does. The whole list is replaced, not merged with the stored pairs.
    for (const QJsonValue& item : json.object().value(QStringLiteral("UserKeyMapping")).toArray()) {
      const QJsonObject pair = item.toObject();
      // Numbers pass through a double, which is exact for integers up to 2^53; a field that is
      // absent or not a number becomes 0.
      pairs << QVariantMap{{kSrc, static_cast<qint64>(pair.value(kSrc).toDouble())},
                           {kDst, static_cast<qint64>(pair.value(kDst).toDouble())}};
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString writeError;
    if (!writePropertyListFile(path, QVariantMap{{QStringLiteral("UserKeyMapping"), pairs}}, PropertyListFormat::Xml,
                               &writeError)) {
      return failure(QStringLiteral("Error: %1").arg(writeError));
    }
    return {true, 0, QStringLiteral("UserKeyMapping:\n%1").arg(describe(pairs))};
  }
  return failure(QStringLiteral("Error: unsupported arguments: %1").arg(arguments.join(QLatin1Char(' '))));
}

}  // namespace kit
