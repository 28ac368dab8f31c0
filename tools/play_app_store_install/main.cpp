// Plays one App Store install the way the agent leaves its traces, for watching the launcher's
// installing tiles without an App Store: a placeholder "<Name>.appdownload" with its
// "Contents/placeholderInfo" in the Applications folder, a download folder in the agent's cache
// with a package preallocated to its full size and filled over time and a preflight package
// naming the bundle identifier, and a published file progress (units only, as the agent often
// publishes it) that the launcher can pause and resume. At the end the package leaves the cache,
// the application bundle replaces the placeholder and the progress is unpublished.
//
//   play_app_store_install [--name Name] [--identifier id] [--megabytes N] [--seconds N] [--cancel]
//
// Run it with the launcher's environment (HOME, XDG_RUNTIME_DIR, TILEFOLD_ROOT): the two meet in
// the same per-user folders.

#include "kit/distributed_notification_center.h"
#include "kit/file_progress.h"
#include "kit/paths.h"
#include "kit/property_list.h"
#include "kit/qt_backend.h"
#include "make_sample_apps/sample_apps.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>
#include <zlib.h>

namespace {

void say(const QString& line) {
  std::printf("play_app_store_install: %s\n", qPrintable(line));
  std::fflush(stdout);
}

QByteArray zlibCompress(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
            uLong(data.size()), 9);
  out.truncate(qsizetype(size));
  return out;
}

