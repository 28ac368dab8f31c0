#pragma once
// Pasteboards: the general one (the desktop's clipboard on the qt backend) and named private
// ones kept in memory for the program's own use. Each holds text and file URLs and counts its
// changes. Main thread only.

#include <QList>
#include <QString>
#include <QUrl>

namespace kit {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // The desktop's clipboard.
  static Pasteboard& general();
  // A private pasteboard of this program, created on first use.
  static Pasteboard& named(const QString& name);

  // Empties the pasteboard; returns the new change count.
  virtual qint64 clearContents() = 0;
  virtual void writeString(const QString& text) = 0;
  virtual void writeFileURLs(const QList<QUrl>& urls) = 0;
  virtual QString string() const = 0;  // null when none
  virtual QList<QUrl> fileURLs() const = 0;
  virtual qint64 changeCount() const = 0;
};

// A pasteboard held in memory: the named ones, and the general one of the test backend.
class MemoryPasteboard final : public Pasteboard {
 public:
  qint64 clearContents() override;
  void writeString(const QString& text) override;
  void writeFileURLs(const QList<QUrl>& urls) override;
  QString string() const override { return text_; }
  QList<QUrl> fileURLs() const override { return urls_; }
  qint64 changeCount() const override { return changes_; }

 private:
  QString text_;
  QList<QUrl> urls_;
  qint64 changes_ = 0;
};

}  // namespace kit
