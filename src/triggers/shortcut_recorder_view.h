#pragma once
// The click-to-record box of the custom open shortcut: a click starts recording (the open
// shortcut stays silent meanwhile), the next key with at least one modifier (an arrow may go
// alone) is written in the stored form, Delete alone clears the value, and losing the keyboard or
// a click outside the box cancels and keeps the stored value. Every way back lets the open
// shortcut fire again 0.6 s later. A caret blinks in the box while it records. When another
// program holds the stored combination, the box says so beside it.

#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/view.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class GlobalEventManager;

class ShortcutRecorderNSView : public kit::View {
 public:
  ShortcutRecorderNSView();
  ~ShortcutRecorderNSView() override;

  std::function<void()> onRecordBegan;
  std::function<void(const QString& spec)> onRecordEnded;
  std::function<QString()> currentSpecProvider;
  // The input hub a cancel lets fire again (null: the shared one).
  GlobalEventManager* hub = nullptr;

  void startRecording();
  void cancelRecording();
  bool isRecording() const { return isRecording_; }
  bool caretVisible() const { return caretVisible_; }
  // The text the box shows.
  const QString& label() const { return label_; }

  // View
  bool acceptsFirstResponder() const override { return true; }
  bool mouseDown(const kit::Event& event) override;
  bool keyDown(const kit::Event& event) override;
  bool resignFirstResponder() override;
  void viewWillMoveToWindow(kit::Window* newWindow) override;
  void draw(QPainter& painter) override;

  static QString placeholder();
  // The stored shortcut's text when another program holds that combination.
  static QString heldElsewhere(const QString& shortcut);

 private:
  void finish(const QString& spec, const QString& label);
  void startCaretBlink();
  void stopCaretBlink();
  void removeClickOutsideMonitor();
  void showStoredValue(bool keepOnFailure);

  QString label_;
  bool isRecording_ = false;
  std::optional<kit::TimerId> caretTimer_;
  bool caretVisible_ = false;
  std::optional<kit::MonitorToken> clickOutsideMonitor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The recorder as the settings window places it: the value is read and written through the given
// pair, and recording silences `hub`'s open shortcut.
std::shared_ptr<ShortcutRecorderNSView> makeShortcutRecorderField(GlobalEventManager& hub,
                                                                  std::function<QString()> read,
                                                                  std::function<void(const QString&)> write);
