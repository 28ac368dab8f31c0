#pragma once
// The inline completion of the launcher header's search field: behind the typed text, the rest
// of the name that Return would open, a dash and a hint ("Open", the name itself, or "Search in
// App Store"). The model carries the text exactly as typed; the overlay draws the completion
// just after it. Main thread only.

#include "kit/view.h"
#include "search/launcher_search_header.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class LauncherSearchCompletionModel : public QObject {
  Q_OBJECT
 public:
  const QString& liveText() const { return liveText_; }
  // Stores a different text and tells the readers; the same text changes nothing.
  void setLiveText(const QString& text);

 signals:
  void liveTextChanged();

 private:
  QString liveText_;
};

class LauncherSearchCompletionOverlay : public kit::View {
 public:
  using Completion = std::function<std::optional<LauncherSearchCompletion>(const QString& typed)>;

  static constexpr double kTypedFontSize = 26;
  static constexpr double kHintFontSize = 14.5;
  static constexpr double kHeight = 30;
  static constexpr double kCornerRadius = 9;

  // Where the parts go, from the overlay's leading edge (the field's text start).
  struct Geometry {
    double x = 0;            // the stack's start: the typed text's width plus 2
    double suffixWidth = 0;  // 0 for an empty suffix (drawn as a zero-width space)
    double dashLeading = 0;  // 12 after a suffix, 9 without one
    double dashX = 0;
    double hintX = 0;
    double width = 0;  // the whole stack with its paddings
  };
  static Geometry geometry(const QString& typed, const LauncherSearchCompletion& completion);

  LauncherSearchCompletionOverlay(LauncherSearchCompletionModel& model, Completion completion);
  ~LauncherSearchCompletionOverlay() override;
  void setDark(bool dark);
  void setCompletion(Completion completion);
  // What is drawn now (none: nothing).
  std::optional<LauncherSearchCompletion> shownCompletion() const;
  int renders() const { return renders_; }

  kit::View* hitTest(QPointF) override { return nullptr; }
  void draw(QPainter& painter) override;

 private:
  LauncherSearchCompletionModel& model_;
  Completion completion_;
  bool dark_ = false;
  int renders_ = 0;
  QMetaObject::Connection connection_;
};
