#pragma once
// File paths inside the platform's bookmark data, as the former Launchpad stored them for each
// application. Bookmark resolution does not exist here, so the path is read from the bookmark
// format itself; every offset and length is checked against the data, so damaged or hostile
// blobs give no path instead of a crash.

#include <QByteArray>
#include <QString>
#include <optional>

// The path recorded in a bookmark (its path components, key 0x1004), or nothing when the data
// is no well-formed bookmark or holds no path.
std::optional<QString> bookmarkPath(const QByteArray& data);

// The fallback for data that does not parse as a bookmark: its bytes read as UTF-8 text and
// searched for an application path ("/Applications/", "/System/Applications/", "/Users/", then
// ".app"). Nothing when the bytes are not UTF-8 or hold no such path.
std::optional<QString> scannedApplicationPath(const QByteArray& data);

// The bookmark's path, else the scanned one, else nothing (also for empty data).
std::optional<QString> applicationPathFromBookmark(const QByteArray& data);
