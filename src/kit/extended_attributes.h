#pragma once
// Extended attributes of files: get, set and remove one attribute by name, following a final
// symbolic link. Linux keeps the attributes of ordinary programs in the "user." namespace: a name
// without a namespace is read and written there. Any thread.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace kit {

class XAttr {
 public:
  // A failed call, with the system's text for its error number.
  class Error : public std::runtime_error {
   public:
    Error(int code, const QString& message) : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    QString localizedDescription() const { return QString::fromStdString(what()); }

   private:
    int code_;
  };

  static QByteArray get(const QString& name, const QString& path);
  // Creates the attribute or replaces its value.
  static void set(const QString& name, const QByteArray& value, const QString& path);
  static void remove(const QString& name, const QString& path);
  // The name as the system takes it ("user." added when the name has no namespace).
  static QByteArray systemName(const QString& name);
};

}  // namespace kit
