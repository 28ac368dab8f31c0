#pragma once
// The search box's chrome: holds the first typed text back from the search for a fraction of a
// second while the drawn magnifier and word glide to the leading edge (or, without them, until a
// burst of typing ends), hides the field while they move, reveals it, then delivers the text.
// One per main grid view; the search field consults it on every change, the grid's key monitor
// commits held-back text before it acts on Return and the arrows. Main thread only.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "kit/main_queue.h"

namespace kit {
class TextField;
}

// What the chrome moves of the drawn glyph and word (none in the capsule style).
class SearchChromeOverlay {
 public:
  virtual ~SearchChromeOverlay() = default;
  virtual bool isLeading() const = 0;
  // Moves the glyph and the word to the leading edge or back to the centre, starting after
  // `delay` seconds; at once while the window is not visible.
  virtual void setLeading(bool leading, double delay) = 0;
  virtual bool isPlaceholderHidden() const = 0;
  virtual void setPlaceholderHidden(bool hidden) = 0;
};

class LaunchpadSearchChromeModel : public std::enable_shared_from_this<LaunchpadSearchChromeModel> {
 public:
  LaunchpadSearchChromeModel() = default;
  ~LaunchpadSearchChromeModel();

  // Observed by the views: a write of the value already held notifies nobody.
  bool isTextRevealed() const { return textRevealed_; }
  bool isTextDeferred() const { return textDeferred_; }
  // Called after either of them changed; returns a token for removeObserver.
  int addObserver(std::function<void()> observer);
  void removeObserver(int token);

  std::weak_ptr<SearchChromeOverlay> overlay;
  std::weak_ptr<kit::TextField> field;
  // The bound search text when the holding began.
  QString textAtDeferral;
  // After the field was emptied, the overlay waits until its owner reports no text.
  bool awaitsEmptyState = false;

  // Typing changed the field (or Escape emptied it while text is held back): true when the chrome
  // took the text and the field must not write the search binding now.
  bool handleTextChange(bool emptied, const QString& boundText, std::function<void(const QString&)> apply);
  // Delivers held-back text now (Return, the arrows).
  void commitDeferredText();
  void endDeferral();
  // Empties the field as if the user deleted its text.
  void clearFieldText();
  bool hasPendingStep() const { return scheduled_ != 0; }

 private:
  void revealText();
  void schedule(double delay, void (LaunchpadSearchChromeModel::*step)());
  void setRevealed(bool revealed);
  void setDeferred(bool deferred);
  void setFieldAlpha(double alpha);
  void notify();

  bool textRevealed_ = true;
  bool textDeferred_ = false;
  kit::TimerId scheduled_ = 0;
  std::function<void(const QString&)> applyText_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextObserver_ = 1;
};
