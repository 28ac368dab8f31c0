/*
 * Builds a small desktop for one case and drives the launcher inside it. The constructor makes a
 * temporary folder, a display, a session bus and the shared sample tree in that order, and stops
 * at the first failure with the reason in error_, which launch() checks before it starts anything.
 * Each launch writes to a numbered log of its own. What a case then observes comes from files in
 * the folder (log, settings, launch record) and from the windows and pictures of the display.
 */
#include "e2e/harness/launcher_session.h"

#include "e2e/harness/screen_check.h"
#include "kit/main_bundle.h"
#include "kit/property_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace e2e {

namespace {

// A file that cannot be opened reads as empty, so callers can poll a log before it exists.
QString readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// A bus of the session's own that starts no services: the program's own names work on it, and
// nothing outside the case (an accessibility bus, a keyring) is started on the program's behalf.
QByteArray busConfiguration(const QString& socketPath) {
  // The socket path is put into XML, so characters such as '&' in the temporary folder's name have
  // to be escaped or the daemon could not parse the file.
  return QStringLiteral(
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:path=%1</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n")
      .arg(socketPath.toHtmlEscaped())
      .toUtf8();
}

// QSaveFile writes beside the target and renames on commit, so a failed write leaves no
// half-written file under the final name.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QString sampleRoot() { return QStringLiteral(TILEFOLD_E2E_SAMPLES) + QStringLiteral("/root"); }

// Writes the sample tree once for all the cases of this build (make_sample_apps takes seconds):
// the first case makes it under a lock while the others wait; a newer make_sample_apps makes it
// again.
bool ensureSampleTree(QString* error) {
  const QString base = QStringLiteral(TILEFOLD_E2E_SAMPLES);
  const QString maker = QStringLiteral(TILEFOLD_E2E_SAMPLE_MAKER);
  QDir().mkpath(base);
  // The lock belongs to the open file and goes when this process ends, even by a crash; O_CLOEXEC
  // keeps the maker from inheriting a copy that would hold it longer.
  const int lock = open((base + QStringLiteral("/.lock")).toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    *error = QStringLiteral("cannot lock %1").arg(base);
    return false;
  }
  const QString stamp = base + QStringLiteral("/.made");
  bool ok = true;
  // Looked at only under the lock, so a case that waited finds the stamp of the one before it. A
  // stamp from 12:00 with a maker built at 12:05 means the tree is made again.
  if (!QFileInfo::exists(stamp) || QFileInfo(stamp).lastModified() < QFileInfo(maker).lastModified()) {
    // The stamp goes first and comes back last, after exit status 0: a run cut short in between
    // leaves no stamp, and the next case starts over.
    QFile::remove(stamp);
    QDir(sampleRoot()).removeRecursively();
    ChildProcess run;
    ChildProcess::Options make;
    make.arguments = {maker, sampleRoot(), QStringLiteral("100"), QStringLiteral("--folders")};
    make.environment = environmentWith({QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {});
    make.outputPath = base + QStringLiteral("/make_sample_apps.log");
    // ChildProcess appends to its output file; without this the error text below would also quote
    // earlier runs.
    QFile::remove(make.outputPath);
    ok = run.start(make, error);
    const std::optional<ExitStatus> made = ok ? run.waitForExit(std::chrono::seconds(180)) : std::nullopt;
    // An empty `made` means the 180 seconds ran out. The destructor of `run` then ends the maker's
    // group at the end of this block, before the lock is released.
    if (ok && (!made || made->signalled || made->code != 0)) {
      *error = QStringLiteral("make_sample_apps failed: %1").arg(readFile(make.outputPath));
      ok = false;
    }
    if (ok) ok = writeFile(stamp, QByteArray());
  }
  flock(lock, LOCK_UN);
  close(lock);
  return ok;
}

}  // namespace

LauncherSession::LauncherSession(Options options) : options_(std::move(options)), dir_(QDir::tempPath() + QStringLiteral("/tilefold-e2e-XXXXXX")) {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("cannot make a temporary folder");
    return;
  }
  for (const char* sub : {"home/.config", "home/.local/share", "home/.local/state", "home/.cache", "run"}) {
    QDir(dir_.path()).mkpath(QLatin1String(sub));
  }
  // The XDG rules want a runtime folder that only its owner can use, while mkpath leaves the mode
  // to the umask.
  QFile::setPermissions(dir_.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  display_ = std::make_unique<VirtualDisplay>(dir_.path() + QStringLiteral("/xvfb.log"));
  if (!display_->ready()) {
    error_ = display_->error();
    return;
  }

  // The session bus.
  const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString busConfig = dir_.path() + QStringLiteral("/bus.conf");
  const QString busSocket = dir_.path() + QStringLiteral("/bus");
  if (busDaemon.isEmpty() || !writeFile(busConfig, busConfiguration(busSocket))) {
    error_ = QStringLiteral("no dbus-daemon to start a session bus with");
    return;
  }
  ChildProcess::Options bus;
  // With --nofork the daemon stays the direct child, so bus_ can notice its end and stop it.
  bus.arguments = {busDaemon, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--config-file=") + busConfig};
  bus.environment = environmentWith({}, {});
  bus.outputPath = dir_.path() + QStringLiteral("/bus.log");
  if (!bus_.start(bus, &error_)) return;
  // The wait ends when the socket appears or the daemon dies, so an early death does not cost the
  // full 30 seconds; the second check tells the two apart.
  if (!waitUntil([&] { return QFile::exists(busSocket) || !bus_.running(); }) || !bus_.running()) {
    error_ = QStringLiteral("the session bus did not start (see %1)").arg(bus.outputPath);
    return;
  }
  busAddress_ = QStringLiteral("unix:path=") + busSocket;

  // The sample applications (shared by the cases, which only read them), with the saved layout
  // of the folder configuration copied into this session's own configuration folder.
  if (!ensureSampleTree(&error_)) return;
  const QString configHome = dir_.path() + QStringLiteral("/config");
  QDir().mkpath(configHome + QStringLiteral("/Tilefold"));
  if (options_.folders) {
    // The copy lands at settingsPath(), so settings() and presetSettings() build on it. Without
    // folders there is no such file yet and the settings read as empty.
    const QString name = kit::MainBundle::current().bundleIdentifier() + QStringLiteral(".plist");
    if (!QFile::copy(sampleRoot() + QStringLiteral("/folders-config/Tilefold/") + name,
                     configHome + QStringLiteral("/Tilefold/") + name)) {
      error_ = QStringLiteral("cannot copy the folder configuration of %1").arg(sampleRoot());
    }
  }
}

// The program goes first, while its bus and display still exist. The temporary folder is removed
// after this body, when the processes that write logs into it have been stopped.
LauncherSession::~LauncherSession() {
  if (program_) program_->stop();
  bus_.stop();
  display_.reset();
}

QStringList LauncherSession::programEnvironment() const {
  const QString d = dir_.path();
  const QString home = d + QStringLiteral("/home");
  const QString configHome = d + QStringLiteral("/config");
  QStringList set = {
      QStringLiteral("DISPLAY=") + display_->name(),
      QStringLiteral("QT_QPA_PLATFORM=xcb"),
      QStringLiteral("HOME=") + home,
      QStringLiteral("XDG_CONFIG_HOME=") + configHome,
      QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
      QStringLiteral("XDG_STATE_HOME=") + home + QStringLiteral("/.local/state"),
      QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/.cache"),
      QStringLiteral("XDG_RUNTIME_DIR=") + d + QStringLiteral("/run"),
      QStringLiteral("TILEFOLD_ROOT=") + sampleRoot(),
      QStringLiteral("TILEFOLD_LAUNCH_LOG=") + d + QStringLiteral("/launches.log"),
      QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress_,
  };
  // The case's own entries take the place of the session's (a bus address that leads nowhere).
  for (const QString& entry : options_.environment) {
    // The '=' is part of the compared prefix, so an entry for HOME does not remove one for
    // HOMEPAGE. The old entry must go because environmentWith() adds `set` as it is, doubles
    // included.
    const QString name = entry.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
    set.erase(std::remove_if(set.begin(), set.end(), [&](const QString& s) { return s.startsWith(name); }), set.end());
    set << entry;
  }
  // Nothing of the desktop the suite runs in reaches the program.
  const QStringList drop = {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("XDG_DATA_DIRS"),
                            QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("XDG_CURRENT_DESKTOP"),
                            QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("SESSION_MANAGER"),
                            QStringLiteral("XAUTHORITY"), QStringLiteral("QT_MEDIA_BACKEND"),
                            QStringLiteral("TILEFOLD_OS_VERSION")};
  // `drop` applies to the inherited variables only: a case that names TILEFOLD_OS_VERSION in its
  // own options still gets it through.
  return environmentWith(set, drop);
}

bool LauncherSession::launch() {
  // Nothing clears error_ again, so after any recorded failure, including a failed start() or
  // presetSettings(), the session refuses further launches.
  if (!error_.isEmpty()) return false;
  if (program_ && program_->running()) {
    error_ = QStringLiteral("the program still runs");
    return false;
  }
  // The first run writes program-1.log, the second program-2.log; output() reads the current
  // number, so text of an earlier run cannot satisfy a wait.
  ++runs_;
  program_ = std::make_unique<ChildProcess>();
  ChildProcess::Options run;
  run.arguments = {QStringLiteral(TILEFOLD_E2E_PROGRAM)};
  run.environment = programEnvironment();
  run.outputPath = dir_.path() + QStringLiteral("/program-%1.log").arg(runs_);
  return program_->start(run, &error_);
}

// Three waits follow the launch, each with a deadline of its own. The first wants a window of the
// full screen's size, so a launcher that opens smaller fails here; such a case uses launch() and
// waits by itself.
bool LauncherSession::start() {
  if (!launch()) return false;
  if (!waitForMainWindow()) {
    error_ = QStringLiteral("no launcher window appeared");
    return false;
  }
  // The window is mapped before it shows anything; it opens with an animation once its content
  // is ready, and is ready for a person once that has settled.
  if (!waitForOutput(QStringLiteral("first appearance starts")) || waitForStillScreen(*display_).isNull()) {
    error_ = QStringLiteral("the launcher window did not open");
    return false;
  }
  return true;
}

bool LauncherSession::responsive(std::chrono::milliseconds deadline) {
  if (!running()) return false;
  const QList<ServerWindow> windows = display_->windowsOf(program_->pid());
  if (windows.isEmpty()) return false;
  const bool answered = display_->ping(windows.first().id, [&] { return running(); }, deadline);
  // The process may end just after it answered, so that is asked once more.
  return answered && running();
}

std::optional<QRect> LauncherSession::mainWindow() {
  if (!program_ || !program_->running()) return std::nullopt;
  const QList<ServerWindow> windows = display_->windowsOf(program_->pid());
  if (windows.isEmpty()) return std::nullopt;
  return windows.first().frame;
}

bool LauncherSession::waitForMainWindow() {
  // An ended program returns true only to stop the polling early; the running() after the wait
  // turns that into false.
  return waitUntil([&] {
    if (!running()) return true;
    const std::optional<QRect> w = mainWindow();
    return w && w->size() == QSize(VirtualDisplay::kWidth, VirtualDisplay::kHeight);
  }) && running();
}

std::optional<ExitStatus> LauncherSession::waitForExit(std::chrono::milliseconds deadline) {
  return program_ ? program_->waitForExit(deadline) : std::nullopt;
}

// The signal goes to the program alone, not to its group, and no SIGKILL follows. True means that
// it ended in time, however it ended; false that it never started or still runs.
bool LauncherSession::terminate() {
  if (!program_) return false;
  if (program_->running()) kill(program_->pid(), SIGTERM);
  return waitForExit().has_value();
}

QString LauncherSession::output() const {
  return readFile(dir_.path() + QStringLiteral("/program-%1.log").arg(runs_));
}

// `from` counts characters of the decoded text, as outputMark() does, not bytes. With a mark of
// 120, a match at 80 is passed over and one at 120 counts. The end of the program does not cut the
// wait short.
bool LauncherSession::waitForOutput(const QString& needle, qsizetype from, std::chrono::milliseconds deadline) {
  return waitUntil([&] { return output().indexOf(needle, from) >= 0; }, deadline);
}

QString LauncherSession::settingsPath() const {
  return dir_.path() + QStringLiteral("/config/Tilefold/") + kit::MainBundle::current().bundleIdentifier() +
         QStringLiteral(".plist");
}

QVariantMap LauncherSession::settings() const {
  const std::optional<QVariant> read = kit::readPropertyListFile(settingsPath());
  return read ? read->toMap() : QVariantMap();
}

// Merges into what is saved: the given keys replace their old values and the others stay. If the
// file is missing or unreadable, only the given values are written.
bool LauncherSession::presetSettings(const QVariantMap& values) {
  QVariantMap all = settings();
  for (auto it = values.cbegin(); it != values.cend(); ++it) all.insert(it.key(), it.value());
  const QString path = settingsPath();
  // The samples' copy may have come read-only.
  if (QFile::exists(path)) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QString error;
  if (kit::writePropertyListFile(path, all, kit::PropertyListFormat::Xml, &error)) return true;
  error_ = QStringLiteral("cannot write the settings %1: %2").arg(path, error);
  return false;
}

// A tile without a name gives an empty string, so positions in the list still match the tiles.
QStringList tileNames(const QJsonArray& tiles) {
  QStringList names;
  for (const QJsonValue& t : tiles) names << t.toObject().value(QStringLiteral("name")).toString();
  return names;
}

// The document may be stored as data or as a string; both become bytes for the parser. A missing
// key, invalid JSON or a top-level object gives an empty array.
QJsonArray LauncherSession::jsonSetting(const QString& key) const {
  const QVariant value = settings().value(key);
  const QByteArray bytes = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
  return QJsonDocument::fromJson(bytes).array();
}

QStringList LauncherSession::launches() const {
  return readFile(dir_.path() + QStringLiteral("/launches.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The display is checked because diagnostics() may ask for a picture after a set-up that failed
// early. The same name overwrites the earlier picture; an empty result means none was saved.
QString LauncherSession::saveScreenshot(const QString& name) {
  const QString path = dir_.path() + QLatin1Char('/') + name + QStringLiteral(".png");
  if (!display_ || !display_->ready() || !display_->grab().save(path)) return {};
  return path;
}

QString LauncherSession::diagnostics() {
  QString text;
  if (program_) {
    const std::optional<ExitStatus> end = program_->exitStatus();
    text += end ? QStringLiteral("the program ") + end->describe() : QStringLiteral("the program still runs");
    text += QLatin1Char('\n');
  }
  const QString shot = saveScreenshot(QStringLiteral("failure"));
  if (!shot.isEmpty()) text += QStringLiteral("screen: ") + shot + QLatin1Char('\n');
  QStringList lines = output().split(QLatin1Char('\n'));
  // Of 200 lines, mid(140) keeps the last 60; a final newline makes an empty last line that counts
  // among them.
  if (lines.size() > 60) lines = lines.mid(lines.size() - 60);
  text += QStringLiteral("last output of %1:\n").arg(dir_.path()) + lines.join(QLatin1Char('\n'));
  return text;
}

}  // namespace e2e
