#pragma once
// Open and save panels: the platform's file choosers, modal or attached to a window; and the
// colour chooser.
// Main thread only.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace kit {

class Window;

enum class ModalResponse { cancel = 0, ok = 1 };

// The platform's half of a panel while it is on screen; the window server attaches it for as
// long as the panel runs.
class PanelPeer {
 public:
  virtual ~PanelPeer() = default;
  // Puts the panel at `level`, gives it the keyboard focus and brings it in front of the
  // windows of every program.
  virtual void raise(int level) = 0;
};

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
  // The window the panel belongs to: it opens over that window, modal to it, at least at its
  // level, and hands the keyboard back to it. None: a panel of its own.
  std::weak_ptr<Window> parentWindow;
  // A check box under the file list (an empty title: none); after the panel ended it holds the
  // user's choice.
  QString accessoryCheckBoxTitle;
  bool accessoryCheckBoxChecked = false;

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

// The colour chooser, modal. `color` is the colour it starts with and, after an ok response, the
// colour the user chose; `onChange` hears each colour the user picks while the panel is open.
class ColorPanel {
 public:
  QString title;
  bool showsAlpha = true;
  QColor color;
  std::function<void(const QColor&)> onChange;

  ModalResponse runModal();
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

  // Whether the panel is on screen now.
  bool isVisible() const { return peer_ != nullptr; }
  // While the panel is on screen: puts it at `level`, makes it key and brings it to the front,
  // in front of other programs' windows too. Nothing when it is not shown.
  void makeKeyAndOrderFront();
  // Called by the window server when the panel appears (its peer) and when it is gone (null).
  void setPeer(PanelPeer* peer) { peer_ = peer; }

 private:
  QUrl url_;
  PanelPeer* peer_ = nullptr;
};

}  // namespace kit
