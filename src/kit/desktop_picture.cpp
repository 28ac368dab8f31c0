// GIO first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "kit/desktop_picture.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/session_log_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Takes ownership of a string GLib allocated: the text is copied into the QString before g_free,
// which accepts null. A null pointer gives a null QString.
QString takeString(gchar* text) {
  QString out = text ? QString::fromUtf8(text) : QString();
  g_free(text);
  return out;
}

// A string key of a schema, when the schema is installed and has the key.
std::optional<QString> gsettingsString(const char* schemaId, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // GLib returns null here when no schemas are installed. Looking the schema up first matters
  // because g_settings_new aborts the process on an unknown schema id.
  if (!source) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
  if (!schema) return std::nullopt;
  std::optional<QString> value;
  if (g_settings_schema_has_key(schema, key)) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    const GVariantType* type = g_settings_schema_key_get_value_type(schemaKey);
    // g_settings_get_string must only be called on a string key, so the declared type is compared
    // first; a key of another type leaves `value` empty.
    if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING)) value = takeString(g_settings_get_string(settings, key));
    g_settings_schema_key_unref(schemaKey);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return value;
}

// How far a picture of `size` is from the screen's: the sum of the differences of the sides.
qint64 distance(QSize size, QSize screen) {
  // Widening to 64 bits before subtracting keeps sizes parsed from files from overflowing int. For
  // a 2560x1440 screen, a 1920x1080 picture scores 640 + 360 = 1000 and a 3840x2160 one 1280 + 720
  // = 2000, so the smaller picture is nearer.
  return std::llabs(static_cast<qint64>(size.width()) - screen.width()) +
         std::llabs(static_cast<qint64>(size.height()) - screen.height());
}

// Asks the file system only; the content is not decoded, so a readable file of any format passes.
bool isReadablePicture(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isReadable();
}

// The groups of a KDE configuration file: "[A][B]" headers become "A/B"; keys are kept as written.
QMap<QString, QMap<QString, QString>> kdeConfigGroups(const QString& text) {
  QMap<QString, QMap<QString, QString>> groups;
  QString current;
  static const QRegularExpression part(QStringLiteral("\\[([^\\]]*)\\]"));
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Trimming also drops the carriage return of a CRLF file, which would otherwise end up in the
    // value.
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      QStringList names;
      // Collects each bracketed name in turn: "[Containments][1][Wallpaper]" becomes
      // "Containments/1/Wallpaper", the form plasmaDesktopImage splits and extends.
      for (auto it = part.globalMatch(line); it.hasNext();) names << it.next().captured(1);
      current = names.join(QLatin1Char('/'));
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines without '=' and lines with an empty key. The first '=' divides the line, so a
    // value may itself contain '='.
    if (eq <= 0) continue;
    // A group whose header appears twice is merged, and a repeated key keeps its last value.
    // Entries before the first header land in the group with the empty name.
    groups[current].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return groups;
}

QString readText(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty text, which kdeConfigGroups turns into no groups
  // at all.
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Configuration files are small; a huge one is not ours to read whole.
  return QString::fromUtf8(file.read(4 * 1024 * 1024));
}

// Modification time in milliseconds and size, joined by a colon. A missing file gives "-", so its
// appearing or vanishing changes the cache signature just as an edit does.
QString modificationStamp(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
                             QString::number(info.size())
                       : QStringLiteral("-");
}

// Converts the logical frame to device pixels: 1280x720 at scale 1.5 gives 1920x1080. Fractions
// round up, so 2560.5 becomes 2561.
QSize pixelSize(const ScreenInfo& screen) {
  return QSize(static_cast<int>(std::ceil(screen.frame.width() * screen.backingScale)),
               static_cast<int>(std::ceil(screen.frame.height() * screen.backingScale)));
}

}  // namespace

