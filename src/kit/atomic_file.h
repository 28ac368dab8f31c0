#pragma once
// Writing a whole file so that readers see the old contents or the new, never a part: the bytes go
// to a temporary file beside it, which then takes the file's name. Any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kit {

// Whether a write makes the file's folder when it is missing, or fails there (a file the user
// placed, in a folder that has to be there).
enum class MissingFolder { make, fail };

// Writes `data` as the file at `path`. Nothing on success, else what went wrong ("could not
// create the folder <folder>", or the file system's error).
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data,
                                           MissingFolder missingFolder = MissingFolder::make);

}  // namespace kit
