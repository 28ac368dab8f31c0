#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The maker's web site, in one place: the contact page, the privacy page and the trackpad guide
// are pages under it. TILEFOLD_SITE_ADDRESS in the environment replaces it (a test server, a
// mirror).
inline const QString defaultSiteAddress = QStringLiteral("https://marvek.com/tilefold");

// The site address in use: the environment's when it is set, else the default.
QString siteAddress();

// The page at `path` ("/contact", "/trackpad.html") under `site`. Nothing when the address is not
// an absolute http or https address or the page cannot be joined to it: a malformed address opens
// nothing.
std::optional<QUrl> sitePage(const QString& site, const QString& path);
inline std::optional<QUrl> sitePage(const QString& path) { return sitePage(siteAddress(), path); }
