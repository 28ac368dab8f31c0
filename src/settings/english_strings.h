#pragma once
// The program's English wording of the texts that the user interface looks up under symbolic
// keys: hints, explanations and labels whose key names what they are for.

#include <QHash>
#include <QString>

// Symbolic key -> English text.
const QHash<QString, QString>& englishStrings();

// Puts them into the strings table (kit/strings_table.h). Done once at start-up.
void installEnglishStrings();
