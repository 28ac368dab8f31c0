#pragma once
// The program's icon as the user chose it among the bundle's "icns" variants: the choice in the
// user defaults ("SelectedAppIconName"), the image the application shows, and the icon the
// desktop shows for the program and for its companion Dock tile.
//
// The desktop takes a program's icon from its desktop entry, so a chosen icon is carried there:
// the variant is converted to a PNG in the user's icon folder (XDG data home,
// icons/hicolor/512x512/apps) and a user-level entry (applications/<id>) names it in "Icon" and
// records the applied variant in "X-Tilefold-AppliedIcon" (the marker; "default" for the
// original). A system entry is never touched: the user's one shadows it. A user entry this
// program did not write is copied aside first and put back when the original icon returns.
// Entries and pictures are written atomically. The Dock's icon cache and restart are the Dock
// stand-in's.
//
// The published fields (currentIcon, selectionName) and applyIcon belong to the main thread; the
// entry operations touch only files and the user defaults and run on any thread.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kit {
class DockStandIn;
class UserDefaults;
struct MainBundle;
}  // namespace kit

class AppIconStore : public QObject {
  Q_OBJECT

 public:
  static inline const QString selectedIconKey = QStringLiteral("SelectedAppIconName");
  // The program's own desktop entry.
  static inline const QString programEntryId = QStringLiteral("tilefold.desktop");
  // The key of a user entry that names the variant this program applied.
  static inline const QString markerKey = QStringLiteral("X-Tilefold-AppliedIcon");
  static inline const QString defaultMarker = QStringLiteral("default");

  // The companion Dock tile's desktop entry; none when there is no companion.
  using CompanionEntry = std::function<std::optional<QString>()>;

  // The shared store over the backend's user defaults, bundle and the shared Dock stand-in, with
  // the shared companion tile's entry, loaded from the stored choice.
  static AppIconStore& shared();
  // A store over `dock` (none: the shared stand-in) whose choice also goes to the entry
  // `companionEntry` names (none: no companion); empty until `load`.
  explicit AppIconStore(kit::DockStandIn* dock = nullptr, CompanionEntry companionEntry = {});

  // Read from its file when first asked for after a load or an applied choice.
  const QImage& currentIcon() const;
  const std::optional<QString>& selectionName() const { return selectionName_; }
  void set(const QImage& icon, const std::optional<QString>& selectionName);

  // The fields from the stored choice; the application's icon image is left as it is.
  void load();
  // The program's own icon: the bundle's icon file, else its "AppIcon" image, else the
  // application's icon image.
  static QImage originalAppIcon(const kit::MainBundle& bundle);
  // The chosen variant's file, when one is stored and the bundle still has it.
  static std::optional<QString> selectedIconPath();

  // Applies the chosen icon to the application, or the original one when none is chosen or the
  // chosen one cannot be read (each time a main window is made).
  void applyChosenIcon(kit::UserDefaults& defaults, const kit::MainBundle& bundle);

  // Makes the variant at `icnsPath` the program's icon (none: back to the original): the
  // application's image, the stored choice, the program's entry, the companion's and the Dock.
  // False only when the program's entry could not be written; the choice is kept and shown.
  bool applyIcon(const std::optional<QString>& icnsPath);

  // The variant's picture into the user's icon folder and a user entry for `entryId` naming it,
  // with the marker. False when the variant cannot be read or either file cannot be written.
  static bool writeCustomIcon(const QString& icnsPath, const QString& entryId);
  // The same for an entry that exists (user or system); false when there is none.
  static bool applyCustomIcon(const QString& icnsPath, const QString& entryId);
  // Removes the user entry this program wrote for `entryId` and its pictures, putting back an
  // entry of the user's that was set aside. Failures are ignored.
  static void removeCustomIcon(const QString& entryId);
  // Brings an existing entry in line with the stored choice: the chosen variant, or the
  // original icon with the marker "default". Main thread (reads the current icon).
  bool syncBundleIcon(const QString& entryId);
  // The companion tile's entry, when there is one.
  void syncDockTileIcon();
  // Whether the user entry's marker names the stored choice ("default" without one) and the
  // picture it names is there.
  static bool appliedIconMatchesSelection(const QString& entryId);

  // Where the pieces lie.
  static QString userEntryPath(const QString& entryId);
  static QString iconFolder();
  static QString setAsidePath(const QString& entryId);
  // The first entry of `entryId` the desktop reads (the user's before the system's); empty when
  // there is none.
  static QString installedEntryPath(const QString& entryId);

 signals:
  void changed();

 private:
  static bool writeEntry(const QString& entryId, const std::optional<QString>& iconName, const QString& marker);

  // The icon's picture when it has not been read yet.
  void setUnread(std::function<QImage()> read, const std::optional<QString>& selectionName);

  kit::DockStandIn* dock_;
  CompanionEntry companionEntry_;
  mutable QImage currentIcon_;
  mutable std::function<QImage()> unreadIcon_;
  std::optional<QString> selectionName_;
};

namespace kit {
class CommandRunner;
}
// Runs the program at `path` with `arguments` on `runner` (none: the backend's) and waits for it;
// its exit status, or -1 when it cannot be started. Any thread.
int runCommand(const QString& path, const QStringList& arguments, kit::CommandRunner* runner = nullptr);
