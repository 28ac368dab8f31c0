/*
 * Reads and rewrites keys of an entry's main group by handing the text to GLib's GKeyFile. Each
 * call parses the contents afresh into its own KeyFile and works on bytes in memory, so calls
 * share no state. makeDesktopEntry sends a two-line base through setDesktopEntryKeys, so its
 * values get the same escaping as an edit.
 */
#include "kit/desktop_entry_editing.h"

#undef signals
#include <glib.h>

namespace kit {

namespace {

constexpr const char* kGroup = "Desktop Entry";

// A parsed key file that frees itself; null when the contents do not parse as an entry.
struct KeyFile {
  // Owned by this struct, so keep it an uncopied local: a copy's destructor would free the same
  // key file twice.
  GKeyFile* file = g_key_file_new();
  ~KeyFile() { g_key_file_free(file); }
  bool load(const QByteArray& contents) {
    // Without these flags the load drops comments and other locales' translations, and the
    // rewritten entry would lose them.
    return g_key_file_load_from_data(file, contents.constData(), contents.size(),
                                     GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                     nullptr) &&
           g_key_file_has_group(file, kGroup);
  }
};

}  // namespace

std::optional<QByteArray> setDesktopEntryKeys(const QByteArray& contents, const QList<QPair<QString, QString>>& keys) {
  KeyFile entry;
  if (!entry.load(contents)) return std::nullopt;
  for (const auto& [key, value] : keys) {
    // Written as a plain value: the file format's escapes are added by the key file.
    g_key_file_set_string(entry.file, kGroup, key.toUtf8().constData(), value.toUtf8().constData());
  }
  gsize length = 0;
  gchar* data = g_key_file_to_data(entry.file, &length, nullptr);
  if (!data) return std::nullopt;
  QByteArray result(data, qsizetype(length));
  g_free(data);
  return result;
}

std::optional<QString> desktopEntryValue(const QByteArray& contents, const QString& key) {
  KeyFile entry;
  if (!entry.load(contents)) return std::nullopt;
  // Escapes are resolved here, so "a\\sb" comes back with a space.
  gchar* value = g_key_file_get_string(entry.file, kGroup, key.toUtf8().constData(), nullptr);
  if (!value) return std::nullopt;
  QString result = QString::fromUtf8(value);
  g_free(value);
  return result;
}

QByteArray makeDesktopEntry(const QString& name, const QString& executable, const QString& icon) {
  QByteArray base = QByteArrayLiteral("[Desktop Entry]\nType=Application\n");
  return setDesktopEntryKeys(base, {{QStringLiteral("Name"), name},
                                    {QStringLiteral("Exec"), executable},
                                    {QStringLiteral("Icon"), icon}})
      .value_or(base);
}

}  // namespace kit
