#pragma once
// Texts looked up under a symbolic key (a name rather than the English wording, such as
// "GestureSensitivityDefault") get their wording from the program's strings table; every other
// text is its own English key. A plain key answers every context; a key written
// "<context>::<text>" answers only that context and comes first (a short word such as "Command"
// reads differently in different places). Main thread.

#include <QHash>
#include <QString>

namespace kit {

// Adds entries (symbolic key -> text) to the table and installs it on the application the first
// time; later entries for a key replace earlier ones. Needs the application object.
void addStringsTableEntries(const QHash<QString, QString>& entries);

// The table's text for a key; empty when it has none.
QString stringsTableEntry(const QString& key);

}  // namespace kit
