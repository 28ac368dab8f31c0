#pragma once
// When the running processes of a program started: the system's last-used date of an
// application stands in for it here, as there is no index of uses.

#include <QDateTime>
#include <QString>
#include <optional>

namespace kit {

// The latest start time of a running process whose program file lies inside `folder`; none
// when no such process runs (or the process table cannot be read).
std::optional<QDateTime> latestProcessStartInside(const QString& folder);

}  // namespace kit
