/*
 * Pins the companion's tile by editing the Dock's list of persistent applications, and reports
 * whether it is there. Reads go through currentList, which prefers the preference file to the
 * domain's own value. addToDock and removeFromDock change that list, write it back whole and, if
 * that succeeded, call pinChanged, which starts a settling time and restarts the Dock. While
 * settling lasts, refresh leaves isInDock_ as it was. Callbacks left with the queues hold a weak
 * pointer to alive_, so that they do not touch a controller that is gone.
 */
#include "dock/dock_tile_shortcut_controller.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/distributed_notification_center.h"
#include "kit/dock_stand_in.h"
#include "kit/localized.h"
#include "kit/main_bundle.h"
#include "kit/pending_writes.h"
#include "kit/property_list.h"
#include "kit/user_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>

namespace {

const char* const kContext = "DockTileShortcutController";
const QString kSecondName = QStringLiteral("Tilefold Dock.app");

// An array whose every element is a dictionary; nothing otherwise.
std::optional<QVariantList> dictionaryArray(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = value.toList();
  for (const QVariant& element : list) {
    if (element.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  }
  return list;
}

}  // namespace

// syncHelperIcon needs this list to be empty before it calls any of the four, since calling an
// empty std::function throws.
QStringList DockTileShortcutController::IconServices::unsetEntries() const {
  QStringList unset;
  if (!appliedIconMatchesSelection) unset << QStringLiteral("appliedIconMatchesSelection");
  if (!selectedIconPath) unset << QStringLiteral("selectedIconPath");
  if (!applyCustomIcon) unset << QStringLiteral("applyCustomIcon");
  if (!syncBundleIcon) unset << QStringLiteral("syncBundleIcon");
  return unset;
}

DockTileShortcutController::DockTileShortcutController(kit::DockStandIn& dock,
                                                       kit::DistributedNotificationCenter* distributed,
                                                       Environment environment)
    : dock_(dock),
      distributed_(distributed),
      env_(std::move(environment)),
      iconSyncQueue_(std::make_unique<kit::DispatchQueue>(QStringLiteral("com.marvek.ostrel.app.dockTileIconSync"),
                                                          kit::DispatchQueue::Kind::Serial,
                                                          kit::QualityOfService::Utility)) {
  // Gives the getters real values from the start. Nobody can be connected to changed() yet, so an
  // owner has to read the first state itself.
  refresh();
}

DockTileShortcutController::~DockTileShortcutController() {
  *alive_ = false;
  // The timers and the observer belong to the backend's queue and centre, so they are released
  // only while a backend still exists.
  if (kit::hasBackend()) {
    stopMonitoring();
    if (settleTimer_) kit::mainQueue().cancel(*settleTimer_);
  }
}

DockTileShortcutController& DockTileShortcutController::shared() {
  // Created at the first call, which therefore needs a running backend, and never deleted, so the
  // destructor does not run for this instance.
  static DockTileShortcutController* controller = [] {
    Environment env;
    env.bundlePath = [] { return kit::MainBundle::current().bundlePath; };
    env.revealInFileManager = [](const QList<QUrl>& urls) { kit::application().revealInFileManager(urls); };
    env.log = [](const QString& line) { qInfo().noquote() << line; };
    env.pendingWrites = &kit::backend().pendingWrites();
    return new DockTileShortcutController(kit::DockStandIn::shared(), &kit::backend().distributedNotificationCenter(),
                                          std::move(env));
  }();
  return *controller;
}

QString DockTileShortcutController::helperAppPath(const QString& bundlePath) {
  if (bundlePath.isEmpty()) return {};
  // The folder counts before the name: "Contents/Helpers/Tilefold Dock.app" is chosen over
  // "Helpers/Tilefold.app". A candidate must be a directory, as a bundle is one.
  for (const QString& folder : {QStringLiteral("Contents/Helpers"), QStringLiteral("Helpers")}) {
    const QDir helpers(QDir(bundlePath).filePath(folder));
    for (const QString& name : {QStringLiteral("Tilefold.app"), kSecondName}) {
      if (QFileInfo(helpers.filePath(name)).isDir()) return QDir::cleanPath(helpers.filePath(name));
    }
  }
  return {};
}

QString DockTileShortcutController::helperAppPath() const {
  return helperAppPath(env_.bundlePath ? env_.bundlePath() : QString());
}

QString DockTileShortcutController::helperDesktopEntryPath(const QString& helperPath) {
  if (helperPath.isEmpty()) return {};
  const QString path = QDir(helperPath).filePath(QStringLiteral("Contents/Resources/") + helperDesktopEntryName);
  return QFileInfo(path).isFile() ? path : QString();
}

void DockTileShortcutController::refresh() {
  helperAvailable_ = !helperAppPath().isEmpty();
  // While settling, isInDock_ keeps its earlier value whatever the list says; helperAvailable_ is
  // read anew regardless, and changed() is emitted even if nothing differs.
  if (!isSettling_) isInDock_ = isHelperInDock();
  emit changed();
}

bool DockTileShortcutController::isHelperInDock() {
  const QString helper = helperAppPath();
  if (helper.isEmpty()) return false;
  const QVariantList list = currentList();
  return std::any_of(list.begin(), list.end(),
                     [&](const QVariant& entry) { return isHelperEntry(entry.toMap(), helper); });
}

QVariantList DockTileShortcutController::currentList() {
  // Synchronised first because the file is then read directly, past the domain object.
  dock_.domain().synchronize();
  // An empty list in the file is a valid answer and is returned. The domain's value is used only
  // when the file is absent or unreadable, lacks the key, or holds something other than a list of
  // dictionaries.
  if (std::optional<QVariantList> fromFile = readPersistentAppsFromFile()) return *fromFile;
  return readPersistentAppsFromPreferences();
}

std::optional<QVariantList> DockTileShortcutController::readPersistentAppsFromFile() {
  const QString path = dock_.domain().filePath();
  if (path.isEmpty()) return std::nullopt;
  const std::optional<QVariant> root = kit::readPropertyListFile(path);
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap top = root->toMap();
  if (!top.contains(persistentAppsKey)) return std::nullopt;
  return dictionaryArray(top.value(persistentAppsKey));
}

QVariantList DockTileShortcutController::readPersistentAppsFromPreferences() {
  return dictionaryArray(dock_.domain().object(persistentAppsKey)).value_or(QVariantList());
}

// Tries three tests in turn: the bundle identifier, the path, then the second name within the URL
// text. An entry with a matching identifier needs no file data; without that match, a missing URL
// string means no. A bundle called "Tilefold.app" is recognised by identifier or path, not by its
// name alone.
bool DockTileShortcutController::isHelperEntry(const QVariantMap& entry, const QString& helperPath) {
  const QVariant tileDataValue = entry.value(QStringLiteral("tile-data"));
  if (tileDataValue.metaType().id() != QMetaType::QVariantMap) return false;
  const QVariantMap tileData = tileDataValue.toMap();
  const QVariant identifier = tileData.value(QStringLiteral("bundle-identifier"));
  if (identifier.metaType().id() == QMetaType::QString && identifier.toString() == helperBundleIdentifier) return true;
  const QVariant fileData = tileData.value(QStringLiteral("file-data"));
  if (fileData.metaType().id() != QMetaType::QVariantMap) return false;
  const QVariant urlValue = fileData.toMap().value(QStringLiteral("_CFURLString"));
  if (urlValue.metaType().id() != QMetaType::QString) return false;
  const QString s = urlValue.toString();
  const QUrl url(s, QUrl::StrictMode);
  if (url.isValid() && url.isLocalFile() && !helperPath.isEmpty() &&
      QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(helperPath)) {
    return true;
  }
  // Matches the name with its space encoded or plain, wherever the bundle lies, so an entry for a
  // copy in another folder counts too.
  return s.contains(QStringLiteral("Tilefold%20Dock.app")) || s.contains(kSecondName);
}

QVariantMap DockTileShortcutController::makeDockEntry(const QString& helperPath) {
  QString directory = QDir::cleanPath(helperPath);
  if (!directory.endsWith(u'/')) directory += u'/';
  const QVariantMap fileData{
      {QStringLiteral("_CFURLString"), QUrl::fromLocalFile(directory).toString(QUrl::FullyEncoded)},
      {QStringLiteral("_CFURLStringType"), qint64(15)},
  };
  const QVariantMap tileData{
      {QStringLiteral("file-data"), fileData},
      {QStringLiteral("file-label"), QStringLiteral("Tilefold")},
      {QStringLiteral("file-type"), qint64(41)},
      {QStringLiteral("bundle-identifier"), helperBundleIdentifier},
  };
  return {{QStringLiteral("tile-type"), QStringLiteral("file-tile")}, {QStringLiteral("tile-data"), tileData}};
}

// Replaces the whole list, so the caller must pass the other applications' entries along with its
// own change.
bool DockTileShortcutController::writePersistentApps(const QVariantList& list) {
  kit::UserDefaults& domain = dock_.domain();
  domain.set(persistentAppsKey, list);
  // Raises the counter only where the domain already holds it as a 64-bit integer, for example
  // from 7 to 8; a missing counter or one of another type is left alone.
  if (const std::optional<qint64> count = domain.typedInteger(modCountKey);
      count && domain.object(modCountKey).metaType().id() == QMetaType::LongLong) {
    domain.set(modCountKey, *count + 1);
  }
  const bool synced = domain.synchronize();
  log(QStringLiteral("DockTileShortcutController - wrote persistent-apps count=%1 synchronized=%2")
          .arg(list.size())
          .arg(synced ? QStringLiteral("yes") : QStringLiteral("no")));
  return synced;
}

// To be called after a successful write. Settling begins first, so that a refresh set off by the
// restart cannot change isInDock_, and the icon cache is removed before the restart so that the
// Dock does not come back with it.
void DockTileShortcutController::pinChanged() {
  beginSettling();
  dock_.removeIconCache();
  dock_.restart();
}

bool DockTileShortcutController::addToDock() {
  refresh();
  lastErrorMessage_.reset();
  const QString helper = helperAppPath();
  if (helper.isEmpty()) {
    lastErrorMessage_ = missingHelperText();
    emit changed();
    return false;
  }
  // Already pinned counts as success, without a write or a Dock restart.
  if (isInDock_) return true;
  syncHelperIcon();
  // The list is read again just before the change, and the new entry goes last; the existing
  // entries are written back as they were read.
  QVariantList list = currentList();
  list.append(makeDockEntry(helper));
  if (!writePersistentApps(list)) {
    lastErrorMessage_ = addFailedText();
    emit changed();
    return false;
  }
  pinChanged();
  return true;
}

bool DockTileShortcutController::removeFromDock() {
  refresh();
  lastErrorMessage_.reset();
  // Nothing to remove counts as success, just as being pinned already does in addToDock.
  if (!isInDock_) return true;
  const QString helper = helperAppPath();
  // Without a companion, refresh sets isInDock_ to false, so this point is reached only if
  // settling has kept an earlier true or the companion vanished in between.
  if (helper.isEmpty()) return false;
  // Every matching entry is dropped in one pass, duplicates included, and the others keep their
  // order.
  QVariantList kept;
  for (const QVariant& entry : currentList()) {
    if (!isHelperEntry(entry.toMap(), helper)) kept.append(entry);
  }
  if (!writePersistentApps(kept)) {
    lastErrorMessage_ = removeHintText();
    emit changed();
    return false;
  }
  pinChanged();
  return true;
}

void DockTileShortcutController::beginSettling() {
  isSettling_ = true;
  // A new start replaces the running timer, so the time counts from the latest call: calls at 0 s
  // and 6 s end settling at 16 s, not at 10 s.
  if (settleTimer_) kit::mainQueue().cancel(*settleTimer_);
  std::weak_ptr<bool> alive = alive_;
  settleTimer_ = kit::mainQueue().after(kSettlingDuration, [this, alive] {
    // The queue may still hold this callback when the controller is destroyed; alive_ goes with
    // it, lock() then gives null and `this` is not used.
    if (alive.lock()) endSettling();
  });
  emit changed();
}

void DockTileShortcutController::endSettling() {
  // The method can also be called before the timer is due, and the cancel keeps that timer from
  // ending a later settling early.
  if (settleTimer_) kit::mainQueue().cancel(*settleTimer_);
  settleTimer_.reset();
  // Must be cleared before refresh, which would otherwise skip reading isInDock_ and leave the old
  // value published.
  isSettling_ = false;
  refresh();
}

// Can be called repeatedly: the icon check and the refresh run each time, while the timer and the
// observer are created only if absent. The direct refresh is needed because the poll first fires
// after its interval.
void DockTileShortcutController::startMonitoring() {
  syncHelperIcon();
  refresh();
  std::weak_ptr<bool> alive = alive_;
  if (!pollTimer_) {
    pollTimer_ = kit::mainQueue().every(kPollInterval, [this, alive] {
      if (alive.lock()) refresh();
    });
  }
  // Without a distributed centre, changes are noticed by the poll alone.
  if (!dockPrefObserver_ && distributed_) {
    dockPrefObserver_ = distributed_->addObserver(dockPreferencesChangedNotification, [this, alive](const kit::Notification&) {
      if (alive.lock()) refresh();
    });
  }
}

// Emptying the tokens lets startMonitoring create new ones and makes isMonitoring report false. A
// running settling timer is not affected.
void DockTileShortcutController::stopMonitoring() {
  if (pollTimer_) kit::mainQueue().cancel(*pollTimer_);
  pollTimer_.reset();
  if (dockPrefObserver_ && distributed_) distributed_->removeObserver(*dockPrefObserver_);
  dockPrefObserver_.reset();
}

void DockTileShortcutController::syncHelperIcon() {
  const QString helper = helperAppPath();
  if (helper.isEmpty()) return;
  // Until the application-icon store offers its operations the companion keeps the icon it has.
  if (!icons_.unsetEntries().isEmpty()) return;
  if (icons_.appliedIconMatchesSelection(helper)) return;
  const std::optional<QString> selected = icons_.selectedIconPath();
  // With no icon chosen, the bundle's icon is synchronised at once on the calling thread; a chosen
  // icon is applied on the serial queue below.
  if (!selected) {
    icons_.syncBundleIcon(helper);
    emit changed();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The task gets its own copy of the operations, because icons_ belongs to the main thread and
  // can be changed there through iconServices() while the task waits or runs.
  const IconServices icons = icons_;
  iconSyncQueue_->async(kit::PendingWrites::track(env_.pendingWrites, [this, alive, icons, helper, path = *selected] {
    // Checked again because startMonitoring and addToDock may both have queued a task before the
    // first one ran; the queue is serial, so the second can find the icon already applied.
    if (icons.appliedIconMatchesSelection(helper)) return;
    icons.applyCustomIcon(path, helper);
    // The signal is emitted from the main queue, where the controller lives. The check of alive
    // sits there too, so the controller cannot be destroyed between the check and the emission.
    kit::mainQueue().async([this, alive] {
      if (alive.lock()) emit changed();
    });
  }));
}

void DockTileShortcutController::revealHelperInFinder() {
  const QString helper = helperAppPath();
  if (helper.isEmpty() || !env_.revealInFileManager) return;
  env_.revealInFileManager({QUrl::fromLocalFile(helper)});
}

QString DockTileShortcutController::missingHelperText() {
  return kit::localized(kContext, "The Dock tile helper is missing from Tilefold's Helpers folder. Reinstall Tilefold to get it back.",
                        "Dock tile helper missing from the Tilefold bundle");
}

// Shown after a failed write in addToDock; the drag it suggests is the one DockTileDragImageView
// offers.
QString DockTileShortcutController::addFailedText() {
  return kit::localized(kContext, "Tilefold could not add its tile to the Dock. Drag the icon into the Dock instead.",
                        "Automatic Dock pin failed; user should drag the icon");
}

QString DockTileShortcutController::removeHintText() {
  return kit::localized(kContext, "Tilefold could not remove its tile from the Dock. Drag the tile out of the Dock to remove it.",
                        "Manual Dock remove instructions");
}

QString DockTileShortcutController::dragHintText() {
  return kit::localized(kContext, "Launchpad style Dock icon drag hint", "Tooltip for dragging the helper into the Dock");
}

void DockTileShortcutController::log(const QString& line) const {
  // The log function is optional, and calling an unset std::function would throw.
  if (env_.log) env_.log(line);
}
