/*
 * Picks the site address in use and joins a page path onto it, refusing any base that is not a
 * plain http or https address.
 */
#include "settings/site_pages.h"

#include <QtGlobal>

QString siteAddress() {
  // Trimming first makes a variable of blanks count as unset.
  const QString configured = qEnvironmentVariable("TILEFOLD_SITE_ADDRESS").trimmed();
  return configured.isEmpty() ? defaultSiteAddress : configured;
}

std::optional<QUrl> sitePage(const QString& site, const QString& path) {
  const QUrl base(site, QUrl::StrictMode);
  if (!base.isValid() || base.host().isEmpty()) return std::nullopt;
  const QString scheme = base.scheme().toLower();
  if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) return std::nullopt;
  if (base.hasQuery() || base.hasFragment()) return std::nullopt;
  if (!path.startsWith(QLatin1Char('/')) || path.contains(QStringLiteral("..")) || path.contains(QLatin1Char('?')) ||
      path.contains(QLatin1Char('#')))
    return std::nullopt;
  // The path brings its own leading slash, so "/a/" and "/contact" join as "/a/contact", without a
  // doubled slash.
  QString basePath = base.path();
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  QUrl page = base;
  page.setPath(basePath + path, QUrl::DecodedMode);
  if (!page.isValid()) return std::nullopt;
  return page;
}
