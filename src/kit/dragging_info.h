#pragma once
// A drag over a window as the platform describes it to the view under the pointer (a drop
// target): where it is, what it carries, and whether it started in this program. Qt knows the
// object a drag started from only for drags of this process, which tells the program's own
// drags from those of other programs.

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kit {

struct DraggingInfo {
  QPointF locationInWindow;
  bool isFromThisProcess = false;
  QList<QUrl> fileURLs;
  QString text;
  int sourceOperations = 0;  // DragOperation bits
};

// The types a drop target registers for, as the platform names them.
namespace PasteboardType {
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString string = QStringLiteral("public.utf8-plain-text");
inline const QString url = QStringLiteral("public.url");
}  // namespace PasteboardType

}  // namespace kit
