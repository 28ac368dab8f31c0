#include "kit/desktop_entry_command.h"

#include <glib.h>

namespace kit {
namespace {

// Codes that stand for files, URLs or values the Desktop Entry rules no longer define: with no
// files to give they expand to nothing, and a word that is only one of them is no argument.
bool expandsToNothing(QChar code) { return QStringLiteral("fFuUdDnNvm").contains(code); }

QString expandWord(const QString& word, const DesktopEntryFields& fields) {
  QString out;
  out.reserve(word.size());
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QChar c = word.at(i);
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (++i >= word.size()) break;  // a lone "%" at the end stands for nothing
    const QChar code = word.at(i);
    if (code == QLatin1Char('%')) out += QLatin1Char('%');
    else if (code == QLatin1Char('c')) out += fields.name;
    else if (code == QLatin1Char('k')) out += fields.location;
    // %i inside a word, the file codes and unknown codes: nothing.
  }
  return out;
}

}  // namespace

std::optional<QStringList> desktopEntryCommand(const QString& exec, const DesktopEntryFields& fields, QString* error) {
  // The quoting rules of Exec are those of the shell's double quotes, which GLib's splitter
  // applies without running anything.
  gint argc = 0;
  gchar** argv = nullptr;
  GError* failure = nullptr;
  const QByteArray encoded = exec.toUtf8();
  if (!g_shell_parse_argv(encoded.constData(), &argc, &argv, &failure)) {
    if (error) *error = QStringLiteral("its Exec cannot be split into words (%1)").arg(QString::fromUtf8(failure->message));
    g_error_free(failure);
    return std::nullopt;
  }
  QStringList words;
  for (gint i = 0; i < argc; ++i) words << QString::fromUtf8(argv[i]);
  g_strfreev(argv);

  QStringList command;
  for (const QString& word : words) {
    if (word.size() == 2 && word.at(0) == QLatin1Char('%')) {
      const QChar code = word.at(1);
      if (expandsToNothing(code)) continue;
      if (code == QLatin1Char('i')) {
        if (!fields.icon.isEmpty()) command << QStringLiteral("--icon") << fields.icon;
        continue;
      }
    }
    command << expandWord(word, fields);
  }
  if (command.isEmpty() || command.first().isEmpty()) {
    if (error) *error = QStringLiteral("its Exec names no program");
    return std::nullopt;
  }
  return command;
}

}  // namespace kit
