#pragma once
// The argument list a desktop entry's Exec stands for when the entry is started without files:
// the value split into words by the Desktop Entry quoting rules (double quotes, backslash escapes
// inside them), then each word's field codes expanded. Nothing of it ever goes through a shell.

#include <QString>
#include <QStringList>
#include <optional>

namespace kit {

// What the field codes of a start without files expand to.
struct DesktopEntryFields {
  QString name;      // %c: the entry's Name in the user's language
  QString icon;      // %i: "--icon" and the Icon value, as two words; nothing when there is none
  QString location;  // %k: the entry file
};

// The program (the first word) and its arguments; nothing, with `error` set, when the value
// cannot be split into words or leaves no program.
//
// A word that is only a file or URL code (%f %F %u %U) or a deprecated one (%d %D %n %N %v %m)
// is dropped, as is "%i" without an icon; inside a longer word the codes expand in place, "%%"
// is a "%", and any other code expands to nothing.
std::optional<QStringList> desktopEntryCommand(const QString& exec, const DesktopEntryFields& fields,
                                               QString* error = nullptr);

}  // namespace kit