// A XAR archive holding one file, "Distribution", stored as it is.
QByteArray preflightPackage(const QString& identifier) {
  const QByteArray distribution =
      QStringLiteral("<?xml version=\"1.0\"?><installer-gui-script minSpecVersion=\"1\"><pkg-ref id=\"%1\" "
                     "version=\"1.0\"/></installer-gui-script>")
          .arg(identifier)
          .toUtf8();
  const QByteArray toc = QStringLiteral("<?xml version=\"1.0\"?><xar><toc><file id=\"1\"><data><offset>0</offset>"
                                        "<length>%1</length><size>%1</size></data><name>Distribution</name>"
                                        "<type>file</type></file></toc></xar>")
                             .arg(distribution.size())
                             .toUtf8();
  const QByteArray compressed = zlibCompress(toc);
  QByteArray header(28, '\0');
  std::memcpy(header.data(), "xar!", 4);
  qToBigEndian<quint16>(28, header.data() + 4);
  qToBigEndian<quint16>(1, header.data() + 6);
  qToBigEndian<quint64>(quint64(compressed.size()), header.data() + 8);
  qToBigEndian<quint64>(quint64(toc.size()), header.data() + 16);
  return header + compressed + distribution;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The package as the agent makes it: its blocks allocated up front, its size growing as it fills.
// KEEP_SIZE matters: a plain preallocation grows the size too, and nothing looks preallocated.
bool preallocate(const QString& path, qint64 bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0;
  ::close(fd);
  return ok;
}

bool growTo(const QString& path, qint64 bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  const qint64 from = file.size();
  if (bytes <= from) return true;
  file.seek(from);
  const QByteArray chunk(int(std::min<qint64>(bytes - from, 1 << 20)), '\x5a');
  for (qint64 left = bytes - from; left > 0; left -= chunk.size()) {
    if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto qtApp = kit::makeQtApplication(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("play_app_store_install"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Plays one App Store install for the launcher to show."));
  parser.addHelpOption();
  const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("The application's name."),
                                      QStringLiteral("NAME"), QStringLiteral("Pebble"));
  const QCommandLineOption idOption(QStringLiteral("identifier"), QStringLiteral("Its bundle identifier."),
                                    QStringLiteral("ID"), QStringLiteral("com.example.pebble"));
  const QCommandLineOption sizeOption(QStringLiteral("megabytes"), QStringLiteral("The package's size."),
                                      QStringLiteral("N"), QStringLiteral("48"));
  const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long the download takes."),
                                         QStringLiteral("N"), QStringLiteral("12"));
  const QCommandLineOption cancelOption(QStringLiteral("cancel"), QStringLiteral("Cancels the install half way."));
  parser.addOptions({nameOption, idOption, sizeOption, secondsOption, cancelOption});
  parser.process(*qtApp);

  const QString name = QFileInfo(parser.value(nameOption)).fileName();
  const QString identifier = parser.value(idOption);
  const qint64 total = std::max<qint64>(1, parser.value(sizeOption).toLongLong()) * 1000 * 1000;
  const double seconds = std::max(1.0, parser.value(secondsOption).toDouble());
  const bool cancel = parser.isSet(cancelOption);
  if (name.isEmpty()) {
    say(QStringLiteral("a name is needed"));
    return 2;
  }

  kit::QtBackend backend;
  kit::installBackend(&backend);
  const kit::Paths& paths = backend.paths();
  const QString applications = paths.system(QStringLiteral("/Applications"));
  const QString placeholder = applications + u'/' + name + QStringLiteral(".appdownload");
  const QString bundle = applications + u'/' + name + QStringLiteral(".app");
  const QString cache = QFileInfo(paths.caches).absolutePath() + QStringLiteral("/com.apple.appstoreagent/com.apple.appstore");
  const QString download = cache + u'/' + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
  const QString package = download + u'/' + name + QStringLiteral(".pkg");
  if (QFileInfo::exists(bundle)) {
    say(bundle + QStringLiteral(" is installed already"));
    return 1;
  }
  if (!QDir().mkpath(placeholder + QStringLiteral("/Contents")) || !QDir().mkpath(download) ||
      !kit::writePropertyListFile(placeholder + QStringLiteral("/Contents/placeholderInfo"),
                                  QVariantMap{{QStringLiteral("CFBundleIdentifier"), identifier},
                                              {QStringLiteral("CFBundleName"), name}},
                                  kit::PropertyListFormat::Binary) ||
      !writeFile(download + QStringLiteral("/preflight.pfpkg"), preflightPackage(identifier))) {
    say(QStringLiteral("cannot write the placeholder or the download folder"));
    return 1;
  }
  if (!preallocate(package, total)) say(QStringLiteral("no preallocation here; the launcher shows percents only"));
  say(QStringLiteral("placeholder ") + placeholder + QStringLiteral(", download ") + package);

  kit::FileProgressPublisher publisher(backend.distributedNotificationCenter());
  kit::FileProgressState state;
  state.filePath = placeholder;
  state.fileOperationKind = kit::kFileOperationDownloading;
  state.kind = kit::kProgressKindFile;
  state.totalUnitCount = 100;  // units, not bytes: the byte counts come from the cache
  state.pausable = true;
  const QString id = publisher.publish(state);
  publisher.onControl = [&](const QString&, bool pause) {
    state.paused = pause;
    say(pause ? QStringLiteral("paused") : QStringLiteral("resumed"));
    publisher.update(id, state);
  };

  const double tick = 0.25;
  const qint64 step = std::max<qint64>(1, qint64(double(total) * tick / seconds));
  qint64 written = 0;
  int installingTicks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (state.fileOperationKind == kit::kFileOperationDecompressingAfterDownloading) {
      if (++installingTicks < 8) {
        publisher.update(id, state);
        return;
      }
      timer.stop();
      sampleapps::SampleApp app;
      app.folder = QDir(paths.systemRoot.isEmpty() ? QStringLiteral("/") : paths.systemRoot).relativeFilePath(applications);
      app.name = name;
      app.identifier = identifier;
      app.executable = name;
      app.iconFile = QStringLiteral("AppIcon");
      app.version = QStringLiteral("1.0");
      app.glyph = name.left(1);
      const auto result = sampleapps::writeSampleApps(paths.systemRoot.isEmpty() ? QStringLiteral("/") : paths.systemRoot,
                                                      {app});
      if (!result.error.isEmpty()) say(QStringLiteral("cannot write the bundle: ") + result.error);
      QDir(placeholder).removeRecursively();
      state.filePath = placeholder;
      state.completedUnitCount = 100;
      state.fractionCompleted = 1;
      publisher.update(id, state);
      publisher.unpublish(id);
      say(QStringLiteral("installed ") + bundle);
      QTimer::singleShot(500, qtApp.get(), [] { QCoreApplication::quit(); });
      return;
    }
    if (!state.paused) written = std::min(total, written + step);
    growTo(package, written);
    state.completedUnitCount = std::min<qint64>(99, written * 100 / total);
    state.fractionCompleted = double(written) / double(total);
    if (cancel && written * 2 >= total) {
      timer.stop();
      state.cancelled = true;
      publisher.update(id, state);
      publisher.unpublish(id);
      QDir(placeholder).removeRecursively();
      QDir(download).removeRecursively();
      say(QStringLiteral("cancelled"));
      QTimer::singleShot(500, qtApp.get(), [] { QCoreApplication::quit(); });
      return;
    }
    if (written >= total) {
      // The package moves on to the installation: it leaves the cache.
      QDir(download).removeRecursively();
      state.fileOperationKind = kit::kFileOperationDecompressingAfterDownloading;
      say(QStringLiteral("downloaded; installing"));
    }
    publisher.update(id, state);
  });
  timer.start(int(tick * 1000));
  return qtApp->exec();
}
