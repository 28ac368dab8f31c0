#pragma once
// An alert: a message, an informative text, a style and buttons, shown modally or as a sheet on a
// window. The response of button i is firstButtonReturn + i. The first button answers Return and
// a button titled "Cancel" answers Escape. Main thread only.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kit {

class Window;

class Alert {
 public:
  enum class Style { warning, informational, critical };
  static constexpr int firstButtonReturn = 1000;
  static constexpr int secondButtonReturn = 1001;
  static constexpr int thirdButtonReturn = 1002;

  QString messageText;
  QString informativeText;
  Style style = Style::warning;
  QImage icon;
  bool showsSuppressionButton = false;
  bool suppressionButtonChecked = false;  // the user's choice after the alert ended
  // A single-line text field under the texts, when set; holds the user's text afterwards.
  std::optional<QString> accessoryText;
  // The window level the alert is shown at (0: the platform's own for alerts).
  int level = 0;

  // Returns the button's index.
  int addButton(const QString& title);
  const QStringList& buttons() const { return buttons_; }

  // Shows the alert and returns the response; an alert without buttons gets "OK".
  int runModal();
  // Attaches the alert to `window` (which then has an attached sheet) and calls `done` with the
  // response when the user answers.
  void beginSheetModal(Window& window, std::function<void(int)> done);

 private:
  QStringList buttons_;
};

}  // namespace kit
