// What a zoom run writes to the folder-zoom trace while its switch is on: the setup of an open or
// close (geometry, the settings that shape it, the layers it found) and the layers over the
// folder tile when a close lands.

#include "diagnostics/folder_zoom_diagnostics.h"
#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"

#include <algorithm>

namespace {

QString point(QPointF p) { return QString::asprintf("(%.1f,%.1f)", p.x(), p.y()); }

}  // namespace

void LayeredFolderZoom::traceSetup(const QString& word) {
  if (!trace_ || !trace_->isEnabled() || !geometry_) return;
  const FolderZoomGeometry& g = *geometry_;
  const auto setting = [this](const QString& key) { return steps_.storedSetting ? steps_.storedSetting(key) : QString(); };
  QString m = word + QStringLiteral(": tile ") + FolderZoomDiagnostics::formatRect(g.tileFrame) + QStringLiteral(" box ") +
              FolderZoomDiagnostics::formatRect(g.boxFrame);
  m += QStringLiteral(" fromTile ") + (g.startsFromTile ? QStringLiteral("true") : QStringLiteral("false")) +
       QStringLiteral(" iconSize ") + QString::number(g.folderIconSize);
  m += QStringLiteral(" miniSide ") + QString::asprintf("%.1f", folderZoomPreviewIconSize(g)) +
       QStringLiteral(" hostOrigin ") + point(run_.hostOrigin);
  m += QStringLiteral(" paging ") + setting(QStringLiteral("pageSwitchingStyle")) + QStringLiteral(" background ") +
       setting(QStringLiteral("backgroundStyle"));
  m += QStringLiteral(" folderGlass ") + setting(QStringLiteral("liquidGlassFoldersBackgroundMaterial"));
  QStringList cells;
  for (int i = 0; i < g.previewCells.size(); ++i) {
    cells << QString::number(i) + FolderZoomDiagnostics::formatRect(g.previewCells[i]);
  }
  m += QStringLiteral("\n  cells: ") + cells.join(QLatin1Char(' '));
  QList<int> indices = iconCenters_.keys();
  std::sort(indices.begin(), indices.end());
  QStringList centers;
  for (const int i : indices) centers << QString::number(i) + point(iconCenters_.value(i));
  m += QStringLiteral("\n  icon centers: ") + centers.join(QLatin1Char(' '));
  QStringList minis;
  for (const FolderZoomTileLayer& mini : run_.tileMinis) {
    QString line = FolderZoomDiagnostics::formatRect(mini.frame) +
                   (run_.handedOverMinis.contains(mini.layer.get()) ? QStringLiteral("+") : QStringLiteral("-"));
    if (mini.layer->contents().isNull()) line += QStringLiteral("(no contents)");
    minis << line;
  }
  m += QStringLiteral("\n  tile minis: ") + minis.join(QLatin1Char(' '));
  m += QStringLiteral("\n  plate ") +
       (run_.tilePlate ? FolderZoomDiagnostics::formatRect(run_.tilePlate->frame) : QStringLiteral("none")) +
       QStringLiteral(" handOvers ") + QString::number(run_.handOverLayers.size()) + QStringLiteral(" gridLayers ") +
       QString::number(run_.gridLayers.size()) + QStringLiteral(" folderLayers ") +
       QString::number(run_.folderLayers.size());
  if (kit::Layer* host = hostLayer()) {
    QStringList iconLines;
    for (const kit::LayerPtr& sub : host->sublayers()) {
      FolderZoomDiagnostics::traceIconLayers(*sub, 0, iconLines, *host, g.folderIconSize);
    }
    m += QStringLiteral("\n  icon-size layers: ") + iconLines.join(QLatin1Char(' '));
    if (word == QStringLiteral("open")) {
      QStringList tree;
      FolderZoomDiagnostics::describeLayerTree(*host, *host, 0, 6, tree, 220);
      m += QStringLiteral("\n  folder layers:\n    ") + tree.join(QStringLiteral("\n    "));
    }
  }
  trace_->log(m);
}

void LayeredFolderZoom::traceCloseSwap(kit::Layer* root) {
  if (!trace_ || !trace_->isEnabled() || !geometry_ || !root) return;
  const QRectF region = geometry_->tileFrame.adjusted(-6, -6, 6, 6);
  QStringList lines;
  const auto isGridLayer = [this](const kit::Layer& layer) { return run_.gridLayers.contains(&layer); };
  for (const kit::LayerPtr& sub : root->sublayers()) {
    FolderZoomDiagnostics::traceGridLayers(*sub, 0, *root, region, run_.hostOrigin, isGridLayer, lines);
  }
  trace_->logCloseSwap(lines);
}
