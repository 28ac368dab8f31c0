#pragma once
// The import's progress lines go to the standard output only, never into the session log.

#include "kit/standard_output.h"

#include <QString>

inline void printImportLine(const QString& line) { kit::printLine(line); }
