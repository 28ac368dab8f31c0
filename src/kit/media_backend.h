#pragma once
// Which of Qt Multimedia's backends plays the program's videos, and whether one can be loaded at
// all. In Qt 6.4 making the first video sink or media player ends the program when the backend
// cannot be loaded (the one QT_MEDIA_BACKEND names, or, unnamed, any), so the kit asks before it
// makes one. The backends are the plugins "multimedia/lib<name>mediaplugin.so" of Qt's plugin
// folders.

#include <QString>
#include <QStringList>

namespace kit {

// Names the FFmpeg backend in the environment where it is installed and nothing is named there:
// Qt 6.4's GStreamer pipeline stops on the program's MPEG-4 files. It changes the environment, so
// the program's main function calls it first, before any thread runs.
void chooseMediaBackend();

// Qt's plugin folders: those of QT_PLUGIN_PATH, the installation's and, once the application
// object exists, the program's own folder.
QStringList mediaPluginFolders();

// Why no video can play here, for the log: the backend the environment names, or else any, is
// missing or cannot be loaded. Empty when one loads. Main thread; the answer of each backend
// name is kept for the run.
QString mediaBackendProblem();
// The same for the backend `name` (empty: any backend) among the plugin folders `folders`.
QString mediaBackendProblem(const QString& name, const QStringList& folders);

}  // namespace kit
