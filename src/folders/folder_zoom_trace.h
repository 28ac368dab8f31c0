#pragma once
// What the folder zoom's trace writes about a run: the setup of an open or close (geometry, the
// settings that shape it, what was found of the folder tile, the counts of animated layers, the
// layers of about an icon's size and, for an open, the folder's layer tree) and, when a close
// lands, the layers over the folder tile. Built only while the trace is on. Main thread only.

#include "folders/folder_zoom_animations.h"

#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

class SettingsManager;

// The stored values of the settings the setup line names.
struct FolderZoomTraceSettings {
  QString pageSwitchingStyle;
  QString backgroundStyle;
  QString liquidGlassFoldersBackgroundMaterial;

  static FolderZoomTraceSettings from(const SettingsManager& settings);
};

// The setup message of a run; `word` is "open" or "close". `hostLayer` is the folder host view's
// layer (null: no layer lines).
QString folderZoomSetupTrace(const QString& word, const FolderZoomGeometry& g, const FolderZoomAnimationRun& run,
                             const QMap<int, QPointF>& iconCenters, const FolderZoomTraceSettings& settings,
                             const kit::Layer* hostLayer);

// The lines of the close-swap entry: every layer of the window content lying over the folder
// tile (grown by 6 points), in host coordinates.
QStringList folderZoomCloseSwapLines(const FolderZoomAnimationRun& run, const FolderZoomGeometry& g,
                                     const kit::Layer& contentLayer);
