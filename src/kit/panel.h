#pragma once
// Open and save panels: the platform's file choosers, modal or attached to a window.
// Main thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kit {

class Window;

enum class ModalResponse { cancel = 0, ok = 1 };

class OpenPanel {
 public:
  QString title;
  QString message;
  QString prompt;  // the title of the confirming button
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = false;
  QStringList allowedFileExtensions;  // empty: any file
  QUrl directoryURL;
  int level = 0;  // window level the panel is shown at

  ModalResponse runModal();
  void beginSheetModal(Window& window, std::function<void(ModalResponse)> done);
  // Shows the panel on its own (not attached to a window) after the caller has returned, and
  // calls `done` when the user is done. The panel must live until then.
  void begin(std::function<void(ModalResponse)> done);
  // The chosen files or folders after an ok response.
  const QList<QUrl>& urls() const { return urls_; }
  QUrl url() const { return urls_.isEmpty() ? QUrl() : urls_.first(); }

 private:
  QList<QUrl> urls_;
};

class SavePanel {
 public:
  QString title;
  QString message;
  QString prompt;
  QString nameFieldStringValue;
  QStringList allowedFileExtensions;
  bool canCreateDirectories = true;
  QUrl directoryURL;
  int level = 0;

  ModalResponse runModal();
  void beginSheetModal(Window& window, std::function<void(ModalResponse)> done);
  QUrl url() const { return url_; }

 private:
  QUrl url_;
};

}  // namespace kit