std::optional<QString> gnomeBackgroundDocumentPicture(const QString& documentPath, QSize screenPixels) {
  QFile file(documentPath);
  // An oversized document is refused outright, not cut short as readText does.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024) return std::nullopt;
  // <file> holds either a path or <size width= height=>path</size> entries.
  QXmlStreamReader xml(&file);
  std::optional<QString> best;
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  std::optional<QString> plain;
  bool inFile = false;
  // A parse error also makes atEnd() true, so malformed XML ends the loop and the pictures found
  // before the error still count.
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("file")) {
      inFile = true;
    } else if (xml.isEndElement() && xml.name() == QLatin1String("file")) {
      inFile = false;
    } else if (inFile && xml.isStartElement() && xml.name() == QLatin1String("size")) {
      // A missing or non-numeric attribute becomes 0. Such an entry remains a candidate, but its
      // distance is that of a 0-pixel side.
      const QSize size(xml.attributes().value(QLatin1String("width")).toInt(),
                       xml.attributes().value(QLatin1String("height")).toInt());
      // Reads up to and including the closing size tag, so this path does not reach the character
      // branch below and `inFile` stays true for the next entry.
      const QString path = xml.readElementText().trimmed();
      // Skipping unreadable paths before comparing lets the nearest picture that can be read win,
      // even when a closer size is listed but absent.
      if (path.isEmpty() || !isReadablePicture(path)) continue;
      const qint64 d = distance(size, screenPixels);
      // The strict comparison keeps the earlier entry when two are equally near.
      if (d < bestDistance) {
        bestDistance = d;
        best = path;
      }
    } else if (inFile && xml.isCharacters() && !xml.isWhitespace()) {
      const QString path = xml.text().toString().trimmed();
      // Only the first readable path is kept, so a document with several plain files yields the
      // first of them.
      if (!plain && !path.isEmpty() && isReadablePicture(path)) plain = path;
    }
  }
  // A sized entry wins over a plain path wherever the two stand in the document.
  return best ? best : plain;
}

