#pragma once
// Stand-in of the desktop's HID key-mapping tool ("hidutil property --get UserKeyMapping" and
// "hidutil property --set <JSON>"). No key remapping exists here that a program may change
// without touching the system's keyboard settings, so the mapping lives in a property list in
// the program's own folder ("UserKeyMapping.plist" under Application Support) and nothing outside
// changes. It answers as the tool does: its text output and exit status. A file that is not a
// property list is kept, reported in the output and read as no mapping; a write does not replace
// it. Callable from any thread (one caller at a time).

#include <QString>
#include <QStringList>

namespace kit {

struct KeyMappingToolResult {
  bool started = true;  // false: the tool could not be started (output holds the reason)
  int exitStatus = 0;
  QString output;       // standard output, then standard error
};

KeyMappingToolResult runKeyMappingTool(const QStringList& arguments);
// The file the stand-in keeps the mapping in.
QString keyMappingFilePath();

}  // namespace kit
