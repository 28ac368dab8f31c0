#pragma once
// Changing keys of a desktop entry's main group ("[Desktop Entry]") while keeping everything else
// of the file (other keys, translations, comments, other groups). Any thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace kit {

// The entry with `keys` set (added or replaced); nothing when `contents` is no desktop entry (it
// does not parse or has no main group).
std::optional<QByteArray> setDesktopEntryKeys(const QByteArray& contents, const QList<QPair<QString, QString>>& keys);
// A key of the main group as written; nothing when the entry does not parse or lacks the key.
std::optional<QString> desktopEntryValue(const QByteArray& contents, const QString& key);
// A minimal entry of an application: its name, its program and its icon.
QByteArray makeDesktopEntry(const QString& name, const QString& executable, const QString& icon);

}  // namespace kit
