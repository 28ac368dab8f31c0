#include "folders/folder_zoom_trace.h"

#include "diagnostics/folder_zoom_diagnostics.h"
#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "settings/settings_manager.h"

#include <QLocale>

FolderZoomTraceSettings FolderZoomTraceSettings::from(const SettingsManager& settings) {
  return {rawValue(settings.pageSwitchingStyle()), rawValue(settings.backgroundStyle()),
          rawValue(settings.liquidGlassFoldersBackgroundMaterial())};
}

QString folderZoomSetupTrace(const QString& word, const FolderZoomGeometry& g, const FolderZoomAnimationRun& run,
                             const QMap<int, QPointF>& iconCenters, const FolderZoomTraceSettings& settings,
                             const kit::Layer* hostLayer) {
  using D = FolderZoomDiagnostics;
  QString m = word + QStringLiteral(": tile ") + D::formatRect(g.tileFrame) + QStringLiteral(" box ") +
              D::formatRect(g.boxFrame);
  m += QStringLiteral(" fromTile ") + (g.startsFromTile ? QStringLiteral("true") : QStringLiteral("false")) +
       QStringLiteral(" iconSize ") + QString::number(g.folderIconSize, 'g', QLocale::FloatingPointShortest);
  m += QStringLiteral(" miniSide ") + D::formatFixed(g.tileFrame.width() * 0.796875 * 0.19, 1) +
       QStringLiteral(" hostOrigin ") + D::formatPoint(run.hostOrigin);
  m += QStringLiteral(" paging ") + settings.pageSwitchingStyle + QStringLiteral(" background ") +
       settings.backgroundStyle;
  m += QStringLiteral(" folderGlass ") + settings.liquidGlassFoldersBackgroundMaterial;

  QStringList cells;
  for (qsizetype i = 0; i < g.previewCells.size(); ++i) cells << QString::number(i) + D::formatRect(g.previewCells[i]);
  m += QStringLiteral("\n  cells: ") + cells.join(QLatin1Char(' '));

  QStringList centers;
  for (auto it = iconCenters.begin(); it != iconCenters.end(); ++it)
    centers << QString::number(it.key()) + D::formatPoint(it.value());
  m += QStringLiteral("\n  icon centers: ") + centers.join(QLatin1Char(' '));

  QStringList minis;
  for (const FolderZoomTileLayer& mini : run.tileMinis) {
    QString line = D::formatRect(mini.frame) +
                   (run.handedOverMinis.contains(mini.layer.get()) ? QStringLiteral("+") : QStringLiteral("-"));
    if (!mini.layer || mini.layer->contents().isNull()) line += QStringLiteral("(no contents)");
    minis << line;
  }
  m += QStringLiteral("\n  tile minis: ") + minis.join(QLatin1Char(' '));

  m += QStringLiteral("\n  plate ") + (run.tilePlate ? D::formatRect(run.tilePlate->frame) : QStringLiteral("none")) +
       QStringLiteral(" handOvers ") + QString::number(run.handOverLayers.size()) + QStringLiteral(" gridLayers ") +
       QString::number(run.gridLayers.size()) + QStringLiteral(" folderLayers ") +
       QString::number(run.folderLayers.size());

  if (hostLayer) {
    QStringList icons;
    for (const kit::LayerPtr& sub : hostLayer->sublayers())
      D::traceIconLayers(*sub, 0, icons, *hostLayer, g.folderIconSize);
    m += QStringLiteral("\n  icon-size layers: ") + icons.join(QLatin1Char(' '));
    if (word == QStringLiteral("open")) {
      QStringList tree;
      D::describeLayerTree(*hostLayer, *hostLayer, 0, 6, tree, 220);
      m += QStringLiteral("\n  folder layers:\n    ") + tree.join(QStringLiteral("\n    "));
    }
  }
  return m;
}

QStringList folderZoomCloseSwapLines(const FolderZoomAnimationRun& run, const FolderZoomGeometry& g,
                                     const kit::Layer& contentLayer) {
  const QRectF region = g.tileFrame.adjusted(-6, -6, 6, 6);
  QStringList lines;
  for (const kit::LayerPtr& sub : contentLayer.sublayers()) {
    FolderZoomDiagnostics::traceGridLayers(
        *sub, 0, contentLayer, region, run.hostOrigin,
        [&run](const kit::Layer& l) { return run.gridLayers.contains(&l); }, lines);
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// A zoom run's own entries, written only while the trace is on.

void LayeredFolderZoom::traceSetup(const QString& word) {
  if (!trace_ || !trace_->isEnabled() || !geometry_) return;
  const auto setting = [this](const QString& key) { return steps_.storedSetting ? steps_.storedSetting(key) : QString(); };
  const FolderZoomTraceSettings settings{setting(QStringLiteral("pageSwitchingStyle")),
                                         setting(QStringLiteral("backgroundStyle")),
                                         setting(QStringLiteral("liquidGlassFoldersBackgroundMaterial"))};
  QMap<int, QPointF> centers;
  for (auto it = iconCenters_.cbegin(); it != iconCenters_.cend(); ++it) centers.insert(it.key(), it.value());
  trace_->log(folderZoomSetupTrace(word, *geometry_, run_, centers, settings, hostLayer()));
}

void LayeredFolderZoom::traceCloseSwap(kit::Layer* root) {
  if (!trace_ || !trace_->isEnabled() || !geometry_ || !root) return;
  trace_->logCloseSwap(folderZoomCloseSwapLines(run_, *geometry_, *root));
}
