#pragma once
// Progress of file operations that programs publish and others watch: a publisher states, for
// one file, its operation, the units done of the units in all, and whether it can be paused; a
// subscriber on a folder hears of every publication for a file inside it, of each change, and of
// its end, and may ask the publisher to pause or resume. Each publication is one object for the
// subscriber, so its identity is the object's.
//
// Between processes the publications travel over the user's distributed notification centre
// (same-user peers only); what arrives is untrusted: values are checked, and files outside the
// subscribed folder are never reported. Tests publish on a centre in memory. Main thread only.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class DistributedNotificationCenter;
class MainQueue;

// The user-info keys and values of a file progress, as the platform names them.
namespace FileProgressKey {
inline const QString fileURL = QStringLiteral("NSProgressFileURLKey");
inline const QString fileOperationKind = QStringLiteral("NSProgressFileOperationKindKey");
}  // namespace FileProgressKey
inline const QString kProgressKindFile = QStringLiteral("NSProgressKindFile");
inline const QString kFileOperationDownloading = QStringLiteral("NSProgressFileOperationKindDownloading");
inline const QString kFileOperationDecompressingAfterDownloading =
    QStringLiteral("NSProgressFileOperationKindDecompressingAfterDownloading");

// What a publisher states of one progress.
struct FileProgressState {
  std::optional<QString> filePath;           // the file's absolute path (the file URL)
  std::optional<QString> fileOperationKind;  // e.g. kFileOperationDownloading
  QString kind;                              // kProgressKindFile for a file
  qint64 totalUnitCount = 0;
  qint64 completedUnitCount = 0;
  double fractionCompleted = 0;
  bool indeterminate = false;
  bool cancelled = false;
  bool pausable = false;
  bool paused = false;

  // The user-info keys the state carries, sorted.
  QStringList userInfoKeys() const;
  QVariantMap toMap() const;
  // What a peer published, or none when it is no progress: counts must be whole numbers from 0
  // up, the fraction a finite number, the texts short; a path must be absolute.
  static std::optional<FileProgressState> fromMap(const QVariantMap& map);
  bool operator==(const FileProgressState&) const = default;
};

// One published progress as its subscribers see it.
class FileProgress {
 public:
  // `request(true)` asks the publisher to pause, `request(false)` to resume.
  FileProgress(FileProgressState state, std::function<void(bool pause)> request);
  const FileProgressState& state() const { return state_; }
  void setState(const FileProgressState& state) { state_ = state; }
  // Pausing shows at once; the publisher confirms with its next state.
  void pause();
  void resume();

 private:
  FileProgressState state_;
  std::function<void(bool)> request_;
};

using FileProgressPtr = std::shared_ptr<FileProgress>;

class FileProgressSubscriptions {
 public:
  using UnpublishingHandler = std::function<void()>;
  // Called for each publication inside the folder; what it returns is called at its end.
  using PublishingHandler = std::function<UnpublishingHandler(const FileProgressPtr&)>;
  using Token = quint64;

  virtual ~FileProgressSubscriptions() = default;
  // Publications already running are reported too.
  virtual Token addSubscriber(const QString& folder, PublishingHandler handler) = 0;
  virtual void removeSubscriber(Token token) = 0;

  // Whether `path` lies inside `folder` once both are cleaned ("/A/../B" is "/B").
  static bool isInside(const QString& path, const QString& folder);
};

// Subscriptions over publications of this process: tests, and programs that publish for themselves.
class MemoryFileProgressCenter : public FileProgressSubscriptions {
 public:
  Token addSubscriber(const QString& folder, PublishingHandler handler) override;
  void removeSubscriber(Token token) override;

  // A publisher's side.
  FileProgressPtr publish(const FileProgressState& state);
  void update(const FileProgressPtr& progress, const FileProgressState& state);
  void unpublish(const FileProgressPtr& progress);
  // The pause (true) and resume (false) requests subscribers made, in order.
  const std::vector<std::pair<FileProgress*, bool>>& requests() const { return requests_; }
  int subscriberCount() const { return static_cast<int>(subscribers_.size()); }

 private:
  struct Subscriber {
    QString folder;
    PublishingHandler handler;
  };
  void report(Token token, const FileProgressPtr& progress);

  std::map<Token, Subscriber> subscribers_;
  std::vector<FileProgressPtr> published_;
  // Per publication, the end handlers of the subscribers that heard of it.
  std::map<FileProgress*, std::map<Token, UnpublishingHandler>> ends_;
  std::vector<std::pair<FileProgress*, bool>> requests_;
  Token nextToken_ = 1;
};

// The program's subscriptions: what the composition root installed (publications of other
// processes, through the distributed centre), else a centre in memory that tests publish on.
FileProgressSubscriptions& fileProgressSubscriptions();
// Installs `subscriptions` (not owned; null: back to the one in memory); returns the previous one.
FileProgressSubscriptions* installFileProgressSubscriptions(FileProgressSubscriptions* subscriptions);
MemoryFileProgressCenter& memoryFileProgressCenter();

// The names of the distributed notifications that carry publications.
namespace FileProgressNotification {
inline const QString published = QStringLiteral("TilefoldFileProgressPublished");      // "id", "state"
inline const QString unpublished = QStringLiteral("TilefoldFileProgressUnpublished");  // "id"
inline const QString subscribed = QStringLiteral("TilefoldFileProgressSubscribed");    // publishers state again
inline const QString control = QStringLiteral("TilefoldFileProgressControl");          // "id", "pause"
}  // namespace FileProgressNotification

// Subscriptions over publications of other processes of the user. A publication that is not
// stated again within `kStaleAfter` seconds ends as if its publisher had unpublished it (a
// publisher that died says nothing).
class DistributedFileProgressCenter : public FileProgressSubscriptions {
 public:
  static constexpr double kStaleAfter = 10;

  DistributedFileProgressCenter(DistributedNotificationCenter& center, MainQueue& queue);
  ~DistributedFileProgressCenter() override;
  Token addSubscriber(const QString& folder, PublishingHandler handler) override;
  void removeSubscriber(Token token) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The publishing side over the distributed centre (the install tool). Publishers state every
// progress again when a subscriber appears and, as a sign of life, at least every few seconds.
class FileProgressPublisher {
 public:
  explicit FileProgressPublisher(DistributedNotificationCenter& center);
  ~FileProgressPublisher();
  // The publication's id.
  QString publish(const FileProgressState& state);
  void update(const QString& id, const FileProgressState& state);
  void unpublish(const QString& id);
  // A subscriber asked to pause (true) or resume (false) the publication `id`.
  std::function<void(const QString& id, bool pause)> onControl;

 private:
  DistributedNotificationCenter& center_;
  QHash<QString, FileProgressState> states_;
  std::vector<quint64> observers_;
};

}  // namespace kit