std::optional<QString> plasmaPackagePicture(const QString& packagePath, QSize screenPixels, bool dark) {
  const QString contents = packagePath + QStringLiteral("/contents/");
  QStringList folders;
  // The dark folder is searched first and on its own: one usable image there wins over a closer
  // size in "images", which serves only when the dark folder yields nothing.
  if (dark) folders << contents + QStringLiteral("images_dark");
  folders << contents + QStringLiteral("images");
  static const QRegularExpression sizeName(QStringLiteral("^(\\d+)x(\\d+)\\."));
  for (const QString& folder : folders) {
    std::optional<QString> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    // Sorting by name makes ties repeatable. A folder that does not exist lists as empty.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : files) {
      const auto match = sizeName.match(info.fileName());
      if (!match.hasMatch()) continue;
      const qint64 d = distance(QSize(match.captured(1).toInt(), match.captured(2).toInt()), screenPixels);
      if (d < bestDistance) {
        bestDistance = d;
        best = info.filePath();
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::optional<QString> plasmaDesktopImage(const QString& appletsrc, const QString& plasmashellrc,
                                          const QString& screenName, bool isFirstScreen) {
  const auto applets = kdeConfigGroups(appletsrc);
  const auto shell = kdeConfigGroups(plasmashellrc);
  // Screen numbers of the containments, by connector name.
  std::optional<QString> wantedScreen;
  const auto connectors = shell.value(QStringLiteral("ScreenConnectors"));
  // Entries map a screen number to a connector name, so the search goes from value to key. If a
  // name occurs twice, the last key in string order wins.
  for (auto it = connectors.begin(); it != connectors.end(); ++it) {
    if (it.value() == screenName) wantedScreen = it.key();
  }
  // Screen 0 is assumed only when no connectors are recorded. If some are recorded but not this
  // one, the screen gets no answer instead of another screen's picture.
  if (!wantedScreen && connectors.isEmpty() && isFirstScreen) wantedScreen = QStringLiteral("0");
  if (!wantedScreen) return std::nullopt;
  for (auto it = applets.begin(); it != applets.end(); ++it) {
    const QStringList path = it.key().split(QLatin1Char('/'));
    // Two parts mean the containment itself, such as "Containments/1"; its nested groups have
    // longer paths. Keys come in string order, so "Containments/10" is visited before
    // "Containments/2".
    if (path.size() != 2 || path[0] != QLatin1String("Containments")) continue;
    const auto& containment = it.value();
    // Panels have their plug-in and a form factor of their own; the desktop has neither.
    if (containment.value(QStringLiteral("plugin")) == QLatin1String("org.kde.panel")) continue;
    const QString formFactor = containment.value(QStringLiteral("formfactor"), QStringLiteral("0"));
    if (formFactor != QLatin1String("0")) continue;
    if (containment.value(QStringLiteral("lastScreen")) != *wantedScreen) continue;
    const QString group = it.key() + QStringLiteral("/Wallpaper/org.kde.image/General");
    const QString image = applets.value(group).value(QStringLiteral("Image"));
    // A containment without an image does not end the search; a later one with the same lastScreen
    // may still supply it.
    if (!image.isEmpty()) return image;
  }
  return std::nullopt;
}

std::optional<QString> desktopPictureFromReference(const QString& reference, QSize screenPixels, bool dark,
                                                   QString* problem) {
  const QString trimmed = reference.trimmed();
  // A blank reference means that no picture is set, so `problem` is left untouched and nothing is
  // reported.
  if (trimmed.isEmpty()) return std::nullopt;
  QString path = trimmed;
  if (trimmed.contains(QStringLiteral("://"))) {
    const QUrl url(trimmed);
    if (!url.isValid() || !url.isLocalFile()) {
      if (problem) *problem = QStringLiteral("desktop picture is not a local file: ") + trimmed.left(200);
      return std::nullopt;
    }
    path = url.toLocalFile();
  }
  // A relative path would otherwise be resolved against the process's working directory, which has
  // nothing to do with the desktop's settings.
  if (!QFileInfo(path).isAbsolute()) {
    if (problem) *problem = QStringLiteral("desktop picture is not an absolute path: ") + trimmed.left(200);
    return std::nullopt;
  }
  const QFileInfo info(path);
  // Must come before the isFile() test below, which a wallpaper package folder would fail.
  if (info.isDir()) {
    if (auto picture = plasmaPackagePicture(path, screenPixels, dark)) return picture;
    if (problem) *problem = QStringLiteral("wallpaper package without images: ") + path;
    return std::nullopt;
  }
  if (!info.isFile() || !info.isReadable()) {
    if (problem) *problem = QStringLiteral("desktop picture cannot be read: ") + path;
    return std::nullopt;
  }
  if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
    if (auto picture = gnomeBackgroundDocumentPicture(path, screenPixels)) return picture;
    if (problem) *problem = QStringLiteral("background document names no readable picture: ") + path;
    return std::nullopt;
  }
  return path;
}

DesktopPicture::Sources DesktopPicture::systemSources() {
  Sources sources;
  sources.gnome = []() -> std::optional<GnomeBackgroundSettings> {
    const auto uri = gsettingsString("org.gnome.desktop.background", "picture-uri");
    // The presence of picture-uri decides whether GNOME settings exist at all. The other two keys
    // may be absent and then become empty strings, which select the light picture.
    if (!uri) return std::nullopt;
    GnomeBackgroundSettings settings;
    settings.pictureUri = *uri;
    settings.pictureUriDark = gsettingsString("org.gnome.desktop.background", "picture-uri-dark").value_or(QString());
    settings.colorScheme = gsettingsString("org.gnome.desktop.interface", "color-scheme").value_or(QString());
    return settings;
  };
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An empty variable counts as unset, as the XDG base directory rules require. The path is fixed
  // when the sources are built, whereas the callbacks read their settings at each call.
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  sources.configHome = config;
  sources.prefersDark = [] { return desktopPrefersDark(); };
  sources.chosenPicture = [] { return standardUserDefaults().string(chosenDesktopPicturePathKey).value_or(QString()); };
  sources.report = [](const QString& line) { reportToSessionLog(line); };
  return sources;
}

DesktopPicture::DesktopPicture(Sources sources) : sources_(std::move(sources)) {}

void DesktopPicture::reportOnce(const QString& problem) {
  // Compares with the last reported problem, shared by all screens, so a fault that recurs at each
  // new resolution does not fill the log.
  if (problem.isEmpty() || problem == lastProblem_) return;
  lastProblem_ = problem;
  if (sources_.report) sources_.report(QStringLiteral("WALLPAPER: ") + problem);
}

std::optional<QString> DesktopPicture::desktopSettingsPathForScreen(const ScreenInfo& screen, bool isFirstScreen) {
  const std::optional<GnomeBackgroundSettings> gnome = sources_.gnome ? sources_.gnome() : std::nullopt;
  const bool dark = sources_.prefersDark && sources_.prefersDark();
  const QString appletsPath = sources_.configHome + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
  const QString shellPath = sources_.configHome + QStringLiteral("/plasmashellrc");
  QString signature;
  // The signature gathers the settings, the stamps of both Plasma files, the appearance and the
  // screen's geometry. It is built before resolving, so a setting that changes meanwhile gives a
  // different signature at the next call and the answer is worked out again.
  if (gnome) signature = gnome->pictureUri + QLatin1Char('\n') + gnome->pictureUriDark + QLatin1Char('\n') + gnome->colorScheme;
  signature += QLatin1Char('\n') + modificationStamp(appletsPath) + QLatin1Char('\n') + modificationStamp(shellPath) +
               (dark ? QStringLiteral("\ndark") : QStringLiteral("\nlight")) + QString::number(screen.frame.width()) +
               QLatin1Char('x') + QString::number(screen.frame.height()) + QLatin1Char('@') +
               QString::number(screen.backingScale) + (isFirstScreen ? QStringLiteral("first") : QString());
  const QString key = screen.name + QLatin1Char('#') + QString::number(screen.number);
  auto it = cache_.find(key);
  // A stored "no picture" is a valid hit too, which spares repeating a search that found nothing.
  // Each screen key holds one entry, replaced when its signature changes.
  if (it != cache_.end() && it->signature == signature) return it->path;
  const std::optional<QString> path = resolveDesktop(screen, isFirstScreen, signature);
  cache_.insert(key, Cached{signature, path});
  return path;
}

std::optional<QString> DesktopPicture::resolveDesktop(const ScreenInfo& screen, bool isFirstScreen, const QString&) {
  const QSize pixels = pixelSize(screen);
  const bool dark = sources_.prefersDark && sources_.prefersDark();
  const std::optional<GnomeBackgroundSettings> gnome = sources_.gnome ? sources_.gnome() : std::nullopt;
  if (gnome) {
    // GNOME's own color-scheme decides here; `dark` from prefersDark is used only for the Plasma
    // branch.
    const bool prefersDarkScheme = gnome->colorScheme == QLatin1String("prefer-dark");
    const QString uri = prefersDarkScheme && !gnome->pictureUriDark.isEmpty() ? gnome->pictureUriDark : gnome->pictureUri;
    QString problem;
    if (auto picture = desktopPictureFromReference(uri, pixels, prefersDarkScheme, &problem)) return picture;
    // An unusable GNOME picture is reported but does not end the search: the Plasma files are
    // still tried.
    reportOnce(problem);
  }
  const QString appletsPath = sources_.configHome + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
  if (QFileInfo::exists(appletsPath)) {
    const QString shellPath = sources_.configHome + QStringLiteral("/plasmashellrc");
    if (auto image = plasmaDesktopImage(readText(appletsPath), readText(shellPath), screen.name, isFirstScreen)) {
      QString problem;
      if (auto picture = desktopPictureFromReference(*image, pixels, dark, &problem)) return picture;
      reportOnce(problem);
    }
  }
  return std::nullopt;
}

std::optional<QString> DesktopPicture::pathForScreen(const ScreenInfo& screen, bool isFirstScreen) {
  // The desktop's settings take precedence. The user's choice is read afresh at each call and
  // stays outside the cache, so a new choice takes effect at once.
  if (auto desktop = desktopSettingsPathForScreen(screen, isFirstScreen)) return desktop;
  const QString chosen = sources_.chosenPicture ? sources_.chosenPicture() : QString();
  if (!chosen.isEmpty() && isReadablePicture(chosen)) return QFileInfo(chosen).absoluteFilePath();
  return std::nullopt;
}

std::optional<QString> Backend::desktopImageURLForScreen(const ScreenInfo& screen) {
  const QList<ScreenInfo> all = screens().screens();
  // The first screen is the head of the backend's list, matched by number. The flag matters to
  // plasmaDesktopImage when no connectors are recorded.
  const bool first = !all.isEmpty() && all.first().number == screen.number;
  return desktopPicture().desktopSettingsPathForScreen(screen, first);
}

DesktopPicture& desktopPicture() {
  // One instance, so its callers share the cache and the last reported problem.
  static DesktopPicture reader;
  return reader;
}

}  // namespace kit
